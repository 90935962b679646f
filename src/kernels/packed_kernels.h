// SPDX-License-Identifier: MIT
// The packed arithmetic of every kernel (16-bit lanes, signed 16x16 pairwise
// multiply-add into 32-bit sums, arithmetic shifts, saturating packs), as a
// set of functions per instruction set. Every set gives identical bytes; a
// scaler chooses one at setup.
#pragma once

#include <cstdint>
#include <vector>

namespace zelmar {

// Where one destination pixel of a row filter reads: the source index of its
// first tap and the offset of its phase's weights in the weight table. A
// row's samples depend only on the sizes, so the engine makes them at setup.
struct RowSample {
  int32_t pixel;
  int32_t weights;
};

// Samples of count destination pixels at 16.16 positions position + k * step,
// for a filter whose first tap is firstTap pixels from the position's whole
// part and whose phases lie weightsPerPhase table entries apart.
void planRowSamples(RowSample* out, int32_t count, int32_t position, int32_t step,
                    int32_t firstTap, int32_t weightsPerPhase);

// The weights of a packed row filter, all 256 phases, in the layout of the
// kernel set that reads them: phase p starts at words + p * wordsPerPhase.
struct RowWeights {
  const int32_t* words = nullptr;
  int32_t wordsPerPhase = 0;
};

// The middle range of a row of 1- or 2-byte pixels laid out at setup for
// kernels that cut every tap from 16-byte windows of the row (byte
// shuffles, then multiply-adds of tap pairs): its output bytes in groups of
// eight, each group two lanes of four bytes. Group g's record, at records +
// g * byteGroupWords(taps), holds in words 0..7 the shuffle of tap pair 0:
// byte u's word is [e, 0x80, e + C, 0x80] for its first tap's byte e from
// its lane's base (C the bytes a pixel); in words 8 .. 8 + 4 taps - 1, for
// each tap pair m, the eight bytes' weight pairs; then the byte offsets of
// the two lanes' bases in the row. Tap pair m of byte u is at base + e +
// 2Cm; each window serves pairsPerWindow tap pairs, window w loaded at
// base + 2C x pairsPerWindow x w, and no window reaches past the range's
// last tap (or the row's end, for a row of the ends' copies).
struct ByteRowGroups {
  const int32_t* records = nullptr;
  int32_t groups = 0;          // whole groups laid out, from the range's first byte
  int32_t pairsPerWindow = 0;
  // Not 0 in rows whose groups all have the first one's shuffle and
  // weights (2x, 3:1, ...): group g's bases are then the first's plus g x
  // advance, and the kernels read the first record alone.
  int32_t advance = 0;
  bool shared = false;  // both lanes of every group at one base, one window of every pair
};
constexpr int32_t byteGroupWords(int32_t taps) { return 16 + 4 * taps; }

// Words of one group of eight pixels' weights in a group layout.
constexpr int32_t kRowGroupWords = 64;

// Groups of eight pixels of a row of 3-byte pixels laid out at setup
// (channel_row_groups.h) for kernels that give every 32-bit lane of a
// register a channel sum: each group's 24 bytes are three registers of
// eight sums, each half of a register the sums of 4 bytes, read through a
// byte shuffle from a 16-byte window at the group's source pixel. Group g
// reads layout entries[g] (every group layout 0 when alike).
struct ChannelWindows {
  int32_t pairs = 0;       // pairs read from one window: 1 or 2
  bool wideLoads = false;  // one 32-byte load for both halves of a register
};
struct ChannelGroups {
  const uint8_t* layout = nullptr;  // 32-byte aligned
  const int32_t* entries = nullptr;
  int32_t groups = 0;
  bool alike = false;
  int32_t pairs = 0;  // weight pairs of each sum: (taps + 1) / 2
  ChannelWindows windows;
};

// The largest number of destination rows one cubicColumns (or
// cubicColumnRows) call makes.
constexpr int32_t kMaxColumnRows = 8;

// The packed arithmetic of every kernel, for the ranges that run without
// bounds tests. Positions are 16.16 (32.32 for the bilinear stretch) and
// absolute: pixel k of a call sits at position + k * step, counted from the
// source pointer passed. Weight words are in the packed table layouts.
struct PackedKernels {
  const char* name = nullptr;

