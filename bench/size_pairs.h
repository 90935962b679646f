// SPDX-License-Identifier: MIT
// The size pairs both benchmark programs time, so that their figures can be
// set side by side.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct Size {
  int32_t w, h;
};
struct Pair {
  Size src, dst;
};

inline const Pair kPairs[] = {
    {{640, 480}, {1280, 960}},    {{1280, 720}, {1920, 1080}}, {{1920, 1080}, {3840, 2160}},
    {{320, 240}, {1920, 1080}},   {{1920, 1080}, {1280, 720}}, {{3840, 2160}, {1920, 1080}},
    {{1920, 1080}, {640, 360}},   {{1280, 720}, {1000, 563}},  {{3840, 2160}, {1280, 720}},
    {{1920, 1080}, {1920, 1080}},
};

inline std::string pairName(const Pair& p) {
  return std::to_string(p.src.w) + "x" + std::to_string(p.src.h) + "->" +
         std::to_string(p.dst.w) + "x" + std::to_string(p.dst.h);
}

}  // namespace bench
