// SPDX-License-Identifier: MIT
// Frame buffers as the engine sees them: plain views, passed by value, of
// 32-bit pixels that belong to the caller. A source view is only read, a
// destination view is written. Row r begins stride bytes after row r - 1;
// a negative stride walks rows upward in memory (bottom-up buffers), and a
// stride above 4 x width leaves padding after each row that nothing touches.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmar {

struct SourceView {
  const uint8_t* pixels = nullptr;  // first byte of row 0
  std::ptrdiff_t stride = 0;        // bytes from one row to the next
  int32_t width = 0;
  int32_t height = 0;

  const uint32_t* row(int32_t r) const {
    return reinterpret_cast<const uint32_t*>(pixels + std::ptrdiff_t(r) * stride);
  }
};

struct DestinationView {
  uint8_t* pixels = nullptr;
  std::ptrdiff_t stride = 0;
  int32_t width = 0;
  int32_t height = 0;

  uint32_t* row(int32_t r) const {
    return reinterpret_cast<uint32_t*>(pixels + std::ptrdiff_t(r) * stride);
  }
};

// Rows of 32-bit pixels with nothing between them.
inline SourceView tightSource(const void* pixels, int32_t width, int32_t height) {
  return {static_cast<const uint8_t*>(pixels), std::ptrdiff_t(width) * 4, width, height};
}
inline DestinationView tightDestination(void* pixels, int32_t width, int32_t height) {
  return {static_cast<uint8_t*>(pixels), std::ptrdiff_t(width) * 4, width, height};
}

}  // namespace zelmar
