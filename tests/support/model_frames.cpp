// SPDX-License-Identifier: MIT
#include "support/model_frames.h"

#include <cstdio>
#include <cstring>
#include <random>

namespace zelmar::test_support {

// Makes, rearranges and compares whole frames held in one pixel vector each. Pixels are reached
// through row(), which follows the sign of the stride, while the random fill and the comparison
// walk the storage in memory order, padding included. A test typically makes a source, has
// modelFrame render the expected result, and passes it with the library's frame to
// frameDifference, whose empty string means equal.
const char* contentName(Content content) {
  switch (content) {
    case Content::Noise: return "noise";
    case Content::FourthZero: return "fourth byte 0";
    case Content::Blocks: return "blocks";
  }
  return "?";
}

const char* layoutName(RowLayout layout) {
  switch (layout) {
    case RowLayout::Tight: return "tight";
    case RowLayout::Padded: return "padded";
    case RowLayout::BottomUp: return "bottom-up";
  }
  return "?";
}

// The last row in memory gets no padding: width 5, height 3 and stride 12 allocate 2 * 12 + 5 = 29
// pixels, and stride -12 the same. Height must be at least 1, and a stride shorter than the width
// would make rows overlap.
Frame::Frame(int32_t width, int32_t height, std::ptrdiff_t stride, uint32_t fill)
    : width_(width),
      height_(height),
      stride_(stride),
      storage_(std::size_t((height - 1) * (stride < 0 ? -stride : stride) + width), fill) {}

Frame Frame::withLayout(int32_t width, int32_t height, RowLayout layout, uint32_t fill,
                        int32_t padding) {
  switch (layout) {
    case RowLayout::Padded: return Frame(width, height, width + padding, fill);
    case RowLayout::BottomUp: return Frame(width, height, -std::ptrdiff_t(width), fill);
    case RowLayout::Tight: break;
  }
  return Frame(width, height, width, fill);
}

Frame makeSource(int32_t width, int32_t height, std::ptrdiff_t stride, Content content,
                 uint32_t seed) {
  Frame f(width, height, stride, 0);
  std::mt19937 rng(seed);
  // Values are drawn in memory order, padding included, so the same seed gives different pictures
  // at different strides. To get one picture in several layouts, make it once and use copyRows.
  for (uint32_t& p : f.storage()) p = static_cast<uint32_t>(rng());
  if (content == Content::FourthZero) {
    for (uint32_t& p : f.storage()) p &= 0x00FFFFFFu;
  } else if (content == Content::Blocks) {
    const int bw = 1 + static_cast<int>(rng() % 3), bh = 1 + static_cast<int>(rng() % 3);
    const uint32_t salt = static_cast<uint32_t>(rng());
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // Pixels of one block share both quotients and so the hash: with bw 3, x 0 to 2 give 0 and
        // x 3 to 5 give 1. Padding is not visited and keeps its noise.
        uint32_t hash = (static_cast<uint32_t>(x / bw) * 0x9E3779B1u) ^
                        (static_cast<uint32_t>(y / bh) * 0x85EBCA77u) ^ salt;
        hash ^= hash >> 15;
        hash *= 0x2C1B3C6Du;
        hash ^= hash >> 12;
        uint32_t p = 0;
        // Bits 3, 10, 17 and 24 of the hash decide bytes 0 to 3 separately. With only bits 3 and
        // 24 set, p is 0xFF0000FF.
        for (int c = 0; c < 4; ++c)
          if (hash >> (7 * c + 3) & 1) p |= 0xFFu << (8 * c);
        f.row(y)[x] = p;
      }
    }
  }
  return f;
}

Frame copyRows(const Frame& from, RowLayout layout, uint32_t fill) {
  Frame to = Frame::withLayout(from.width(), from.height(), layout, fill);
  // Copying row by row lets the strides differ in size and sign, and leaves the fill in the new
  // padding.
  for (int32_t y = 0; y < from.height(); ++y)
    std::memcpy(to.row(y), from.row(y), std::size_t(from.width()) * 4);
  return to;
}

Frame rearranged(const Frame& from, const std::vector<int32_t>& columns,
                 const std::vector<int32_t>& rows) {
  const int32_t width = int32_t(columns.size()), height = int32_t(rows.size());
  Frame to(width, height, width, 0);
  // The indices are not checked, so each must lie inside from. Columns {2, 2, 0} show column 2
  // twice and then column 0.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) to.row(y)[x] = from.row(rows[y])[columns[x]];
  return to;
}

Frame transposed(const Frame& from) {
  Frame to(from.height(), from.width(), from.height(), 0);
  for (int32_t y = 0; y < from.width(); ++y)
    for (int32_t x = 0; x < from.height(); ++x) to.row(y)[x] = from.row(x)[y];
  return to;
}

Frame mirrored(const Frame& from, bool across) {
  std::vector<int32_t> columns(std::size_t(from.width())), rows(std::size_t(from.height()));
  for (int32_t x = 0; x < from.width(); ++x)
    columns[std::size_t(x)] = across ? from.width() - 1 - x : x;
  for (int32_t y = 0; y < from.height(); ++y)
    rows[std::size_t(y)] = across ? y : from.height() - 1 - y;
  return rearranged(from, columns, rows);
}

// The destination is taken by value, so a caller that passes a named frame keeps it unrendered,
// ready for the library to scale into.
Frame modelFrame(const reference::FrameSettings& settings, const Frame& source, Frame destination) {
  reference::renderFrame(settings, source.modelSource(), destination.modelDestination());
  return destination;
}

std::string frameDifference(const Frame& expected, const Frame& actual) {
  char text[200];
  // Equal shapes also mean equal storage sizes, which the loop below relies on when it indexes
  // both vectors. A tight and a bottom-up frame of the same picture stop here, as their strides
  // differ.
  if (expected.width() != actual.width() || expected.height() != actual.height() ||
      expected.stride() != actual.stride()) {
    std::snprintf(text, sizeof text,
                  "buffers of other shapes: %dx%d stride %td and %dx%d stride %td",
                  expected.width(), expected.height(), expected.stride(), actual.width(),
                  actual.height(), actual.stride());
    return text;
  }
  const std::vector<uint32_t>& e = expected.storage();
  const std::vector<uint32_t>& a = actual.storage();
  std::size_t differing = 0, first = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    if (e[i] != a[i]) {
      if (differing == 0) first = i;
      ++differing;
    }
  }
  if (differing == 0) return {};
  const std::ptrdiff_t rowPixels = expected.stride() < 0 ? -expected.stride() : expected.stride();
  // With a negative stride the first memory row is the bottom one. For height 3 and stride -5,
  // index 11 is memory row 2, so y is 0 and x is 1. An x of width or more lies in the padding.
  const std::ptrdiff_t memoryRow = std::ptrdiff_t(first) / rowPixels;
  const std::ptrdiff_t y = expected.stride() < 0 ? expected.height() - 1 - memoryRow : memoryRow;
  std::snprintf(text, sizeof text,
                "%zu pixels differ; first at x %td, y %td: expected 0x%08X, got 0x%08X", differing,
                std::ptrdiff_t(first) % rowPixels, y, e[first], a[first]);
  return text;
}

}  // namespace zelmar::test_support
