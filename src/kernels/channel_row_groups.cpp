// SPDX-License-Identifier: MIT
// The group layout of the 3-byte rows (channel_row_groups.h).
#include "kernels/channel_row_groups.h"

#include <algorithm>
#include <cstring>

namespace zelmar {

namespace {

constexpr int32_t kWindow = 16;       // bytes a window load reads
constexpr int32_t kPairBytes = 6;     // bytes between one tap pair's and the next
constexpr int32_t kLongestStep = 4;   // source pixels between two samples, at most
constexpr int32_t kLongestCycle = 32;  // groups

// Where half h of the group from samples s reads, for pair 0: the window's
// start in bytes from the group's first pixel, and each lane's first byte
// in the window (its second is one pixel, 3 bytes, on).
struct HalfBytes {
  int32_t start = 0;
  int32_t lane[4] = {};
  int32_t reach() const { return *std::max_element(lane, lane + 4) + 3; }
};

HalfBytes halfBytes(const RowSample* s, int32_t h) {
  int32_t at[4];
  for (int32_t l = 0; l < 4; ++l) {
    const int32_t b = 4 * h + l;
    at[l] = 3 * (s[b / 3].pixel - s[0].pixel) + b % 3;
  }
  HalfBytes half;
  half.start = *std::min_element(at, at + 4);
  for (int32_t l = 0; l < 4; ++l) half.lane[l] = at[l] - half.start;
  return half;
}

void layOutGroup(uint8_t* out, const RowSample* s, const int16_t* weights, int32_t taps) {
  const int32_t pairs = (taps + 1) / 2;
  int32_t starts[8] = {};
  for (int32_t h = 0; h < 6; ++h) {
    const HalfBytes half = halfBytes(s, h);
    starts[h] = half.start;
    uint8_t* shuffle = out + 32 + 16 * h;  // register h / 2, half h % 2
    for (int32_t l = 0; l < 4; ++l) {
      const uint8_t first = uint8_t(half.lane[l]);
      // 0x80 writes a zero byte, also once 6 is added for the next pair.
      const uint8_t lane[4] = {first, 0x80, uint8_t(first + 3), 0x80};
      std::memcpy(shuffle + 4 * l, lane, 4);
    }
  }
  std::memcpy(out, starts, sizeof starts);
  uint8_t* pairWords = out + 32 + 3 * 32;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t q = 0; q < pairs; ++q)
      for (int32_t i = 0; i < 8; ++i) {
        const int16_t* w = weights + s[(8 * r + i) / 3].weights;
        const int16_t pair[2] = {w[2 * q], 2 * q + 1 < taps ? w[2 * q + 1] : int16_t(0)};
        std::memcpy(pairWords + (r * pairs + q) * 32 + 4 * i, pair, 4);
      }
}

}  // namespace

std::size_t channelGroupStorage(const PackedKernels& set, int32_t channels, int32_t taps,
                                int32_t step, int32_t count) {
  if (!set.channelRow3Groups || channels != 3 || step > (kLongestStep << 16) ||
      count < kChannelGroupPixels)
    return 0;
  return std::size_t(count / kChannelGroupPixels) * channelGroupBytes(taps) + 31;
}

ChannelGroups layoutChannelGroups(uint8_t* storage, const RowSample* samples, int32_t count,
                                  const int16_t* weights, int32_t taps) {
  const int32_t groups = count / kChannelGroupPixels;
  if (groups == 0) return {};
  const std::size_t bytes = channelGroupBytes(taps);
  uint8_t* const layout =
      storage + (32 - reinterpret_cast<std::uintptr_t>(storage) % 32) % 32;
  const int32_t pairs = (taps + 1) / 2;

  // The furthest byte of a pair-0 window any lane reads decides whether a
  // window serves one pair or two.
  int32_t reach = 0;
  for (int32_t g = 0; g < groups; ++g)
    for (int32_t h = 0; h < 6; ++h)
      reach = std::max(reach, halfBytes(samples + kChannelGroupPixels * g, h).reach());
  const int32_t windowPairs = reach + kPairBytes < kWindow ? 2 : reach < kWindow ? 1 : 0;
  if (windowPairs == 0) return {};

  // Groups count while every window they load ends inside the named pixels.
  int64_t last = 0;
  for (int32_t k = 0; k < count; ++k) last = std::max<int64_t>(last, samples[k].pixel);
  const int64_t end = (last + taps) * 3;
  int32_t safe = 0;
  for (; safe < groups; ++safe) {
    const RowSample* s = samples + kChannelGroupPixels * safe;
    bool inside = true;
    for (int32_t h = 0; h < 6 && inside; ++h) {
      const int64_t start = int64_t(s[0].pixel) * 3 + halfBytes(s, h).start;
      const int64_t lastWindow = start + kPairBytes * ((pairs - 1) / windowPairs * windowPairs);
      inside = start >= 0 && lastWindow + kWindow <= end;
    }
    if (!inside) break;
  }
  if (safe == 0) return {};

  for (int32_t g = 0; g < safe; ++g)
    layOutGroup(layout + g * bytes, samples + kChannelGroupPixels * g, weights, taps);
  // A row whose groups repeat keeps its first cycle of them hot in cache.
  int32_t cycle = safe;
  for (int32_t c = 1; c <= std::min(kLongestCycle, safe - 1); ++c) {
    int32_t g = c;
    while (g < safe && std::memcmp(layout + g * bytes, layout + (g - c) * bytes, bytes) == 0) ++g;
    if (g == safe) {
      cycle = c;
      break;
    }
  }
  ChannelGroups result;
  result.layout = layout;
  result.groups = safe;
  result.cycle = cycle;
  result.pairs = pairs;
  result.windowPairs = windowPairs;
  return result;
}

}  // namespace zelmar
