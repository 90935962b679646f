// SPDX-License-Identifier: MIT
// The pixel formats zelmar stream reads and writes, by ffmpeg's names, and
// where each plane of a raw frame lies: ffmpeg's rawvideo puts the planes
// back to back, rows without padding, chroma sizes rounded up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <zelmar/zelmar.h>

#include "options/args.h"

namespace zelmar::cli {

struct StreamFormat {
  const char* name;     // ffmpeg's -pix_fmt name
  int32_t format;       // ZELMAR_FORMAT_ value
  bool alpha;           // the 32-bit orders whose fourth byte is alpha
  bool halvedWidth;     // chroma at half the width (4:2:0, 4:2:2)
  bool halvedHeight;    // chroma at half the height (4:2:0)

  // The four 32-bit orders take every geometry and fourth-byte rule.
  bool thirtyTwoBit() const { return format <= ZELMAR_FORMAT_RGBA; }
  bool yuv() const { return format >= ZELMAR_FORMAT_I420; }
};

// One of the names kStreamFormatNames lists; throws UsageError.
const StreamFormat& parseStreamFormat(const std::string& text);
// The names, comma separated, for help and messages.
extern const char* const kStreamFormatNames;

constexpr int kMaxPlanes = 3;

struct FramePlanes {
  int count = 0;
  size_t offset[kMaxPlanes] = {};   // from the start of the frame
  size_t rowBytes[kMaxPlanes] = {}; // each plane's stride
  size_t frameBytes = 0;
};

FramePlanes framePlanes(const StreamFormat& format, Size size);

}  // namespace zelmar::cli
