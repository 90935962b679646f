// SPDX-License-Identifier: MIT
// Whole frames for the tests that compare the library with the reference
// model (tests/model): buffers of any row layout sized to their last byte,
// sources of chosen content, the model's frame for a buffer, and a
// comparison that names the first differing pixel.
//
// Nothing here includes the library's headers, so a test of the public
// C++ wrapper may use it too.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/reference_model.h"

namespace zelmar::test_support {

// Written into every destination pixel before a frame: any pixel that a
// frame must not touch still holds it afterwards.
constexpr uint32_t kFrameCanary = 0x5AC3E1F7u;

enum class Content {
  Noise,       // every byte random, the fourth included
  FourthZero,  // random colour bytes, fourth byte 0
  Blocks,      // blocks of 0 and 255 per byte: cubic overshoot and clamping
};
const char* contentName(Content content);

enum class RowLayout {
  Tight,     // rows 4 x width bytes apart
  Padded,    // a few pixels after each row
  BottomUp,  // tight rows, the last one first in memory (a negative stride)
};
const char* layoutName(RowLayout layout);

// A frame buffer allocated to the exact last byte that its rows name, so
// that a read past the last row's last pixel, or before the first row's
// first, leaves the allocation. Row 0 is at origin(); rows are stride
// pixels apart, upward in memory when stride is negative.
class Frame {
 public:
  Frame(int32_t width, int32_t height, std::ptrdiff_t stride, uint32_t fill);
  // A frame of this layout; padded rows have padding pixels after them.
  static Frame withLayout(int32_t width, int32_t height, RowLayout layout, uint32_t fill,
                          int32_t padding = 7);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  std::ptrdiff_t stride() const { return stride_; }  // pixels
  std::ptrdiff_t strideBytes() const { return stride_ * 4; }
  uint32_t* origin() { return storage_.data() + originOffset(); }
  const uint32_t* origin() const { return storage_.data() + originOffset(); }
  uint32_t* row(int32_t y) { return origin() + y * stride_; }
  const uint32_t* row(int32_t y) const { return origin() + y * stride_; }
  // Every pixel of the allocation, padding included, in memory order.
  const std::vector<uint32_t>& storage() const { return storage_; }
  std::vector<uint32_t>& storage() { return storage_; }

  reference::SourceView modelSource() const { return {origin(), width_, height_, stride_}; }
  reference::DestinationView modelDestination() { return {origin(), width_, height_, stride_}; }

 private:
  std::ptrdiff_t originOffset() const { return stride_ < 0 ? (height_ - 1) * -stride_ : 0; }
  int32_t width_;
  int32_t height_;
  std::ptrdiff_t stride_;
  std::vector<uint32_t> storage_;
};

// A source of this content. Row padding gets random junk too: nothing may
// read it.
Frame makeSource(int32_t width, int32_t height, std::ptrdiff_t stride, Content content,
                 uint32_t seed);

// The same rows in a frame of another layout, its padding holding fill.
Frame copyRows(const Frame& from, RowLayout layout, uint32_t fill);

// A tight frame whose pixel (x, y) is from's pixel (columns[x], rows[y]):
// from's columns and rows reordered, repeated or left out.
Frame rearranged(const Frame& from, const std::vector<int32_t>& columns,
                 const std::vector<int32_t>& rows);
// A tight frame whose pixel (x, y) is from's pixel (y, x).
Frame transposed(const Frame& from);
// A tight frame of from's columns reversed (across) or its rows reversed.
Frame mirrored(const Frame& from, bool across);

// The model's frame made into destination (borders and padding keep what
// they hold, as in the library's frame), which is returned.
Frame modelFrame(const reference::FrameSettings& settings, const Frame& source, Frame destination);

// Empty when the two buffers are equal, padding included; otherwise how many
// pixels differ and the first of them.
std::string frameDifference(const Frame& expected, const Frame& actual);

inline ::testing::AssertionResult sameFrame(const Frame& expected, const Frame& actual) {
  const std::string difference = frameDifference(expected, actual);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference;
}

}  // namespace zelmar::test_support
