// SPDX-License-Identifier: MIT
// 4:2:0 frames for zelmar_bench_peers: the test picture in Y'CbCr, planar
// (I420) or with the chroma in U V pairs (NV12).
#pragma once

#include <cstdint>
#include <vector>

#include "size_pairs.h"

namespace bench {

enum class Layout { I420, NV12 };

struct Yuv420 {
  Layout layout;
  Size luma, chroma;  // chroma: the luma's halves, rounded up
  // Y, U, V (I420) or Y, UV (NV12), rows packed.
  std::vector<uint8_t> planes[3];

  int planeCount() const { return layout == Layout::I420 ? 3 : 2; }
  int32_t stride(int plane) const {
    return plane == 0 ? luma.w : layout == Layout::I420 ? chroma.w : 2 * chroma.w;
  }
  // Y, U or V (component 0, 1, 2) as a plane of its own, whatever the layout.
  std::vector<uint8_t> component(int c) const;
};

// A frame of the layout and luma size, every byte 0.
Yuv420 blankYuv420(Layout layout, Size luma);

// testPicture(luma, seed) through BT.709 limited range, chroma halved both
// ways with each sample on the left luma sample of its pair across and
// between the two rows down, as MPEG-2 and H.264 place it.
Yuv420 yuvPicture(Size luma, uint32_t seed, Layout layout);

}  // namespace bench
