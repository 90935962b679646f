// SPDX-License-Identifier: MIT
// The group layout of the 3-byte rows (channel_row_groups.h).
#include "kernels/channel_row_groups.h"

#include <algorithm>
#include <cstring>

namespace zelmar {

namespace {

constexpr int32_t kWindow = 16;        // bytes of a register half's window
constexpr int32_t kPairBytes = 6;      // bytes between one tap pair's and the next
constexpr int32_t kLongestStep = 3;    // source pixels between two samples, at most

// FNV-1a of a layout's bytes.
uint64_t hashOf(const uint8_t* bytes, std::size_t count) {
  uint64_t hash = 14695981039346656037u;
  for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211u;
  return hash;
}

// Where register r of the group from samples s reads pair 0 in either
// form: its windows' starts in bytes from the group's first pixel, and each
// lane's first byte in its register (its second is one pixel, 3 bytes, on);
// in the 32-byte form, the dword the high half's window starts at.
struct RegisterBytes {
  int32_t start[2] = {};
  int32_t lane[8] = {};
  int32_t highDword = 0;
  bool fits = false;  // every lane's bytes inside its half's window
};

// The bytes of the lanes of register r, from the group's first pixel.
void laneBytes(const RowSample* s, int32_t r, int32_t* at) {
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t b = 8 * r + i;
    at[i] = 3 * (s[b / 3].pixel - s[0].pixel) + b % 3;
  }
}

// Two 16-byte windows, each half's from its own lowest byte, reaching
// windowPairs pairs.
RegisterBytes pairedWindows(const RowSample* s, int32_t r, int32_t windowPairs) {
  int32_t at[8];
  laneBytes(s, r, at);
  RegisterBytes bytes;
  bytes.fits = true;
  for (int32_t half = 0; half < 2; ++half) {
    const int32_t* a = at + 4 * half;
    bytes.start[half] = *std::min_element(a, a + 4);
    for (int32_t l = 0; l < 4; ++l) {
      bytes.lane[4 * half + l] = a[l] - bytes.start[half];
      bytes.fits &= bytes.lane[4 * half + l] + 3 + kPairBytes * (windowPairs - 1) < kWindow;
    }
  }
  return bytes;
}

// One 32-byte load from the low half's lowest byte, its dwords moved to the
// high half from the one at or below the high half's lowest byte, reaching
// windowPairs pairs.
RegisterBytes wideWindow(const RowSample* s, int32_t r, int32_t windowPairs) {
  int32_t at[8];
  laneBytes(s, r, at);
  RegisterBytes bytes;
  const int32_t low = *std::min_element(at, at + 4);
  const int32_t high = *std::min_element(at + 4, at + 8);
  bytes.start[0] = low;
  bytes.highDword = std::min(std::max(high - low, 0) / 4, 4);
  bytes.fits = true;
  for (int32_t i = 0; i < 8; ++i) {
    bytes.lane[i] = at[i] - low - (i < 4 ? 0 : 4 * bytes.highDword);
    bytes.fits &= bytes.lane[i] >= 0 &&
                  bytes.lane[i] + 3 + kPairBytes * (windowPairs - 1) < kWindow;
  }
  return bytes;
}

RegisterBytes registerBytes(const RowSample* s, int32_t r, ChannelWindows windows) {
  return windows.wideLoads ? wideWindow(s, r, windows.pairs) : pairedWindows(s, r, windows.pairs);
}

void layOutGroup(uint8_t* out, const RowSample* s, const int16_t* weights, int32_t taps,
                 ChannelWindows windows) {
  const int32_t pairs = (taps + 1) / 2;
  int32_t starts[8] = {};
  for (int32_t r = 0; r < 3; ++r) {
    const RegisterBytes bytes = registerBytes(s, r, windows);
    starts[2 * r] = bytes.start[0];
    starts[2 * r + 1] = bytes.start[1];
    uint8_t* shuffle = out + 32 + 32 * r;
    for (int32_t i = 0; i < 8; ++i) {
      const uint8_t first = uint8_t(bytes.lane[i]);
      // 0x80 writes a zero byte, also once 6 is added for the next pair.
      const uint8_t lane[4] = {first, 0x80, uint8_t(first + 3), 0x80};
      std::memcpy(shuffle + 4 * i, lane, 4);
    }
    int32_t dwords[8];
    for (int32_t i = 0; i < 8; ++i) dwords[i] = i % 4 + (i < 4 ? 0 : bytes.highDword);
    std::memcpy(out + 128 + 32 * r, dwords, sizeof dwords);
  }
  std::memcpy(out, starts, sizeof starts);
  uint8_t* pairWords = out + 224;
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t q = 0; q < pairs; ++q)
      for (int32_t i = 0; i < 8; ++i) {
        const int16_t* w = weights + s[(8 * r + i) / 3].weights;
        const int16_t pair[2] = {w[2 * q], 2 * q + 1 < taps ? w[2 * q + 1] : int16_t(0)};
        std::memcpy(pairWords + (r * pairs + q) * 32 + 4 * i, pair, 4);
      }
}

