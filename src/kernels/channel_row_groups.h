// SPDX-License-Identifier: MIT
// The layout of ChannelGroups (packed_kernels.h), made at setup from a row's
// samples and phase weights. A group of eight 3-byte pixels is 24 sums:
// three registers of eight 32-bit lanes, byte b of the group in lane b % 8
// of register b / 8. The four lanes of a register half (bytes 4h .. 4h + 3)
// belong to at most two pixels, whose taps a 16-byte window holds; each
// lane's two bytes of a tap pair are picked by the register's byte shuffle,
// so each lane meets its own pixel's weights. A register reads its windows
// in the first of three forms every group of the row allows: one 32-byte
// load whose dwords are moved to both halves, serving two pairs (the second
// pair's shuffle 6 bytes on; enlargements); a 16-byte window for each half,
// serving two pairs (samples at most 2 pixels apart); one such 32-byte load
// a pair (up to 3 apart). A group is laid out as
//   8 words:   the windows' starts, in bytes from the group's first sample's
//              pixel: registers r's halves at 2r and 2r + 1 (or its load at 2r)
//   3 x 32:    the byte shuffles of the registers' pair 0
//   3 x 32:    the dwords each register's 32-byte load moves to its halves
//   3 x pairs x 32: the weight pairs of register r's pair q at (r x pairs + q)
// Groups alike share one layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/packed_kernels.h"

namespace zelmar {

struct RowPass;

constexpr int32_t kChannelGroupPixels = 8;

// The row's ends: groups whose taps leave the row, or whose loads would,
// read a copy of its end with every tap clamped to it, on the stack: at
// most kClampedGroups of them, from kClampedBytes with kClampedSlack bytes
// past their taps for the loads.
constexpr int32_t kClampedGroups = 8;
constexpr int32_t kClampedBytes = 1024;
constexpr int32_t kClampedSlack = 64;

constexpr std::size_t channelGroupBytes(int32_t taps) {
  return 32 + 3 * 32 + 3 * 32 + 3 * 32 * std::size_t((taps + 1) / 2);
}

// The groups at one end of a row: their samples from the first pixel of a
// copy of source pixels low .. end - 1.
struct ClampedEnd {
  const RowSample* samples = nullptr;
  int32_t low = 0, end = 0;
};

// A whole row of 3-byte pixels in groups: head groups from a clamped copy
// of the row's start, straight groups from the row itself, tail groups
// (the last with the row's last pixel repeated) from a clamped copy of its
// end. groups.groups counts them all. None when groups.groups is 0.
struct ChannelRowGroups {
  ChannelGroups groups;
  int32_t head = 0, straight = 0, tail = 0;
  ClampedEnd headEnd, tailEnd;
  bool straightAlike = false;  // the straight groups share one layout
  // The n groups from group first.
  ChannelGroups run(int32_t first, int32_t n, bool alike) const;
};

// The bytes a layout of a row of count pixels takes, 0 when the set has no
// group kernels or the row's step may put the two pixels of a half further
// apart than a window reaches.
std::size_t channelGroupStorage(const PackedKernels& set, int32_t channels, int32_t taps,
                                int32_t step, int32_t count);

// The bytes of the layout of a row of count pixels.
std::size_t channelLayoutBytes(int32_t taps, int32_t count);

// Lays out the groups of the count pixels of a row of srcWidth pixels from
// their samples, in storage of channelLayoutBytes; none when a
// window cannot reach a group's taps or the row's ends take more groups or
// bytes than their copies hold.
ChannelRowGroups layoutChannelGroups(uint8_t* storage, const RowSample* samples, int32_t count,
                                     int32_t srcWidth, const int16_t* weights, int32_t taps);

// The row pass of such rows (RowPass::channelRowGroups), into bytes or wide
// lanes.
void channelGroupRows(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void channelGroupRowsWide(const RowPass& pass, uint32_t* dst, const uint32_t* src);

}  // namespace zelmar
