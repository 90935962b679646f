// SPDX-License-Identifier: MIT
// Row kernels for pixels of 1, 2 or 3 bytes (grey and YUV planes, two-byte
// chroma, 3-byte RGB): each byte is computed exactly as the same channel of
// a 4-byte pixel is by the packed kernels, so a plane scaled alone gives the
// bytes its channel would have in a 4-byte frame. The portable forms; the
// SSE2 and AVX2 twins are in x86/channel_rows_*.cpp.
#include <cstdint>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/lanes.h"

namespace zelmar {

namespace {

template <int kChannels>
void filterRow(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
               const int16_t* weights, int32_t taps, int32_t half) {
  for (int32_t k = 0; k < count; ++k) {
    // Widened before the multiplication, so the byte offset cannot overflow 32 bits.
    const uint8_t* pixels = src + std::ptrdiff_t(samples[k].pixel) * kChannels;
    const int16_t* w = weights + samples[k].weights;
    for (int c = 0; c < kChannels; ++c) {
      int32_t sum = half;
      for (int32_t j = 0; j < taps; ++j) sum += int32_t(pixels[j * kChannels + c]) * w[j];
      // Negative weights can take a sum below 0 or above 255, so the shifted value is clamped
      // before it is narrowed; a bare cast would wrap 260 to 4.
      dst[k * kChannels + c] = uint8_t(lanes::saturateU8(lanes::saturate16(sum >> 14)));
    }
  }
}

// The same sums kept as signed 16-bit lanes for a later column pass. The smaller narrowing is
// deliberate: undershoot below 0 and overshoot past white survive here, and clamping to a byte now
// would change what the columns combine. Rounding is fixed by `kWideRowHalf`, so there is no
// `half` to pass. `dst` is indexed in lanes, `count * kChannels` of them.
template <int kChannels>
void filterRowWide(int16_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                   const int16_t* weights, int32_t taps) {
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* pixels = src + std::ptrdiff_t(samples[k].pixel) * kChannels;
    const int16_t* w = weights + samples[k].weights;
    for (int c = 0; c < kChannels; ++c) {
      int32_t sum = kWideRowHalf;
      for (int32_t j = 0; j < taps; ++j) sum += int32_t(pixels[j * kChannels + c]) * w[j];
      dst[k * kChannels + c] = int16_t(lanes::saturate16(sum >> kWideRowShift));
    }
  }
}

// The centred bilinear copy's two blends of one byte, as bilinearRowCentred
// makes them.
inline uint8_t centredBlend(int32_t a, int32_t b, int32_t lowerA, int32_t lowerB, int32_t fx,
                            int32_t fy) {
  // Across first, then down: both rows are blended with the same `fx`, and `fy` combines the two
  // results.
  return uint8_t(centredByte(centredRowBlend(a, b, fx), centredRowBlend(lowerA, lowerB, fx), fy));
}

// Each output pixel reads its column and the next one in both rows, so the column after the last
// position must be readable; no end is clamped here. `fy` holds for the whole row.
template <int kChannels>
void bilinearCentred(uint8_t* dst, const uint8_t* row, const uint8_t* lower, int32_t count,
                     int64_t position, int64_t step, int32_t fy) {
  // Stepped as unsigned, so the addition after the last pixel, or a negative step, wraps instead
  // of being a signed overflow.
  uint64_t pos = uint64_t(position);
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const std::ptrdiff_t at = std::ptrdiff_t(columnOf(pos)) * kChannels;
    const int32_t fx = weight14Of(pos);
    for (int c = 0; c < kChannels; ++c)
      dst[k * kChannels + c] = centredBlend(row[at + c], row[at + kChannels + c], lower[at + c],
                                            lower[at + kChannels + c], fx, fy);
  }
}

// The exact 2:1 kernels, as half_size.cpp computes them on each byte.
template <int kChannels>
void halfRow4(uint8_t* dst, const uint8_t* src, int32_t count) {
  // Output i reads source pixels 2i to 2i + 3, so `count` outputs need 2 x count + 2 readable
  // pixels from `src`.
  for (int32_t i = 0; i < count; ++i, src += 2 * kChannels)
    for (int c = 0; c < kChannels; ++c) {
      const uint8_t* p = src + c;
      // Weights 1, 3, 3, 1 over 8, with 4 to round. None is negative, so the largest value is (8 x
      // 255 + 4) >> 3 = 255 and no clamp is needed.
      const int32_t v = p[0] + 3 * (p[kChannels] + p[2 * kChannels]) + p[3 * kChannels] + 4;
      dst[i * kChannels + c] = uint8_t(v >> 3);
    }
}