// Whether every load of the group from samples s stays inside bytes
// 0 .. end - 1 of the row.
bool loadsInside(const RowSample* s, int32_t pairs, ChannelWindows windows, int64_t end) {
  const int64_t first = int64_t(s[0].pixel) * 3;
  const int64_t lastPair = kPairBytes * ((pairs - 1) / windows.pairs * windows.pairs);
  for (int32_t r = 0; r < 3; ++r) {
    const RegisterBytes bytes = registerBytes(s, r, windows);
    for (int32_t half = 0; half < (windows.wideLoads ? 1 : 2); ++half) {
      const int64_t start = first + bytes.start[half];
      const int32_t length = windows.wideLoads ? 2 * kWindow : kWindow;
      if (start < 0 || start + lastPair + length > end) return false;
    }
  }
  return true;
}

}  // namespace

std::size_t channelGroupStorage(const PackedKernels& set, int32_t channels, int32_t taps,
                                int32_t step, int32_t count) {
  if (!set.channelRow3Groups || channels != 3 || step > (kLongestStep << 16) ||
      count < kChannelGroupPixels)
    return 0;
  return channelLayoutBytes(taps, count);
}

std::size_t channelLayoutBytes(int32_t taps, int32_t count) {
  const std::size_t groups = std::size_t(count + kChannelGroupPixels - 1) / kChannelGroupPixels;
  // The layouts, each group's entry and each layout's hash, the samples of
  // both ends' groups.
  return groups * (channelGroupBytes(taps) + sizeof(int32_t) + sizeof(uint64_t)) +
         sizeof(int32_t) + 2 * kClampedGroups * kChannelGroupPixels * sizeof(RowSample) + 31;
}

