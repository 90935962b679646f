// SPDX-License-Identifier: MIT
// The passes over pixels of 1, 2 or 3 bytes. Every separable filter's row
// is one weighted sum per pixel in this form (the cubic's 4 taps, a widened
// kernel's, the linear blend as 2 taps of 64 x (256 - F) and 64 x F, which
// truncating gives its (a x (256 - F) + b x F) >> 8 exactly), so one row
// pass serves them all: the middle range through the set's channelRow
// kernel, the edges with every tap outside the row reading the row's end
// pixel. The vertical pass needs nothing of its own: its arithmetic is per
// byte, so the 4-byte column kernels run over the rows' bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/channel_row_groups.h"
#include "kernels/fixed_point.h"
#include "kernels/lanes.h"
#include "kernels/passes.h"

namespace zelmar {

namespace {

// One edge pixel's channels, its taps clamped to the row.
template <bool kWide>
void edgePixel(const RowPass& pass, uint8_t* bytes, int16_t* lanes16, int32_t k,
               const uint8_t* src, int32_t position) {
  const int32_t n = pass.channels;
  const int32_t first = (position >> 16) + pass.firstTap;
  const int16_t* w = pass.channelWeights + phaseOf(position) * pass.taps;
  const int32_t last = pass.srcWidth - 1;
  for (int32_t c = 0; c < n; ++c) {
    int32_t sum = kWide ? kWideRowHalf : pass.edgeHalf;
    for (int32_t j = 0; j < pass.taps; ++j)
      sum += int32_t(src[std::ptrdiff_t(std::clamp(first + j, 0, last)) * n + c]) * w[j];
    if constexpr (kWide)
      lanes16[k * n + c] = int16_t(lanes::saturate16(sum >> kWideRowShift));
    else
      bytes[k * n + c] = uint8_t(lanes::saturateU8(lanes::saturate16(sum >> 14)));
  }
}

// Pixels from .. from + pixels - 1 of a row of n-byte pixels whose last
// pixel is last, each clamped to the row as edgePixel clamps its taps.
void copyClamped(uint8_t* row, const uint8_t* src, int32_t n, int32_t from, int32_t pixels,
                 int32_t last) {
  const int32_t inside = std::clamp(from, 0, last + 1);
  const int32_t end = std::clamp(from + pixels, 0, last + 1);
  int32_t i = 0;
  for (; i < pixels && from + i < inside; ++i)
    for (int32_t c = 0; c < n; ++c) row[i * n + c] = src[c];
  if (end > inside) {
    std::memcpy(row + i * n, src + std::ptrdiff_t(inside) * n, std::size_t(end - inside) * n);
    i += end - inside;
  }
  for (; i < pixels; ++i)
    for (int32_t c = 0; c < n; ++c) row[i * n + c] = src[std::ptrdiff_t(last) * n + c];
}

// An edge range through the set's kernels over the copy of the pixels it
// reads: the group kernels where the range is laid out over it.
template <bool kWide>
void edgeCopyRange(const RowPass& pass, const EdgeCopy& copy, uint8_t* bytes, int16_t* lanes16,
                   int32_t k, int32_t count, const uint8_t* src) {
  if (count <= 0) return;
  const int32_t n = pass.channels, last = pass.srcWidth - 1;
  uint8_t row[kEdgeCopyBytes];
  copyClamped(row, src, n, copy.from, copy.pixels, last);
  const int32_t grouped = copy.groups.groups * 8 / n, at = k + grouped, rest = count - grouped;
  const RowSample* samples = pass.plan.samples + at;
  if constexpr (kWide) {
    if (grouped > 0)
      pass.packed->channelRowGroupsWide[n - 1](lanes16 + k * n, row, copy.groups, pass.taps);
    if (rest > 0)
      pass.packed->channelRowWide[n - 1](lanes16 + at * n, row, rest, samples,
                                         pass.channelWeights, pass.taps);
  } else {
    if (grouped > 0)
      pass.packed->channelRowGroups[n - 1](bytes + k * n, row, copy.groups, pass.taps,
                                           pass.edgeHalf);
    if (rest > 0)
      pass.packed->channelRow[n - 1](bytes + at * n, row, rest, samples, pass.channelWeights,
                                     pass.taps, pass.edgeHalf);
  }
}

// A run of edge pixels through the set's kernel: the source pixels their
// taps name, clamped to the row, are copied into a small buffer first, so
// the kernel reads each tap as the scalar edge pixel would clamp it. Runs
// whose taps reach further than the buffer holds take the scalar pixel.
constexpr int32_t kEdgeBytes = 1024;
constexpr int32_t kEdgeRun = 32;  // pixels

template <bool kWide>
void edgeRun(const RowPass& pass, uint8_t* bytes, int16_t* lanes16, int32_t k, int32_t end,
             const uint8_t* src) {
  const int32_t n = pass.channels;
  const int32_t last = pass.srcWidth - 1;
  for (int32_t count; k < end; k += count) {
    count = std::min(kEdgeRun, end - k);
    const RowSample* s = pass.plan.samples + k;
    int32_t low = s[0].pixel, high = s[0].pixel;
    for (int32_t i = 1; i < count; ++i) {
      low = std::min(low, s[i].pixel);
      high = std::max(high, s[i].pixel);
    }
    const int64_t span = (int64_t(high) + pass.taps - low) * n;
    if (span > kEdgeBytes) {
      for (int32_t i = k; i < k + count; ++i)
        edgePixel<kWide>(pass, bytes, lanes16, i, src, advanced(pass.start, i, pass.step));
      continue;
    }
    uint8_t clamped[kEdgeBytes];
    copyClamped(clamped, src, n, low, int32_t(span / n), last);
    RowSample local[kEdgeRun];
    for (int32_t i = 0; i < count; ++i) local[i] = {s[i].pixel - low, s[i].weights};
    const int32_t index = n - 1;
    if constexpr (kWide)
      pass.packed->channelRowWide[index](lanes16 + k * n, clamped, count, local,
                                         pass.channelWeights, pass.taps);
    else
      pass.packed->channelRow[index](bytes + k * n, clamped, count, local, pass.channelWeights,
                                     pass.taps, pass.edgeHalf);
  }
}

template <bool kWide>
void channelRows(const RowPass& pass, uint32_t* dstWords, const uint32_t* srcWords) {
  // Rows of bytes (or 16-bit lanes) at whatever address their plane gives
  // them: the word pointers of the pass interface are never read as words.
  auto* bytes = reinterpret_cast<uint8_t*>(dstWords);
  auto* lanes16 = reinterpret_cast<int16_t*>(dstWords);
  const auto* src = reinterpret_cast<const uint8_t*>(srcWords);
  const RowRanges r = pass.ranges;
  if (pass.edges[0].pixels > 0)
    edgeCopyRange<kWide>(pass, pass.edges[0], bytes, lanes16, 0, r.left, src);
  else
    edgeRun<kWide>(pass, bytes, lanes16, 0, r.left, src);
  if (r.middle > 0) {
    const int32_t n = pass.channels, index = n - 1;
    // The laid-out groups first: whole pixels, as a group of eight bytes
    // holds 8 / n of them.
    const ByteRowGroups& groups = pass.byteGroups;
    const int32_t grouped = groups.groups * 8 / n;
    const int32_t at = r.left + grouped, rest = r.middle - grouped;
    const RowSample* samples = pass.plan.samples + at;
    if constexpr (kWide) {
      if (grouped > 0)
        pass.packed->channelRowGroupsWide[index](lanes16 + r.left * n, src, groups, pass.taps);
      if (rest > 0)
        pass.packed->channelRowWide[index](lanes16 + at * n, src, rest, samples,
                                           pass.channelWeights, pass.taps);
    } else if (pass.channelHalfRow) {
      pass.channelHalfRow(bytes + r.left * n, src + std::ptrdiff_t(samples[0].pixel) * n,
                          r.middle);
    } else {
      if (grouped > 0)
        pass.packed->channelRowGroups[index](bytes + r.left * n, src, groups, pass.taps,
                                             pass.edgeHalf);
      if (rest > 0)
        pass.packed->channelRow[index](bytes + at * n, src, rest, samples, pass.channelWeights,
                                       pass.taps, pass.edgeHalf);
    }
  }
  if (pass.edges[1].pixels > 0)
    return edgeCopyRange<kWide>(pass, pass.edges[1], bytes, lanes16, r.left + r.middle, r.right,
                                src);
  edgeRun<kWide>(pass, bytes, lanes16, r.left + r.middle, r.total(), src);
}

// The point-sampled copy: pixel k copies the source pixel at its 32.32
// position's whole part, and the edge range (co-sited chroma past the last
// column) the last column.
void channelNearest(const DirectPass& pass, uint32_t* dstWords, const uint32_t* upper,
                    const uint32_t*, int32_t) {
  auto* dst = reinterpret_cast<uint8_t*>(dstWords);
  const auto* src = reinterpret_cast<const uint8_t*>(upper);
  const int32_t n = pass.channels;
  const DirectColumns& c = pass.columns;
  uint64_t pos = uint64_t(c.start);
  for (int32_t k = 0; k < c.middle; ++k, pos += uint64_t(c.step)) {
    const uint8_t* from = src + std::ptrdiff_t(columnOf(pos)) * n;
    for (int32_t b = 0; b < n; ++b) dst[k * n + b] = from[b];
  }
  const uint8_t* last = src + std::ptrdiff_t(pass.sourceWidth - 1) * n;
  for (int32_t k = c.middle; k < c.middle + c.edge; ++k)
    for (int32_t b = 0; b < n; ++b) dst[k * n + b] = last[b];
}

// The centred bilinear copy's pixels that read column c alone: each row
// blend is 128 times the byte, as bilinearRowCentred's edges make it.
void centredColumnAlone(uint8_t* dst, const uint8_t* row, const uint8_t* lower, int32_t count,
                        uint64_t pos, int64_t step, int32_t fy, int32_t n) {
  for (int32_t k = 0; k < count; ++k, pos += uint64_t(step)) {
    const std::ptrdiff_t at = std::ptrdiff_t(columnOf(pos)) * n;
    for (int32_t b = 0; b < n; ++b)
      dst[k * n + b] = uint8_t(centredByte(128 * row[at + b], 128 * lower[at + b], fy));
  }
}

void channelBilinear(const DirectPass& pass, uint32_t* dstWords, const uint32_t* upperWords,
                     const uint32_t* lowerWords, int32_t fy) {
  auto* dst = reinterpret_cast<uint8_t*>(dstWords);
  const auto* upper = reinterpret_cast<const uint8_t*>(upperWords);
  const auto* lower = reinterpret_cast<const uint8_t*>(lowerWords);
  const int32_t n = pass.channels;
  const DirectColumns& c = pass.columns;
  if (c.left > 0) centredColumnAlone(dst, upper, lower, c.left, 0, 0, fy, n);
  const uint64_t middleStart =
      uint64_t(c.start) + uint64_t(kHalfWeightUnit) + uint64_t(c.left) * uint64_t(c.step);
  if (c.middle > 0)
    pass.packed->channelBilinearCentred[n - 1](dst + c.left * n, upper, lower, c.middle,
                                               int64_t(middleStart), c.step, fy);
  const uint64_t edgeStart = middleStart + uint64_t(c.middle) * uint64_t(c.step);
  if (c.edge > 0)
    centredColumnAlone(dst + (c.left + c.middle) * n, upper, lower, c.edge, edgeStart, c.step, fy,
                       n);
}

}  // namespace

RowPass channelRowPass(const PackedKernels& packed, const ChannelFilter& filter, RowRanges ranges,
                       int32_t start, int32_t step, int32_t srcWidth, const RowSample* samples,
                       bool wide) {
  RowPass pass;
  pass.run = wide ? channelRows<true> : channelRows<false>;
  pass.packed = &packed;
  pass.ranges = ranges;
  pass.start = start;
  pass.step = step;
  pass.srcWidth = srcWidth;
  pass.taps = filter.taps;
  pass.firstTap = filter.firstTap;
  pass.channelWeights = filter.weights;
  pass.plan.samples = samples;
  pass.edgeHalf = filter.half;
  pass.channels = filter.channels;
  if (filter.pixelGroups.groups.groups > 0 && filter.halfSize == HalfSize::None) {
    // 3-byte rows laid out in groups at setup, the whole row in groups,
    // unless an exact 2:1 kernel serves them, which is faster still.
    pass.run = wide ? channelGroupRowsWide : channelGroupRows;
    pass.channelRowGroups = filter.pixelGroups;
    return pass;
  }
  const int32_t index = filter.channels - 1;
  if (!wide && filter.halfSize == HalfSize::Cubic8) pass.channelHalfRow = packed.channelHalfRow8[index];
  if (!wide && filter.halfSize == HalfSize::Tent4) pass.channelHalfRow = packed.channelHalfRow4[index];
  if (!pass.channelHalfRow && index < 2 &&
      (wide ? packed.channelRowGroupsWide[index] != nullptr
            : packed.channelRowGroups[index] != nullptr))
    pass.byteGroups = filter.groups;
  pass.edges[0] = filter.edges[0];
  pass.edges[1] = filter.edges[1];
  return pass;
}

DirectPass channelNearestPass(const DirectColumns& columns, int32_t channels,
                              int32_t sourceWidth) {
  DirectPass pass;
  pass.run = channelNearest;
  pass.columns = columns;
  pass.channels = channels;
  pass.sourceWidth = sourceWidth;
  return pass;
}

DirectPass channelBilinearPass(const PackedKernels& packed, const DirectColumns& columns,
                               int32_t channels) {
  DirectPass pass;
  pass.run = channelBilinear;
  pass.packed = &packed;
  pass.columns = columns;
  pass.channels = channels;
  return pass;
}

}  // namespace zelmar
