// SPDX-License-Identifier: MIT
// The group layout of 1- and 2-byte rows and its portable kernels, which
// read the records as the window kernels do, byte by byte.
#include "kernels/byte_row_groups.h"

#include <algorithm>
#include <cstring>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/lanes.h"

namespace zelmar {

namespace {

// Lays out rows of 1- and 2-byte pixels as records for groups of eight output bytes, and computes
// filtered rows from those records. byteRowGroupWords sizes the buffer, layoutByteRowGroups fills
// it, and the row functions then get each output byte from groupSum. Both sides rely on one record
// format: 8 words of shuffle bytes, 4 * taps words of weight pairs, then two lane bases. The
// returned ByteRowGroups points into the caller's records, so that buffer must outlive it.
constexpr int32_t kWindow = 16;  // bytes
constexpr int32_t kGroupBytes = 8;
constexpr int32_t kLaneBytes = 4;
constexpr int32_t kMostPairs = 8;  // 16 taps

int32_t pixelOf(int32_t byte, int32_t channels) { return byte / channels; }

// The sum of output byte u of group i.
int32_t groupSum(const ByteRowGroups& g, int32_t i, const uint8_t* src, int32_t u, int32_t taps,
                 int32_t channels, int32_t start) {
  // A nonzero advance means record 0 serves the whole row and only the base moves with i;
  // otherwise group i has its own record.
  const int32_t* record = g.records + (g.advance ? 0 : std::ptrdiff_t(i) * byteGroupWords(taps));
  const auto* shuffle = reinterpret_cast<const uint8_t*>(record);
  const uint8_t* lane =
      src + record[8 + 4 * taps + u / kLaneBytes] + std::ptrdiff_t(i) * g.advance;
  // The odd shuffle bytes are 0x80 fillers, which this scalar form has no need to read.
  const uint8_t first = shuffle[4 * u], second = shuffle[4 * u + 2];
  int32_t sum = start;
  for (int32_t m = 0; m < taps / 2; ++m) {
    int32_t pair;
    std::memcpy(&pair, record + 8 + 8 * m + u, sizeof pair);
    // A pair spans two pixels, so with 2 channels pair 3 starts 12 bytes after pair 0.
    const std::ptrdiff_t at = 2 * channels * m;
    sum += int32_t(lane[first + at]) * lanes::lowWeight(pair) +
           int32_t(lane[second + at]) * lanes::highWeight(pair);
  }
  return sum;
}

template <int C>
void groupsRow(uint8_t* dst, const uint8_t* src, const ByteRowGroups& g, int32_t taps,
               int32_t half) {
  for (int32_t i = 0; i < g.groups; ++i) {
    for (int32_t u = 0; u < kGroupBytes; ++u) {
      const int32_t sum = groupSum(g, i, src, u, taps, C, half);
      // Saturating before the narrowing cast makes overshoot from negative weights end at 0 or 255
      // instead of wrapping.
      dst[kGroupBytes * i + u] = uint8_t(lanes::saturateU8(lanes::saturate16(sum >> 14)));
    }
  }
}

template <int C>
void groupsRowWide(int16_t* dst, const uint8_t* src, const ByteRowGroups& g, int32_t taps) {
  for (int32_t i = 0; i < g.groups; ++i) {
    for (int32_t u = 0; u < kGroupBytes; ++u)
      dst[kGroupBytes * i + u] = int16_t(
          lanes::saturate16(groupSum(g, i, src, u, taps, C, kWideRowHalf) >> kWideRowShift));
  }
}

}  // namespace

std::size_t byteRowGroupWords(const PackedKernels& packed, int32_t channels, int32_t width,
                              int32_t taps, bool wide) {
  if (channels < 1 || channels > 2 || taps < 2 || taps % 2 != 0 || taps / 2 > kMostPairs)
    return 0;
  const bool has = wide ? packed.channelRowGroupsWide[channels - 1] != nullptr
                        : packed.channelRowGroups[channels - 1] != nullptr;
  if (!has) return 0;
  // A width of 100 with 2 channels gives 25 whole groups and 20 spare, so 45 records.
  return (std::size_t(int64_t(width) * channels / kGroupBytes) + kEdgeGroups) *
         std::size_t(byteGroupWords(taps));
}

ByteRowGroups layoutByteRowGroups(int32_t* records, const RowSample* samples, int32_t count,
                                  const int16_t* weights, int32_t taps, int32_t channels,
                                  int64_t rowBytes) {
  ByteRowGroups out;
  const int32_t c = channels;
  // Pixels short of a full group are left out: 13 one-byte pixels give one group, and 5 remain for
  // the caller.
  const int32_t whole = int32_t(int64_t(count) * c / kGroupBytes);
  if (taps < 2 || taps % 2 != 0 || whole == 0 || (c != 1 && c != 2)) return out;
  // Byte u's first tap from its lane's base (shared: both lanes' base is
  // the first's), and the widest of them.
  bool shared = false;
  auto laneBase = [&](int32_t g, int32_t lane) {
    return kGroupBytes * g + (shared ? 0 : kLaneBytes * lane);
  };
  auto offset = [&](int32_t g, int32_t u) {
    const int32_t byte = kGroupBytes * g + u;
    const int32_t base = laneBase(g, u / kLaneBytes);
    // A base byte is the first of its pixel because c divides 4. With c = 2 and samples two pixels
    // apart, byte 3 gives 2 * 2 + 1 = 5.
    return c * (samples[pixelOf(byte, c)].pixel - samples[pixelOf(base, c)].pixel) + byte % c;
  };
  auto widestOffset = [&]() {
    int32_t widest = 0;
    for (int32_t g = 0; g < whole; ++g)
      for (int32_t u = 0; u < kGroupBytes; ++u) {
        const int32_t e = offset(g, u);
        // A shuffle index cannot be negative, so a byte before its base rules out this choice of
        // bases.
        if (e < 0) return -1;
        widest = std::max(widest, e);
      }
    return widest;
  };
  const int32_t pairs = taps / 2;
  if (pairs > kMostPairs) return out;
  // Pair m of the window's first reads bytes e + 2Cm and e + 2Cm + C. One
  // window for both lanes where it holds every pair of both.
  shared = true;
  int32_t widest = widestOffset();
  // With c = 1 and 4 taps, samples one pixel apart give widest 7 and room 7, enough for the 2
  // bytes needed. Three pixels apart, widest is 21 and the lanes get separate bases. The lambdas
  // capture shared by reference, so widest must be measured again.
  if (widest < 0 || kWindow - 1 - widest - c < 2 * c * (pairs - 1)) {
    shared = false;
    widest = widestOffset();
  }
  if (widest < 0) return out;
  const int32_t room = kWindow - 1 - widest - c;
  if (room < 0) return out;
  // The window kernels are made for one window of every pair, or windows
  // of 1 to 4 pairs.
  int32_t perWindow = std::min(pairs, room / (2 * c) + 1);
  // For 16 one-byte taps with separate bases and widest 3, room is 11, which allows 6 pairs, cut
  // to 4 here. The 8 pairs then take two windows, the last starting 8 bytes on.
  if (perWindow < pairs) perWindow = std::min(perWindow, 4);
  const int32_t lastWindow = 2 * c * perWindow * ((pairs + perWindow - 1) / perWindow - 1);
  const int64_t end =
      rowBytes >= 0 ? rowBytes : int64_t(c) * (int64_t(samples[count - 1].pixel) + taps);
  int32_t groups = 0;
  for (; groups < whole; ++groups) {
    // The second lane's base is the later one.
    const int32_t base = c * samples[pixelOf(laneBase(groups, 1), c)].pixel;
    // The limit covers the full 16-byte load, not just the bytes the taps use. Stopping at the
    // first misfit keeps the groups a prefix of the range.
    if (int64_t(base) + lastWindow + kWindow > end) break;
  }
  const int32_t words = byteGroupWords(taps);
  for (int32_t g = 0; g < groups; ++g) {
    int32_t* record = records + std::ptrdiff_t(g) * words;
    auto* shuffle = reinterpret_cast<uint8_t*>(record);
    for (int32_t u = 0; u < kGroupBytes; ++u) {
      const int32_t e = offset(g, u);
      const uint8_t bytes[4] = {uint8_t(e), 0x80, uint8_t(e + c), 0x80};
      std::memcpy(shuffle + 4 * u, bytes, 4);
      const int16_t* w = weights + samples[pixelOf(kGroupBytes * g + u, c)].weights;
      for (int32_t m = 0; m < pairs; ++m) {
        // Going through uint16_t keeps a negative first weight from sign-extending over the
        // second: -1 and 2 pack to 0x0002FFFF.
        const uint32_t pair = uint32_t(uint16_t(w[2 * m])) | uint32_t(uint16_t(w[2 * m + 1])) << 16;
        record[8 + 8 * m + u] = int32_t(pair);
      }
    }
    for (int32_t lane = 0; lane < 2; ++lane)
      record[8 + 4 * taps + lane] = c * samples[pixelOf(laneBase(g, lane), c)].pixel;
    for (int32_t pad = 8 + 4 * taps + 2; pad < words; ++pad) record[pad] = 0;
  }
  out.records = records;
  out.groups = groups;
  out.pairsPerWindow = perWindow;
  out.shared = shared;
  // The same shuffle and weights in every group, the bases a constant step on.
  const int32_t bases = 8 + 4 * taps;
  const int32_t advance = groups > 1 ? records[words + bases] - records[bases] : 0;
  // An advance of 0 marks per-group records, so a row whose base stands still or moves back is not
  // treated as periodic.
  bool periodic = advance > 0;
  for (int32_t g = 1; periodic && g < groups; ++g) {
    const int32_t* record = records + std::ptrdiff_t(g) * words;
    periodic = std::equal(record, record + bases, records) &&
               record[bases] == records[bases] + g * advance &&
               record[bases + 1] == records[bases + 1] + g * advance;
  }
  if (periodic) out.advance = advance;
  return out;
}

void channelRowGroups1Portable(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps, int32_t half) {
  groupsRow<1>(dst, src, groups, taps, half);
}
void channelRowGroups2Portable(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps, int32_t half) {
  groupsRow<2>(dst, src, groups, taps, half);
}
// A group here fills eight 16-bit lanes, so dst advances 16 bytes per group, not 8.
void channelRowGroupsWide1Portable(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                   int32_t taps) {
  groupsRowWide<1>(dst, src, groups, taps);
}
void channelRowGroupsWide2Portable(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                   int32_t taps) {
  groupsRowWide<2>(dst, src, groups, taps);
}

}  // namespace zelmar