ChannelRowGroups layoutChannelGroups(uint8_t* storage, const RowSample* samples, int32_t count,
                                     int32_t srcWidth, const int16_t* weights, int32_t taps) {
  const int32_t groups = (count + kChannelGroupPixels - 1) / kChannelGroupPixels;
  if (count < kChannelGroupPixels) return {};
  const std::size_t bytes = channelGroupBytes(taps);
  uint8_t* const layout = storage + (32 - reinterpret_cast<std::uintptr_t>(storage) % 32) % 32;
  const int32_t pairs = (taps + 1) / 2;
  // The samples of group g; the last group's missing pixels repeat the
  // row's last sample.
  RowSample padded[kChannelGroupPixels];
  for (int32_t i = 0; i < kChannelGroupPixels; ++i)
    padded[i] = samples[std::min((groups - 1) * kChannelGroupPixels + i, count - 1)];
  auto groupSamples = [&](int32_t g) {
    return g == groups - 1 ? padded : samples + kChannelGroupPixels * g;
  };

  // The fewest loads every group's lanes allow: one 32-byte load for two
  // pairs, two 16-byte windows for two pairs, one 32-byte load a pair.
  auto everyGroupFits = [&](ChannelWindows windows) {
    for (int32_t g = 0; g < groups; ++g)
      for (int32_t r = 0; r < 3; ++r)
        if (!registerBytes(groupSamples(g), r, windows).fits) return false;
    return true;
  };
  ChannelWindows windows;
  const ChannelWindows kForms[] = {{2, true}, {2, false}, {1, true}};
  for (const ChannelWindows form : kForms)
    if (everyGroupFits(form)) {
      windows = form;
      break;
    }
  if (windows.pairs == 0) return {};

  // Groups read straight from the row: all their taps inside it, and every
  // load too. Those before and after them read clamped copies of the row's
  // ends, which must hold their taps and loads.
  const int64_t end = int64_t(srcWidth) * 3;
  auto straight = [&](int32_t g) {
    const RowSample* s = groupSamples(g);
    if (g == groups - 1 && count % kChannelGroupPixels != 0) return false;
    for (int32_t i = 0; i < kChannelGroupPixels; ++i)
      if (s[i].pixel < 0 || int64_t(s[i].pixel) + taps > srcWidth) return false;
    return loadsInside(s, pairs, windows, end);
  };
  ChannelRowGroups row;
  while (row.head < groups && !straight(row.head)) ++row.head;
  while (row.head + row.straight < groups && straight(row.head + row.straight)) ++row.straight;
  row.tail = groups - row.head - row.straight;
  auto* entries = reinterpret_cast<int32_t*>(layout + groups * bytes);
  auto* hashes = reinterpret_cast<uint64_t*>(entries + groups + groups % 2);
  auto* endSamples = reinterpret_cast<RowSample*>(hashes + groups);
  // Each end's samples from the lowest pixel they name, which its copy
  // starts at; false when the copy would not hold them.
  auto copyEnd = [&](int32_t first, int32_t n, RowSample* out, ClampedEnd& end) {
    if (n == 0) return true;
    if (n > kClampedGroups) return false;
    int32_t low = groupSamples(first)[0].pixel, high = low;
    for (int32_t g = first; g < first + n; ++g)
      for (int32_t i = 0; i < kChannelGroupPixels; ++i) {
        low = std::min(low, groupSamples(g)[i].pixel);
        high = std::max(high, groupSamples(g)[i].pixel);
      }
    if ((int64_t(high) + taps - low) * 3 + kClampedSlack > kClampedBytes) return false;
    for (int32_t g = first; g < first + n; ++g)
      for (int32_t i = 0; i < kChannelGroupPixels; ++i) {
        const RowSample s = groupSamples(g)[i];
        out[(g - first) * kChannelGroupPixels + i] = {s.pixel - low, s.weights};
      }
    end = {out, low, high + taps};
    return true;
  };
  if (!copyEnd(0, row.head, endSamples, row.headEnd) ||
      !copyEnd(row.head + row.straight, row.tail,
               endSamples + kClampedGroups * kChannelGroupPixels, row.tailEnd))
    return {};

  // Groups alike share one layout, so that a row whose phases repeat, even
  // with a few drifting, reads a few layouts that stay in cache. Each new
  // layout is made in the next free place and kept there unless one before
  // it is the same.
  int32_t layouts = 0;
  for (int32_t g = 0; g < groups; ++g) {
    uint8_t* next = layout + layouts * bytes;
    layOutGroup(next, groupSamples(g), weights, taps, windows);
    const uint64_t hash = hashOf(next, bytes);
    int32_t same = 0;
    while (same < layouts &&
           (hashes[same] != hash || std::memcmp(layout + same * bytes, next, bytes) != 0))
      ++same;
    if (same == layouts) hashes[layouts++] = hash;
    entries[g] = same;
  }
  row.straightAlike = true;
  for (int32_t g = row.head + 1; g < row.head + row.straight; ++g)
    row.straightAlike &= entries[g] == entries[row.head];
  row.groups.layout = layout;
  row.groups.entries = entries;
  row.groups.groups = groups;
  row.groups.pairs = pairs;
  row.groups.windows = windows;
  return row;
}

ChannelGroups ChannelRowGroups::run(int32_t first, int32_t n, bool alike) const {
  ChannelGroups part = groups;
  part.entries = groups.entries + first;
  part.groups = n;
  part.alike = alike;
  return part;
}

}  // namespace zelmar
