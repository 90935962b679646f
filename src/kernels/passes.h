// SPDX-License-Identifier: MIT
// Passes: a kernel family's function with everything it reads, resolved once
// when a scaler is set up. A horizontal pass filters one source row into one
// intermediate row, a vertical pass combines a window of those rows into
// picture rows, and a direct pass makes a picture row straight from one or
// two source rows (the point-sampled and bilinear copies). Running a pass is
// one indirect call; the pass never asks which filter, form or fourth-byte
// rule it serves, because the function and its fields already say.
#pragma once

#include <cstdint>

#include "kernels/channel_row_groups.h"
#include "kernels/kernels.h"

namespace zelmar {

// The source pixels an edge range of a row of 1 or 2-byte pixels reads,
// from pixel from (before 0 or past the last where the taps are), copied
// clamped into a row of pixels pixels for the set's kernels; pixels 0: the
// range taken pixel by pixel, its taps clamped one by one. Such a range may
// take in middle pixels beside it, to fill the kernels' eights.
struct EdgeCopy {
  int32_t from = 0;
  int32_t pixels = 0;
  ByteRowGroups groups;  // the range laid out over the copy, where the set takes it so
};
// The most bytes such a copy holds.
constexpr int32_t kEdgeCopyBytes = 256;

struct RowPass;
// dst: an intermediate row (bytes, or wide lanes in the uint32_t storage of
// a wide row); src: a source row.
using RowFunction = void (*)(const RowPass& pass, uint32_t* dst, const uint32_t* src);

struct RowPass {
  RowFunction run = nullptr;
  const PackedKernels* packed = nullptr;
  RowRanges ranges;
  int32_t start = 0;  // 16.16 position of pixel 0
  int32_t step = 0;
  int32_t srcWidth = 0;
  const CubicTable* cubic = nullptr;  // the fixed 4-tap rows
  const int32_t* table = nullptr;     // the widened rows' TapTable, in the layout of the form
  int32_t taps = 0;
  // The widened rows' exact 2:1 kernel for the middle range, or null.
  void (*halfRow)(uint32_t* dst, const uint32_t* src, int32_t count) = nullptr;
  RowPlan plan;           // the packed forms' samples and laid-out weights
  int32_t edgeHalf = 0;   // rounding term of the fixed cubic's edge pixels: 8192 or 0
  // Bytes the edge ranges and scalar forms compute: 4, or 3 with the fourth
  // byte written 0. In the passes over pixels of 1, 2 or 3 bytes, the
  // pixel's bytes.
  int32_t channels = 3;
  // Those passes' weights: phase p's taps signed 16-bit weights at
  // channelWeights + p x taps, the first weighting the pixel firstTap from
  // the position's whole part.
  const int16_t* channelWeights = nullptr;
  int32_t firstTap = 0;
  // Their exact 2:1 kernel for the middle range, or null.
  void (*channelHalfRow)(uint8_t* dst, const uint8_t* src, int32_t count) = nullptr;
  // The middle range's first groups laid out for the set's channelRowGroups
  // (none where it has none), the rest through channelRow.
  ByteRowGroups byteGroups;
  // The left and right ranges' copies; their samples are offsets into them.
  EdgeCopy edges[2];
  // Their row of 3-byte pixels in groups, for the set's group kernels.
  ChannelRowGroups channelRowGroups;
};

struct ColumnPass;
// Picture rows dst[0 .. rows - 1] (rows <= kMaxColumnRows) at phases[i],
// from the window of taps intermediate rows, oldest first.
using ColumnFunction = void (*)(const ColumnPass& pass, uint32_t* const* dst,
                                const int32_t* phases, int32_t rows, uint32_t* const* window,
                                int32_t width);

struct ColumnPass {
  ColumnFunction run = nullptr;
  const PackedKernels* packed = nullptr;
  const CubicTable* cubic = nullptr;  // the fixed 4-tap columns
  const int32_t* table = nullptr;     // the widened columns' TapTable
  int32_t taps = 0;
  // The widened columns' exact 2:1 kernel, or null.
  void (*halfColumn)(uint32_t* dst, const uint32_t* const* window, int32_t count) = nullptr;
  int32_t channels = 3;  // as RowPass::channels, for the scalar forms
};

struct DirectPass;
// One picture row from source row upper blended with lower by fy: 0..15 in
// the 16-level copy, 0..16383 in the centred one.
using DirectFunction = void (*)(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                                const uint32_t* lower, int32_t fy);

// Where a direct pass samples along its rows, in 32.32: a left range that
// reads column 0 alone, a middle range that blends columns c and c + 1, and
// an edge range that reads column c alone (the last column, or past it).
struct DirectColumns {
  int64_t start = 0, step = 0;  // pixel k at start + k * step
  int32_t left = 0, middle = 0, edge = 0;
};

struct DirectPass {
  DirectFunction run = nullptr;
  const PackedKernels* packed = nullptr;
  DirectColumns columns;
  int32_t channels = 3;  // as RowPass::channels, for the scalar bilinear forms
  int32_t sourceWidth = 0;  // the point-sampled copy's edge range reads its last column
};

// What a row pass over pixels of 1, 2 or 3 bytes computes: every filter as
// taps weights per phase (see RowPass::channelWeights), each sum started at
// half (8192 rounds, 0 truncates) and shifted by 14.
struct ChannelFilter {
  int32_t channels = 1;
  const int16_t* weights = nullptr;
  int32_t taps = 0;
  int32_t firstTap = 0;
  int32_t half = 0;
  HalfSize halfSize = HalfSize::None;  // the exact 2:1 kernel the weights make, if any
  ByteRowGroups groups;                // the middle range laid out, if the set takes it so
  EdgeCopy edges[2];                   // the edge ranges' copies, if they fit one
  ChannelRowGroups pixelGroups;        // 3-byte rows' group layout, if any
};

// The passes over pixels of 1, 2 or 3 bytes: the row pass of every
// separable filter (samples: each destination pixel's, for the middle
// range; wide: into 16-bit lanes, as cubicRowWide), and the centred
// geometry's point-sampled and bilinear copies.
RowPass channelRowPass(const PackedKernels& packed, const ChannelFilter& filter, RowRanges ranges,
                       int32_t start, int32_t step, int32_t srcWidth, const RowSample* samples,
                       bool wide);
DirectPass channelNearestPass(const DirectColumns& columns, int32_t channels,
                              int32_t sourceWidth);
DirectPass channelBilinearPass(const PackedKernels& packed, const DirectColumns& columns,
                               int32_t channels);

// The passes of each family in the form given. The flags of ArithmeticForms
// are read here, once: the edge rounding and the fourth byte become fields
// of the pass, and the form picks the function.
RowPass cubicRowPass(const PackedKernels& packed, const ArithmeticForms& forms,
                     const CubicTable& table, RowRanges ranges, int32_t start, int32_t step,
                     int32_t srcWidth, const RowPlan& plan, bool wide);
RowPass tapRowPass(const PackedKernels& packed, const ArithmeticForms& forms, const int32_t* table,
                   int32_t taps, RowRanges ranges, int32_t start, int32_t step, int32_t srcWidth,
                   HalfSize half, const RowPlan& plan);
RowPass linearRowPass(const PackedKernels& packed, const ArithmeticForms& forms, RowRanges ranges,
                      int32_t start, int32_t step);
ColumnPass cubicColumnPass(const PackedKernels& packed, const ArithmeticForms& forms,
                           const CubicTable& table, bool wide);
ColumnPass tapColumnPass(const PackedKernels& packed, const ArithmeticForms& forms,
                         const int32_t* table, int32_t taps, HalfSize half);
ColumnPass linearColumnPass(const PackedKernels& packed, const ArithmeticForms& forms);
DirectPass nearestPass(const DirectColumns& columns);
DirectPass bilinearPass(const PackedKernels& packed, const ArithmeticForms& forms,
                        const DirectColumns& columns);
// The centred geometry's bilinear copy, one form for every arithmetic
// option: fy is a 14-bit weight.
DirectPass centredBilinearPass(const PackedKernels& packed, const DirectColumns& columns);

// The pass functions, by family.
void cubicRowPacked(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void cubicRowScalar(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void cubicRowWide(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void tapRowPacked(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void tapRowScalar(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void linearRowPacked(const RowPass& pass, uint32_t* dst, const uint32_t* src);
void linearRowScalar(const RowPass& pass, uint32_t* dst, const uint32_t* src);

void cubicColumnsPacked(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                        int32_t rows, uint32_t* const* window, int32_t width);
void cubicColumnsScalar(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                        int32_t rows, uint32_t* const* window, int32_t width);
void cubicColumnsWide(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                      int32_t rows, uint32_t* const* window, int32_t width);
void tapColumnsPacked(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                      int32_t rows, uint32_t* const* window, int32_t width);
void tapColumnsScalar(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                      int32_t rows, uint32_t* const* window, int32_t width);
void halfColumns(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases, int32_t rows,
                 uint32_t* const* window, int32_t width);
void linearColumnsPacked(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                         int32_t rows, uint32_t* const* window, int32_t width);
void linearColumnsScalar(const ColumnPass& pass, uint32_t* const* dst, const int32_t* phases,
                         int32_t rows, uint32_t* const* window, int32_t width);

void nearestRow(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                const uint32_t* lower, int32_t fy);
void bilinearRowPacked(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                       const uint32_t* lower, int32_t fy);
void bilinearRowFloat(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                      const uint32_t* lower, int32_t fy);
void bilinearRowInteger(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                        const uint32_t* lower, int32_t fy);
void bilinearRowCentred(const DirectPass& pass, uint32_t* dst, const uint32_t* upper,
                        const uint32_t* lower, int32_t fy);

}  // namespace zelmar
