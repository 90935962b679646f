// SPDX-License-Identifier: MIT
#include "commands/stream_formats.h"

#include <zelmar/zelmar.h>

#include "errors.h"

namespace zelmar::cli {

namespace {

// Resolves a pixel format name to its row in a fixed table and works out where the planes of one
// raw frame lie. framePlanes takes the row parseStreamFormat returns and reads its halving flags,
// so the flags here and the switch there must agree on each format.
const StreamFormat kFormats[] = {
    {"bgr0", ZELMAR_FORMAT_BGRX, false, false, false},
    {"bgra", ZELMAR_FORMAT_BGRA, true, false, false},
    {"rgb0", ZELMAR_FORMAT_RGBX, false, false, false},
    {"rgba", ZELMAR_FORMAT_RGBA, true, false, false},
    {"bgr24", ZELMAR_FORMAT_BGR24, false, false, false},
    {"rgb24", ZELMAR_FORMAT_RGB24, false, false, false},
    {"gray", ZELMAR_FORMAT_GRAY8, false, false, false},
    {"yuv420p", ZELMAR_FORMAT_I420, false, true, true},
    {"yuv422p", ZELMAR_FORMAT_I422, false, true, false},
    {"yuv444p", ZELMAR_FORMAT_I444, false, false, false},
    {"nv12", ZELMAR_FORMAT_NV12, false, true, true},
    {"nv21", ZELMAR_FORMAT_NV21, false, true, true},
    {"yuyv422", ZELMAR_FORMAT_YUY2, false, true, false},
    {"uyvy422", ZELMAR_FORMAT_UYVY, false, true, false},
};

// Rounds up, so 5 gives 3; widening before the addition keeps the largest int32_t from
// overflowing.
size_t halved(int32_t side) { return (size_t(side) + 1) / 2; }

}  // namespace

// Written out separately from kFormats, so a row added there needs its name here too.
const char* const kStreamFormatNames =
    "bgr0, bgra, rgb0, rgba, bgr24, rgb24, gray, yuv420p, yuv422p, yuv444p, nv12, nv21, "
    "yuyv422, uyvy422";

// The match is exact and case-sensitive, and the reference points into the static table, so it
// stays valid.
const StreamFormat& parseStreamFormat(const std::string& text) {
  for (const StreamFormat& f : kFormats)
    if (text == f.name) return f;
  throw UsageError("--pix-fmt '" + text + "': unknown pixel format (choose " +
                   kStreamFormatNames + ")");
}

FramePlanes framePlanes(const StreamFormat& format, Size size) {
  const size_t w = size_t(size.width), h = size_t(size.height);
  const size_t cw = format.halvedWidth ? halved(size.width) : w;
  const size_t ch = format.halvedHeight ? halved(size.height) : h;
  FramePlanes planes;
  // Each plane starts where the bytes so far end, so call order is plane order. A 5x3 yuv420p
  // frame gets offsets 0, 15 and 21 and 27 bytes in all.
  auto add = [&](size_t rowBytes, size_t rows) {
    planes.offset[planes.count] = planes.frameBytes;
    planes.rowBytes[planes.count] = rowBytes;
    planes.frameBytes += rowBytes * rows;
    ++planes.count;
  };
  switch (format.format) {
    case ZELMAR_FORMAT_RGB24:
    case ZELMAR_FORMAT_BGR24:
      add(3 * w, h);
      break;
    case ZELMAR_FORMAT_GRAY8:
      add(w, h);
      break;
    case ZELMAR_FORMAT_I420:
    case ZELMAR_FORMAT_I422:
    case ZELMAR_FORMAT_I444:
      add(w, h);
      add(cw, ch);
      add(cw, ch);
      break;
    case ZELMAR_FORMAT_NV12:
    case ZELMAR_FORMAT_NV21:
      add(w, h);
      // Two interleaved chroma bytes per sample: width 5 makes 6-byte rows, longer than the luma
      // rows.
      add(2 * cw, ch);
      break;
    case ZELMAR_FORMAT_YUY2:
    case ZELMAR_FORMAT_UYVY:
      // Four bytes hold two pixels, so an odd width still pays for a whole pair: 5 pixels take 12
      // bytes.
      add(4 * cw, h);
      break;
    // The 32-bit orders land here, as would a new format without a case of its own.
    default:
      add(4 * w, h);
      break;
  }
  return planes;
}

}  // namespace zelmar::cli
