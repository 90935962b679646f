// SPDX-License-Identifier: MIT
// Scale a bottom-up 1920x1080 frame into a letterboxed 640x480 one.
#include <cstdio>
#include <vector>
#include <zelmar/zelmar.hpp>

int main() {
  const int sw = 1920, sh = 1080, dw = 640, dh = 480;
  std::vector<uint32_t> src(sw * sh, 0x00336699u), dst(dw * dh);
  try {
    zelmar::Scaler scaler({dw, dh}, {sw, sh},
                          zelmar::Options().pictureAspect(16.0 / 9).letterbox(0x000000u));
    // Bottom-up source: row 0 is the last row in memory, the stride negative.
    const uint32_t* lastRow = src.data() + std::size_t(sw) * (sh - 1);
    scaler.scale(lastRow, -sw * 4, dst.data(), dw * 4);
  } catch (const zelmar::Error& e) {
    std::fprintf(stderr, "zelmar: %s\n", e.what());
    return 1;
  }
  return 0;
}