template <int kChannels>
void halfRow8(uint8_t* dst, const uint8_t* src, int32_t count) {
  // Eight taps but still two pixels a step: output i reads source pixels 2i to 2i + 7, 2 x count +
  // 6 pixels in all.
  for (int32_t i = 0; i < count; ++i, src += 2 * kChannels)
    for (int c = 0; c < kChannels; ++c) {
      auto p = [&](int j) { return int32_t(src[j * kChannels + c]); };
      // The weights add up to 512, so a flat area is kept: all taps 100 give (51200 + 256) >> 9 =
      // 100. The outer four are negative, and the result can run from -36 to 291, hence the clamp
      // below.
      const int32_t v = 225 * (p(3) + p(4)) + 67 * (p(2) + p(5)) - 27 * (p(1) + p(6)) -
                        9 * (p(0) + p(7)) + 256;
      dst[i * kChannels + c] = uint8_t(lanes::saturateU8(v >> 9));
    }
}

}  // namespace

// Wrappers that fix the channel count at compile time, so the strides and the channel loop are
// constants in each instance. `count` is in pixels, not bytes, in all of them.
void channelHalfRow4x1Portable(uint8_t* dst, const uint8_t* src, int32_t count) {
  halfRow4<1>(dst, src, count);
}
void channelHalfRow4x2Portable(uint8_t* dst, const uint8_t* src, int32_t count) {
  halfRow4<2>(dst, src, count);
}
void channelHalfRow4x3Portable(uint8_t* dst, const uint8_t* src, int32_t count) {
  halfRow4<3>(dst, src, count);
}
void channelHalfRow8x1Portable(uint8_t* dst, const uint8_t* src, int32_t count) {
  halfRow8<1>(dst, src, count);
}
void channelHalfRow8x2Portable(uint8_t* dst, const uint8_t* src, int32_t count) {
  halfRow8<2>(dst, src, count);
}
void channelHalfRow8x3Portable(uint8_t* dst, const uint8_t* src, int32_t count) {
  halfRow8<3>(dst, src, count);
}

// `half` goes through unchanged, so the caller chooses between rounding and truncating.
void channelRow1Portable(uint8_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps,
                         int32_t half) {
  filterRow<1>(dst, src, count, samples, weights, taps, half);
}
void channelRow2Portable(uint8_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps,
                         int32_t half) {
  filterRow<2>(dst, src, count, samples, weights, taps, half);
}
void channelRow3Portable(uint8_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps,
                         int32_t half) {
  filterRow<3>(dst, src, count, samples, weights, taps, half);
}

void channelRowWide1Portable(int16_t* dst, const uint8_t* src, int32_t count,
                             const RowSample* samples, const int16_t* weights, int32_t taps) {
  filterRowWide<1>(dst, src, count, samples, weights, taps);
}
void channelRowWide2Portable(int16_t* dst, const uint8_t* src, int32_t count,
                             const RowSample* samples, const int16_t* weights, int32_t taps) {
  filterRowWide<2>(dst, src, count, samples, weights, taps);
}
void channelRowWide3Portable(int16_t* dst, const uint8_t* src, int32_t count,
                             const RowSample* samples, const int16_t* weights, int32_t taps) {
  filterRowWide<3>(dst, src, count, samples, weights, taps);
}

// `position` and `step` are in pixels whatever the channel count; the template turns columns into
// byte offsets.
void channelBilinearCentred1Portable(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                     int32_t count, int64_t position, int64_t step, int32_t fy) {
  bilinearCentred<1>(dst, row, lower, count, position, step, fy);
}
void channelBilinearCentred2Portable(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                     int32_t count, int64_t position, int64_t step, int32_t fy) {
  bilinearCentred<2>(dst, row, lower, count, position, step, fy);
}
void channelBilinearCentred3Portable(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                     int32_t count, int64_t position, int64_t step, int32_t fy) {
  bilinearCentred<3>(dst, row, lower, count, position, step, fy);
}

}  // namespace zelmar
