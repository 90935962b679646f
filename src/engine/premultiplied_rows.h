// SPDX-License-Identifier: MIT
// Straight alpha's premultiplication of a source row into a driver's
// scratch row, shared by the drivers whose filters blend pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zelmar {

// Premultiplies width pixels of row into dst a stretch at a time, each
// stretch followed by prefetches of the same stretch of next (when not
// null), a source row the driver premultiplies soon. That row then arrives
// while the filter's pass runs: a pass over the source itself hides that
// wait behind its arithmetic, where the premultiplication alone would
// stall on it.
inline void premultiplyPrefetching(void (*prepareRow)(uint32_t*, const uint32_t*, int32_t),
                                   uint32_t* dst, const uint32_t* row, const uint32_t* next,
                                   int32_t width) {
  constexpr int32_t kStretch = 512;  // pixels
  const char* ahead = reinterpret_cast<const char*>(next);
  for (int32_t x = 0; x < width; x += kStretch) {
    const int32_t count = std::min(kStretch, width - x);
    prepareRow(dst + x, row + x, count);
    if (!ahead) continue;
    const std::size_t end = std::size_t(x + count) * sizeof(uint32_t);
    for (std::size_t byte = std::size_t(x) * sizeof(uint32_t); byte < end; byte += 64)
      __builtin_prefetch(ahead + byte, 0, 1);
  }
}

}  // namespace zelmar
