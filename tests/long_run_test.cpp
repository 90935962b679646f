// SPDX-License-Identifier: MIT
// One scaler over thousands of frames whose buffers move between calls: the
// output stays that of a fresh scaler, and the heap does not grow.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "zelmar/zelmar.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELMAR_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZELMAR_TEST_ASAN 1
#endif
#if defined(ZELMAR_TEST_ASAN)
// From the sanitizer runtime's allocator interface (not every compiler ships
// its header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// Bytes the heap holds for the program right now. Under AddressSanitizer the
// C library's arena is not used, so its own counter is asked instead.
std::size_t heapInUse() {
#if defined(ZELMAR_TEST_ASAN)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

constexpr int kFrames = 5000;

TEST(LongRun, ThousandsOfFramesWithMovingBuffersKeepOutputAndHeap) {
  const int32_t sw = 40, sh = 30, dw = 24, dh = 44;  // shrinks across, enlarges down
  const int kPlaces = 7;                             // buffers a frame may sit in
  const int kPad = 5;                                // extra pixels per row at most

  std::mt19937 rng(11);
  std::vector<uint32_t> pictures[2];
  for (auto& p : pictures) {
    p.resize(std::size_t(sw) * sh);
    for (auto& v : p) v = rng();
  }
  // Room for a frame at any of the strides and offsets used below.
  std::vector<uint32_t> sources[kPlaces], destinations[kPlaces];
  for (int i = 0; i < kPlaces; ++i) {
    sources[i].assign(std::size_t(sw + kPad) * sh + kPad, 0);
    destinations[i].assign(std::size_t(dw + kPad) * dh + kPad, 0);
  }
  std::vector<uint32_t> expected[2], tight(std::size_t(dw) * dh);

  for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter) {
    ZelmarOptions o;
    zelmarInitOptions(&o);
    o.filter = filter;
    for (int k = 0; k < 2; ++k) {
      ZelmarScaler* fresh = nullptr;
      ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, &o, &fresh), ZELMAR_OK);
      expected[k].assign(std::size_t(dw) * dh, 0);
      ASSERT_EQ(zelmarScale(fresh, pictures[k].data(), sw * 4, expected[k].data(), dw * 4), ZELMAR_OK);
      zelmarDestroy(fresh);
    }

    ZelmarScaler* scaler = nullptr;
    ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, &o, &scaler), ZELMAR_OK);
    ASSERT_EQ(zelmarScale(scaler, pictures[0].data(), sw * 4, tight.data(), dw * 4), ZELMAR_OK);
    const std::size_t heapBefore = heapInUse();

    int wrong = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      // Place, offset, padding and row direction all change from frame to
      // frame, and the picture alternates.
      const int place = frame % kPlaces, offset = frame % 3, pad = frame % (kPad + 1);
      const bool bottomUp = frame % 4 == 1;
      const int k = frame / 2 % 2;
      const ptrdiff_t srcRow = sw + pad, dstRow = dw + (kPad - pad);
      uint32_t* srcBase = sources[place].data() + offset;
      uint32_t* dstBase = destinations[(place + 3) % kPlaces].data() + (2 - offset);
      uint32_t* src0 = bottomUp ? srcBase + srcRow * (sh - 1) : srcBase;
      uint32_t* dst0 = bottomUp ? dstBase + dstRow * (dh - 1) : dstBase;
      const ptrdiff_t srcStride = (bottomUp ? -srcRow : srcRow) * 4;
      const ptrdiff_t dstStride = (bottomUp ? -dstRow : dstRow) * 4;
      for (int32_t y = 0; y < sh; ++y)
        std::memcpy(src0 + srcStride / 4 * y, pictures[k].data() + std::size_t(y) * sw, std::size_t(sw) * 4);

      if (zelmarScale(scaler, src0, srcStride, dst0, dstStride) != ZELMAR_OK) {
        ADD_FAILURE() << "frame " << frame << " refused";
        break;
      }
      for (int32_t y = 0; y < dh; ++y) {
        if (std::memcmp(dst0 + dstStride / 4 * y, expected[k].data() + std::size_t(y) * dw,
                        std::size_t(dw) * 4) != 0) {
          if (++wrong <= 3) ADD_FAILURE() << "filter " << filter << " frame " << frame << " row " << y;
          break;
        }
      }
    }
    EXPECT_EQ(heapInUse(), heapBefore) << "filter " << filter;
    EXPECT_EQ(wrong, 0) << "filter " << filter;
    zelmarDestroy(scaler);
  }
}

}  // namespace
