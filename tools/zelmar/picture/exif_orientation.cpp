// SPDX-License-Identifier: MIT
// EXIF is a TIFF structure: a byte-order mark, the offset of the first
// directory, and in it 12-byte entries of tag, type, count and value. The
// orientation is a SHORT in the first directory, its value in the entry.
#include "picture/exif_orientation.h"

#include <cstddef>

namespace zelmar::cli {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Where the orientation value is in the block, or 0 when it has none.
size_t orientationAt(const std::vector<uint8_t>& exif, bool& bigEndian) {
  if (exif.size() < 8) return 0;
  if (exif[0] == 'I' && exif[1] == 'I' && exif[2] == 42 && exif[3] == 0)
    bigEndian = false;
  else if (exif[0] == 'M' && exif[1] == 'M' && exif[2] == 0 && exif[3] == 42)
    bigEndian = true;
  else
    return 0;
  auto read16 = [&](size_t at) {
    return bigEndian ? uint16_t(exif[at] << 8 | exif[at + 1])
                     : uint16_t(exif[at] | exif[at + 1] << 8);
  };
  auto read32 = [&](size_t at) {
    return bigEndian ? uint32_t(read16(at)) << 16 | read16(at + 2)
                     : uint32_t(read16(at)) | uint32_t(read16(at + 2)) << 16;
  };
  const size_t directory = read32(4);
  if (directory > exif.size() - 2) return 0;
  const size_t entries = read16(directory);
  for (size_t i = 0; i < entries; ++i) {
    const size_t entry = directory + 2 + i * 12;
    if (entry > exif.size() - 12) return 0;
    if (read16(entry) == kOrientationTag)
      return read16(entry + 2) == kShortType && read32(entry + 4) == 1 ? entry + 8 : 0;
  }
  return 0;
}

}  // namespace

int exifOrientation(const std::vector<uint8_t>& exif) {
  bool bigEndian = false;
  const size_t at = orientationAt(exif, bigEndian);
  if (!at) return 1;
  const int value = bigEndian ? exif[at] << 8 | exif[at + 1] : exif[at] | exif[at + 1] << 8;
  return value >= 1 && value <= 8 ? value : 1;
}

void resetExifOrientation(std::vector<uint8_t>& exif) {
  bool bigEndian = false;
  const size_t at = orientationAt(exif, bigEndian);
  if (!at) return;
  exif[at] = bigEndian ? 0 : 1;
  exif[at + 1] = bigEndian ? 1 : 0;
}

}  // namespace zelmar::cli