  // The row filters read their weights in a layout of the set's own, made
  // from the packed tables at setup: rowWeightWords gives the words of one
  // phase for taps taps, layoutRowPhase lays out one phase of a packed
  // TapTable (a CubicTable::packed phase is the 4-tap case).
  int32_t (*rowWeightWords)(int32_t taps) = nullptr;
  void (*layoutRowPhase)(int32_t* out, const int32_t* packedPhase, int32_t taps) = nullptr;
  // Pixel k: taps src[samples[k].pixel .. + 3] (pixels n - 1 to n + 2),
  // weights: the laid-out 4-tap cubic phase at weights + samples[k].weights.
  // Each sum starts at half: 8192 rounds to nearest (the packed
  // combination), 0 truncates as the edge combination does on bytes 0..2.
  void (*cubicRow)(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                   const int32_t* weights, int32_t half) = nullptr;
  // Null in sets without them: the rounding 4-tap row of cubicRow in whole
  // groups of eight pixels, whose weights are laid out per pixel rather than
  // per phase. layoutRowGroups lays out groups groups of kRowGroupWords words
  // from their pixels' samples and the set's laid-out phases (weights, as
  // cubicRow reads them); cubicRowGroups then reads only samples[k].pixel.
  void (*layoutRowGroups)(int32_t* out, const RowSample* samples, int32_t groups,
                          const int32_t* weights) = nullptr;
  void (*cubicRowGroups)(uint32_t* dst, const uint32_t* src, int32_t groups,
                         const RowSample* samples, const int32_t* groupWeights) = nullptr;
  // Wide rows: the 4-tap cubic row of cubicRow with rounding, written as
  // four signed 16-bit lanes per pixel (lane c of a uint64_t holds channel
  // c) in 12.4 fixed point: (sum + 512) >> 10, saturated to 16 bits. The
  // group form is null where cubicRowGroups is.
  void (*cubicRowWide)(uint64_t* dst, const uint32_t* src, int32_t count,
                       const RowSample* samples, const int32_t* weights) = nullptr;
  void (*cubicRowGroupsWide)(uint64_t* dst, const uint32_t* src, int32_t groups,
                             const RowSample* samples, const int32_t* groupWeights) = nullptr;
  // Pixel k: taps src[samples[k].pixel + j], j < taps (pixels n + 1 - taps/2
  // on), weights: the laid-out phase at weights + samples[k].weights.
  void (*tapRow)(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                 const int32_t* weights, int32_t taps) = nullptr;
  // Null in sets without it: tapRow for samples whose phases repeat every
  // period (1 or 2) pixels, the weights of the first pixels held throughout.
  // False, with nothing written, when the set has no such form for taps or
  // count is below 8.
  bool (*tapRowPeriodic)(uint32_t* dst, const uint32_t* src, int32_t count,
                         const RowSample* samples, const int32_t* weights, int32_t taps,
                         int32_t period) = nullptr;
  // weights: the 4 packed words of one CubicTable phase.
  void (*cubicColumn)(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                      const uint32_t* row2, const uint32_t* row3, int32_t count,
                      const int32_t* weights) = nullptr;
  // Several destination rows from the same four rows: dst[i] with the 4
  // packed words weights[i], for i < rows. The rows are widened once for all.
  void (*cubicColumns)(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                       const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                       const uint32_t* row3, int32_t count) = nullptr;
  // The middle of an exact 2x wide row: pixels 2j and 2j + 1 (j < pairs)
  // from taps src[j - 1 .. j + 2] with the 4 packed words first and second,
  // as cubicRowWide makes them. From wide rows into bytes:
  // (sum + 2^17) >> 18, saturated to 16 bits and then to bytes.
  void (*cubicRowDoubledWide)(uint64_t* dst, const uint32_t* src, int32_t pairs,
                              const int32_t* first, const int32_t* second) = nullptr;
  void (*cubicColumnsFromWide)(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                               const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                               const uint64_t* row3, int32_t count) = nullptr;
  // weights: the taps packed words of one TapTable phase.
  void (*tapColumn)(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                    const int32_t* weights) = nullptr;
  // Exact 2:1 kernels; output i from src[2i..] or pixel i of window rows.
  // 3 and 5: the 1,2,1 tent and the -1,5,8,5,-1 cubic over taps 0..2 and
  // 0..6; 4 and 8: the 1,3,3,1 tent and the -9,-27,67,225,225,67,-27,-9
  // cubic (out of 8 and 512) over taps 0..3 and 0..7.
  void (*halfRow3)(uint32_t* dst, const uint32_t* src, int32_t count) = nullptr;
  void (*halfRow5)(uint32_t* dst, const uint32_t* src, int32_t count) = nullptr;
  void (*halfColumn3)(uint32_t* dst, const uint32_t* const* window, int32_t count) = nullptr;
  void (*halfColumn5)(uint32_t* dst, const uint32_t* const* window, int32_t count) = nullptr;
  void (*halfRow4)(uint32_t* dst, const uint32_t* src, int32_t count) = nullptr;
  void (*halfRow8)(uint32_t* dst, const uint32_t* src, int32_t count) = nullptr;
  void (*halfColumn4)(uint32_t* dst, const uint32_t* const* window, int32_t count) = nullptr;
  void (*halfColumn8)(uint32_t* dst, const uint32_t* const* window, int32_t count) = nullptr;
  // Blend of src[n] and src[n+1], weight F = (pos >> 8) & 255 for the second.
  void (*linearRow)(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                    int32_t step) = nullptr;
  // Blend of upper[x] and lower[x] with weight F (0..255) for lower.
  void (*linearColumn)(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                       int32_t count, int32_t weight) = nullptr;
  // Middle range of the 16-level bilinear stretch: pixel k samples column
  // c = pos >> 32 with fx = top 4 bits of the fraction, from row and lower.
  void (*bilinearRow)(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                      int64_t position, int64_t step, int32_t fy) = nullptr;
  // Middle range of the centred bilinear copy, all four bytes: pixel k
  // blends columns c = pos >> 32 and c + 1 of each row with the 14-bit
  // weight fx = bits 18..31 of pos (the caller adds half a unit to round),
  // h = (a * (16384 - fx) >> 7) + (b * fx >> 7), then the two rows with fy
  // (0..16383), v = (hRow * (16384 - fy) >> 14) + (hLower * fy >> 14), and
  // the byte (v + 64) >> 7.
  void (*bilinearRowCentred)(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                             int32_t count, int64_t position, int64_t step, int32_t fy) = nullptr;
  // Pixels of 1, 2 or 3 bytes (entry channels - 1: grey and YUV planes,
  // two-byte chroma, 3-byte RGB), each byte computed exactly as the same
  // channel of a 4-byte pixel is. channelRow: pixel k sums the taps pixels
  // from src pixel samples[k].pixel on, weighted by the signed 16-bit
  // weights from weights + samples[k].weights, into each byte: (half + sum)
  // >> 14 saturated to a byte (half 8192 rounds; 0 truncates, as the linear
  // rows do with weights of 64 x F). channelRowWide: the same sums into
  // signed 16-bit lanes in 12.4 fixed point, (512 + sum) >> 10 saturated,
  // as cubicRowWide makes them. Neither reads a byte outside the pixels its
  // samples name.
  void (*channelRow[3])(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                        const int16_t* weights, int32_t taps, int32_t half) = {};
  void (*channelRowWide[3])(int16_t* dst, const uint8_t* src, int32_t count,
                            const RowSample* samples, const int16_t* weights,
                            int32_t taps) = {};
  // The same sums of a range laid out as ByteRowGroups (entry channels - 1,
  // 1 or 2 bytes; taps even): groups x 8 output bytes, or 16-bit lanes.
  // Null in sets that take such rows pixel by pixel.
  void (*channelRowGroups[2])(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                              int32_t taps, int32_t half) = {};
  void (*channelRowGroupsWide[2])(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                  int32_t taps) = {};
  // Null in sets without them: channelRow and channelRowWide on 3-byte
  // pixels for the groups.groups x 8 pixels from samples[0] on, from their
  // layout (layoutChannelGroups) rather than the phases' weights.
  void (*channelRow3Groups)(uint8_t* dst, const uint8_t* src, const RowSample* samples,
                            const ChannelGroups& groups, int32_t half) = nullptr;
  void (*channelRowWide3Groups)(int16_t* dst, const uint8_t* src, const RowSample* samples,
                                const ChannelGroups& groups) = nullptr;
  // The exact 2:1 rows of such pixels, as halfRow4 and halfRow8: pixel i
  // from src pixels 2i to 2i + 3 (the 1,3,3,1 tent) or 2i + 7 (the
  // -9,-27,67,225,225,67,-27,-9 cubic).
  void (*channelHalfRow4[3])(uint8_t* dst, const uint8_t* src, int32_t count) = {};
  void (*channelHalfRow8[3])(uint8_t* dst, const uint8_t* src, int32_t count) = {};
  // The middle range of the centred bilinear copy on such pixels, with
  // bilinearRowCentred's arithmetic on each byte.
  void (*channelBilinearCentred[3])(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                    int32_t count, int64_t position, int64_t step,
                                    int32_t fy) = {};
  // Rows of pixel pairs, [0] YUY2 (Y0 U Y1 V), [1] UYVY (U Y0 V Y1): count
  // whole pairs split into 2 x count Y bytes and count U and V bytes each,
  // and joined back.
  void (*splitPairs[2])(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u,
                        uint8_t* v) = {};
  void (*joinPairs[2])(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                       uint8_t* pairs) = {};
  // Alpha, byte 3 of every pixel. Straight alpha before the filters: each
  // colour c of src premultiplied into dst, round(c x a / 255), alpha kept.
  void (*premultiplyRow)(uint32_t* dst, const uint32_t* src, int32_t count) = nullptr;
  // And after them, in place: each colour divided back, min(255,
  // round(c x 255 / a)) with halves rounded up; pixels of alpha 0 made 0.
  void (*unpremultiplyRow)(uint32_t* row, int32_t count) = nullptr;
  // Pixels of alpha 0 made 0, the others kept, in place.
  void (*clearTransparentRow)(uint32_t* row, int32_t count) = nullptr;
  // Premultiplied alpha after the filters, in place: each colour min(c, a).
  void (*clampToAlphaRow)(uint32_t* row, int32_t count) = nullptr;
};

// The reference set: plain C++ that reproduces the lane arithmetic exactly.
const PackedKernels& portablePackedKernels();
// Every set this build has that the running CPU can execute, portable first.
std::vector<const PackedKernels*> availablePackedKernels();
// The fastest available set, detected once.
const PackedKernels& bestPackedKernels();

// Words of a whole row weight table (256 phases) of packed for taps taps,
// and the table laid out from a packed TapTable or CubicTable::packed.
int32_t rowWeightTableWords(const PackedKernels& packed, int32_t taps);
void layoutRowWeights(int32_t* out, const int32_t* packedTable, int32_t taps,
                      const PackedKernels& packed);

}  // namespace zelmar
