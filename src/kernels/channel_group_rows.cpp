// SPDX-License-Identifier: MIT
// The row pass of 3-byte pixels in groups (channel_row_groups.h): the
// straight groups through the set's group kernel on the row itself, the
// groups at either end on a clamped copy of the row's end, as the scalar
// edge pixel clamps its taps, whose output is copied out to the row's last
// pixel.
#include <algorithm>
#include <cstring>

#include "kernels/channel_row_groups.h"
#include "kernels/passes.h"

namespace zelmar {

namespace {

template <bool kWide>
constexpr int32_t kPixelBytes = kWide ? 6 : 3;

// The pixels of the n groups from group first into out, whole groups,
// from a copy of the source pixels end names.
template <bool kWide>
void clampedGroups(const RowPass& pass, const ClampedEnd& end, int32_t first, int32_t n,
                   const uint8_t* src, uint8_t* out) {
  // Pixels low .. end - 1, each clamped to the row, then bytes the loads
  // reach past them (never a lane's).
  alignas(32) uint8_t clamped[kClampedBytes];
  const int32_t inside = std::clamp(end.low, 0, pass.srcWidth);
  const int32_t insideEnd = std::clamp(end.end, inside, pass.srcWidth);
  uint8_t* to = clamped;
  for (int32_t p = end.low; p < std::min(inside, end.end); ++p, to += 3) std::memcpy(to, src, 3);
  if (insideEnd > inside) {
    std::memcpy(to, src + std::ptrdiff_t(inside) * 3, std::size_t(insideEnd - inside) * 3);
    to += std::ptrdiff_t(insideEnd - inside) * 3;
  }
  const uint8_t* last = src + std::ptrdiff_t(pass.srcWidth - 1) * 3;
  for (int32_t p = std::max(insideEnd, end.low); p < end.end; ++p, to += 3)
    std::memcpy(to, last, 3);
  std::memset(to, 0, kClampedSlack);
  const ChannelGroups part = pass.channelRowGroups.run(first, n, false);
  if constexpr (kWide)
    pass.packed->channelRowWide3Groups(reinterpret_cast<int16_t*>(out), clamped, end.samples,
                                       part);
  else
    pass.packed->channelRow3Groups(out, clamped, end.samples, part, pass.edgeHalf);
}

template <bool kWide>
void groupRows(const RowPass& pass, uint32_t* dstWords, const uint32_t* srcWords) {
  // Rows of bytes (or 16-bit lanes) at whatever address their plane gives
  // them: the word pointers of the pass interface are never read as words.
  const ChannelRowGroups& row = pass.channelRowGroups;
  auto* out = reinterpret_cast<uint8_t*>(dstWords);
  const auto* src = reinterpret_cast<const uint8_t*>(srcWords);
  constexpr int32_t kGroupBytes = kChannelGroupPixels * kPixelBytes<kWide>;
  const int32_t total = pass.ranges.total();
  alignas(32) uint8_t ends[kClampedGroups * kGroupBytes];
  if (row.head > 0) {
    clampedGroups<kWide>(pass, row.headEnd, 0, row.head, src, ends);
    const int32_t pixels = std::min(kChannelGroupPixels * row.head, total);
    std::memcpy(out, ends, std::size_t(pixels) * kPixelBytes<kWide>);
  }
  if (row.straight > 0) {
    const ChannelGroups part = row.run(row.head, row.straight, row.straightAlike);
    const RowSample* samples = pass.plan.samples + kChannelGroupPixels * row.head;
    uint8_t* to = out + std::ptrdiff_t(row.head) * kGroupBytes;
    if constexpr (kWide)
      pass.packed->channelRowWide3Groups(reinterpret_cast<int16_t*>(to), src, samples, part);
    else
      pass.packed->channelRow3Groups(to, src, samples, part, pass.edgeHalf);
  }
  if (row.tail > 0) {
    const int32_t first = row.head + row.straight;
    clampedGroups<kWide>(pass, row.tailEnd, first, row.tail, src, ends);
    const int32_t pixels = total - kChannelGroupPixels * first;
    std::memcpy(out + std::ptrdiff_t(first) * kGroupBytes, ends,
                std::size_t(pixels) * kPixelBytes<kWide>);
  }
}

}  // namespace

void channelGroupRows(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  groupRows<false>(pass, dst, src);
}

void channelGroupRowsWide(const RowPass& pass, uint32_t* dst, const uint32_t* src) {
  groupRows<true>(pass, dst, src);
}

}  // namespace zelmar
