// SPDX-License-Identifier: MIT
#include "plane_copy.h"

#include <cstring>

namespace zelmar_python {

// Moves pixels between planes of differing strides and tight buffers, row by row. Scaler packs or
// expands a source plane, scales the buffer, and writes the result back after success. The tight
// side is a bare pointer that only advances, so the caller must size it beforehand: width x height
// x channels bytes, or x 4 for expanded pixels.
void packPlane(const PlaneView& from, uint8_t* to) {
  const int c = from.channels;
  for (int32_t y = 0; y < from.height; ++y) {
    // The stride is signed, so rows stored upward work: with rowStride -12, row 2 starts 24 bytes
    // before data.
    const uint8_t* row = from.data + y * from.rowStride;
    if (from.packed()) {
      std::memcpy(to, row, size_t(from.width) * c);
      to += size_t(from.width) * c;
      continue;
    }
    for (int32_t x = 0; x < from.width; ++x) {
      const uint8_t* pixel = row + x * from.pixelStride;
      for (int k = 0; k < c; ++k) *to++ = pixel[k * from.channelStride];
    }
  }
}

void unpackPlane(const uint8_t* from, const PlaneView& to) {
  const int c = to.channels;
  for (int32_t y = 0; y < to.height; ++y) {
    uint8_t* row = to.data + y * to.rowStride;
    if (to.packed()) {
      std::memcpy(row, from, size_t(to.width) * c);
      from += size_t(to.width) * c;
      continue;
    }
    for (int32_t x = 0; x < to.width; ++x) {
      uint8_t* pixel = row + x * to.pixelStride;
      // Bytes between the channels stay untouched, so writing into a frame[..., :3] view keeps the
      // array's fourth byte.
      for (int k = 0; k < c; ++k) pixel[k * to.channelStride] = *from++;
    }
  }
}

void expandToFourChannels(const PlaneView& from, uint8_t* to) {
  for (int32_t y = 0; y < from.height; ++y) {
    const uint8_t* row = from.data + y * from.rowStride;
    for (int32_t x = 0; x < from.width; ++x, to += 4) {
      const uint8_t* pixel = row + x * from.pixelStride;
      to[0] = pixel[0];
      to[1] = pixel[from.channelStride];
      to[2] = pixel[2 * from.channelStride];
      // compactFromFourChannels skips this byte on the way back.
      to[3] = 0xFF;
    }
  }
}

void compactFromFourChannels(const uint8_t* from, const PlaneView& to) {
  for (int32_t y = 0; y < to.height; ++y) {
    uint8_t* row = to.data + y * to.rowStride;
    for (int32_t x = 0; x < to.width; ++x, from += 4) {
      uint8_t* pixel = row + x * to.pixelStride;
      pixel[0] = from[0];
      pixel[to.channelStride] = from[1];
      pixel[2 * to.channelStride] = from[2];
    }
  }
}

}  // namespace zelmar_python
