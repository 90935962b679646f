// SPDX-License-Identifier: MIT
// The members of every PackedKernels set, declared by name: the portable
// set's in the kernel family files beside the entry points, the SSE2 and
// AVX2 twins in x86/. Each has the signature of its PackedKernels member.
#pragma once

#include <cstdint>

#include "kernels/packed_kernels.h"

namespace zelmar {

// --- Portable ---------------------------------------------------------------
// The row weight layout of the packed tables themselves, which the SSE2 set
// reads too.
int32_t rowWeightWordsPortable(int32_t taps);
// Belongs with rowWeightWordsPortable: both describe one layout, and a set has to list the two
// from the same family.
void layoutRowPhasePortable(int32_t* out, const int32_t* packedPhase, int32_t taps);
void cubicRowPortable(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                      const int32_t* weights, int32_t half);
// Each uint64_t is one pixel, four signed 16-bit lanes in 12.4 fixed point. At weight 1.0 the byte
// 255 gives 255 * 16384 = 4177920; adding kWideRowHalf and shifting by kWideRowShift leaves 4080,
// which is 255 * 16. Such rows are input for cubicColumnsFromWidePortable, not finished pixels.
void cubicRowWidePortable(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights);
// Counts pairs, not pixels, and takes two weight pointers in place of a sample table, so a count
// meant for cubicRowWidePortable does not fit here.
void cubicRowDoubledWidePortable(uint64_t* dst, const uint32_t* src, int32_t pairs,
                             const int32_t* first, const int32_t* second);
// Column pass over wide rows. The lanes carry 4 fractional bits and the weights 14, hence the
// shift by 18: 4080 * 16384 = 66846720, plus 131072, shifted right by 18 gives 255 again.
void cubicColumnsFromWidePortable(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                            const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                            const uint64_t* row3, int32_t count);
// The filter width is an argument here, where the cubic kernels have theirs fixed; it has to be
// the taps value the weights were laid out for.
void tapRowPortable(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                    const int32_t* weights, int32_t taps);
void cubicColumnPortable(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                         const uint32_t* row2, const uint32_t* row3, int32_t count,
                         const int32_t* weights);
// Makes several output rows from the same four input rows. dst and weights are arrays of pointers
// with one entry for each output row, so both need at least rows entries.
void cubicColumnsPortable(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                          const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                          const uint32_t* row3, int32_t count);
// window holds one row pointer for each tap, so it needs taps entries, each leading to at least
// count pixels.
void tapColumnPortable(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                       const int32_t* weights);
// count is the number of pixels written. Output i uses src[2i] to src[2i + 2], so src points one
// pixel left of the first centre and 2 * count + 1 pixels are read, 9 for a count of 4. Bytes 10,
// 20, 30 give 82 >> 2 = 20.
void halfRow3Portable(uint32_t* dst, const uint32_t* src, int32_t count);
// src starts three pixels left of the first centre; src[2i + 1] and src[2i + 5] have weight 0 and
// are skipped. The reach is 2 * count + 5 pixels, 13 for a count of 4. Bytes 0, 255, 255, 255, 0
// in the five used places give 4594 >> 4 = 287, saturated to 255.
void halfRow5Portable(uint32_t* dst, const uint32_t* src, int32_t count);
// window[1] is the centre row. count is the width of source and result alike, since only the
// height is halved.
void halfColumn3Portable(uint32_t* dst, const uint32_t* const* window, int32_t count);
// The centre row is window[3]. The portable code does not read window[1] and window[5], whose
// weight is 0, but the slots have to exist so that window[6] is the row three below the centre.
void halfColumn5Portable(uint32_t* dst, const uint32_t* const* window, int32_t count);
// Centred between src[2i + 1] and src[2i + 2], so src starts one pixel before the first pair and 2
// * count + 2 pixels are read, 10 for a count of 4. An edge of 0, 0, 255, 255 gives 1024 >> 3 =
// 128.
void halfRow4Portable(uint32_t* dst, const uint32_t* src, int32_t count);
// Has the centre of halfRow4Portable but a longer reach: src has to start two pixels earlier than
// for that kernel, and 2 * count + 6 pixels are read, 14 for a count of 4. The weights add up to
// 512, so a flat area keeps its value, and four 0s followed by four 255s give 65536 >> 9 = 128.
void halfRow8Portable(uint32_t* dst, const uint32_t* src, int32_t count);
// The centre lies between window[1] and window[2]. The rows are only read, so a caller may repeat
// a pointer where the image has no further row.
void halfColumn4Portable(uint32_t* dst, const uint32_t* const* window, int32_t count);
// All eight rows are read, with the centre between window[3] and window[4]. A bright band
// overshoots: 255 in window[2] to window[5] and 0 elsewhere gives 149176 >> 9 = 291, saturated to
// 255.
void halfColumn8Portable(uint32_t* dst, const uint32_t* const* window, int32_t count);
// position and step are 16.16 values. Position 98304 is 1.5: the pair starts at pixel 1, and
// phaseOf gives 98304 >> 8 & 255 = 128 as the weight of pixel 2.
void linearRowPortable(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                       int32_t step);
void linearColumnPortable(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                          int32_t count, int32_t weight);
// position and step are 32.32 values in 64 bits, so a 16.16 position from the linear kernels has
// to be shifted left by 16 before it fits.
void bilinearRowPortable(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                         int64_t position, int64_t step, int32_t fy);
// fy is the 14-bit weight of the lower row. At position 2.5 columnOf gives 2 and weight14Of gives
// 8192; bytes 10 and 20 there blend to 640 + 1280 = 1920, and with fy = 0 the result is (1920 +
// 64) >> 7 = 15.
void bilinearRowCentredPortable(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                                int32_t count, int64_t position, int64_t step, int32_t fy);
// The weights are int16_t here and int32_t for the 32-bit pixel rows, so the two kinds of weight
// table are not interchangeable. A set keeps the three pixel widths in one array, with this kernel
// at index 0.
void channelRow1Portable(uint8_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps,
                         int32_t half);
void channelRow2Portable(uint8_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps,
                         int32_t half);
void channelRow3Portable(uint8_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps,
                         int32_t half);
// Writes 16-bit lanes, so dst needs two bytes for each channel. There is no half argument as in
// channelRow1Portable.
void channelRowWide1Portable(int16_t* dst, const uint8_t* src, int32_t count,
                             const RowSample* samples, const int16_t* weights, int32_t taps);
void channelRowWide2Portable(int16_t* dst, const uint8_t* src, int32_t count,
                             const RowSample* samples, const int16_t* weights, int32_t taps);
void channelRowWide3Portable(int16_t* dst, const uint8_t* src, int32_t count,
                             const RowSample* samples, const int16_t* weights, int32_t taps);
void channelRowGroups1Portable(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps, int32_t half);
void channelRowGroups2Portable(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps, int32_t half);
void channelRowGroupsWide1Portable(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                   int32_t taps);
void channelRowGroupsWide2Portable(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                   int32_t taps);
// Neither samples nor weights are passed, so step and filter are fixed inside the kernel. In the
// set's array the index is the pixel width less one.
void channelHalfRow4x1Portable(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow4x2Portable(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow4x3Portable(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x1Portable(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x2Portable(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x3Portable(uint8_t* dst, const uint8_t* src, int32_t count);
void channelBilinearCentred1Portable(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                     int32_t count, int64_t position, int64_t step, int32_t fy);
void channelBilinearCentred2Portable(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                     int32_t count, int64_t position, int64_t step, int32_t fy);
void channelBilinearCentred3Portable(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                     int32_t count, int64_t position, int64_t step, int32_t fy);
// YUY2 stores two pixels in four bytes as Y U Y V, UYVY as U Y V Y; both pixels share one U and
// one V. The sets keep YUY2 at index 0 and UYVY at index 1. The signatures are equal, so a swap
// would compile and mix luma with chroma.
void splitYuy2Portable(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v);
void splitUyvyPortable(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v);
// The reverse of splitYuy2Portable; joinPairs has to keep the index order of splitPairs.
void joinYuy2Portable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                      uint8_t* pairs);
void joinUyvyPortable(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                      uint8_t* pairs);
// Leaves src as it is, while the three kernels after it take a single pointer and change the row
// in place; a caller that still needs the earlier pixels has to keep a copy.
void premultiplyRowPortable(uint32_t* dst, const uint32_t* src, int32_t count);
void unpremultiplyRowPortable(uint32_t* row, int32_t count);
void clearTransparentRowPortable(uint32_t* row, int32_t count);
void clampToAlphaRowPortable(uint32_t* row, int32_t count);

#if defined(ZELMAR_HAVE_X86)
// --- SSE2 -------------------------------------------------------------------
void cubicRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                  const int32_t* weights, int32_t half);
// Its output goes to cubicColumnsFromWideSse2, so both have to agree on the order of the lanes in
// a uint64_t and on their 4 fractional bits.
void cubicRowWideSse2(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights);
void cubicRowDoubledWideSse2(uint64_t* dst, const uint32_t* src, int32_t pairs,
                             const int32_t* first, const int32_t* second);
void cubicColumnsFromWideSse2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                            const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                            const uint64_t* row3, int32_t count);
void tapRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                const int32_t* weights, int32_t taps);
void cubicColumnSse2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                     const uint32_t* row2, const uint32_t* row3, int32_t count,
                     const int32_t* weights);
void cubicColumnsSse2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                      const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                      const uint32_t* row3, int32_t count);
void tapColumnSse2(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights);
// The eight SSE2 half kernels fill the same members as the portable ones, so a caller places src
// and fills window in the same way for either set.
void halfRow3Sse2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfRow5Sse2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfColumn3Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void halfColumn5Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void halfRow4Sse2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfRow8Sse2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfColumn4Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void halfColumn8Sse2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void linearRowSse2(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                   int32_t step);
void linearColumnSse2(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int32_t count,
                      int32_t weight);
void bilinearRowSse2(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                     int64_t position, int64_t step, int32_t fy);
// Each product has to be truncated before the sum. With a = b = 1 and fx = 1 the row blend is 127
// + 0 = 127, where one shift of the whole sum would give 128.
void bilinearRowCentredSse2(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                            int32_t count, int64_t position, int64_t step, int32_t fy);
void channelRow1Sse2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half);
void channelRow2Sse2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half);
void channelRowWide1Sse2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps);
void channelRowWide2Sse2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps);
void channelBilinearCentred1Sse2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy);
void channelBilinearCentred2Sse2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy);
void channelHalfRow4x1Sse2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow4x2Sse2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow4x3Sse2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x1Sse2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x2Sse2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x3Sse2(uint8_t* dst, const uint8_t* src, int32_t count);
// The AVX2 and AVX-VNNI sets list this function too, so a change here shows in all three x86 sets.
void splitYuy2Sse2(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v);
void splitUyvySse2(const uint8_t* pairs, int32_t count, uint8_t* y, uint8_t* u, uint8_t* v);
void joinYuy2Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                  uint8_t* pairs);
void joinUyvySse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t count,
                  uint8_t* pairs);
void premultiplyRowSse2(uint32_t* dst, const uint32_t* src, int32_t count);
void unpremultiplyRowSse2(uint32_t* row, int32_t count);
void clearTransparentRowSse2(uint32_t* row, int32_t count);
void clampToAlphaRowSse2(uint32_t* row, int32_t count);

// --- SSE2, 3-byte pixels ----------------------------------------------------
void channelRow3Sse2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half);
// Three lanes make a pixel, so 10 pixels fill 30 lanes, or 60 bytes.
void channelRowWide3Sse2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps);
void channelBilinearCentred3Sse2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy);

// --- AVX2 -------------------------------------------------------------------
// The AVX2 row filters read weights in a layout of their own.
int32_t rowWeightWordsAvx2(int32_t taps);
// Writes the layout the AVX2 row filters expect. Handing them portable weights raises no compile
// error, as both layouts are plain int32_t arrays.
void layoutRowPhaseAvx2(int32_t* out, const int32_t* packedPhase, int32_t taps);
void cubicRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                  const int32_t* weights, int32_t half);
// First step of the grouped path: what it writes to out is then passed as groupWeights to the
// grouped cubic kernels. It depends on the samples as well as the weights, so another sample table
// needs a new layout.
void layoutRowGroupsAvx2(int32_t* out, const RowSample* samples, int32_t groups,
                         const int32_t* weights);
// Counts groups, not pixels; pixels that do not fill a group are left to the caller, who can
// finish them with cubicRowAvx2.
void cubicRowGroupsAvx2(uint32_t* dst, const uint32_t* src, int32_t groups,
                        const RowSample* samples, const int32_t* groupWeights);
void cubicRowWideAvx2(uint64_t* dst, const uint32_t* src, int32_t count,
                      const RowSample* samples, const int32_t* weights);
void cubicRowDoubledWideAvx2(uint64_t* dst, const uint32_t* src, int32_t pairs,
                             const int32_t* first, const int32_t* second);
// The AVX-VNNI set replaces this kernel but keeps the AVX2 ones that produce the wide rows, so a
// change of the lane format has to be made in cubicColumnsFromWideAvxVnni as well.
void cubicColumnsFromWideAvx2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                            const uint64_t* row0, const uint64_t* row1, const uint64_t* row2,
                            const uint64_t* row3, int32_t count);
// Takes the same groupWeights as cubicRowGroupsAvx2 but writes wide lanes for the column pass
// instead of finished bytes.
void cubicRowGroupsWideAvx2(uint64_t* dst, const uint32_t* src, int32_t groups,
                            const RowSample* samples, const int32_t* groupWeights);
void tapRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                const int32_t* weights, int32_t taps);
// The one kernel declared here with a bool result. The portable and SSE2 sets hold null in its
// place, so tapRow is the entry a caller can count on in every set.
bool tapRowPeriodicAvx2(uint32_t* dst, const uint32_t* src, int32_t count,
                        const RowSample* samples, const int32_t* weights, int32_t taps,
                        int32_t period);
void cubicColumnAvx2(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                     const uint32_t* row2, const uint32_t* row3, int32_t count,
                     const int32_t* weights);
void cubicColumnsAvx2(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                      const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                      const uint32_t* row3, int32_t count);
void tapColumnAvx2(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                   const int32_t* weights);
void halfRow3Avx2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfRow5Avx2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfColumn3Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void halfColumn5Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void halfRow4Avx2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfRow8Avx2(uint32_t* dst, const uint32_t* src, int32_t count);
void halfColumn4Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void halfColumn8Avx2(uint32_t* dst, const uint32_t* const* window, int32_t count);
void linearRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                   int32_t step);
void linearColumnAvx2(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int32_t count,
                      int32_t weight);
void bilinearRowAvx2(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                     int64_t position, int64_t step, int32_t fy);
void bilinearRowCentredAvx2(uint32_t* dst, const uint32_t* row, const uint32_t* lower,
                            int32_t count, int64_t position, int64_t step, int32_t fy);
void channelRow1Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half);
void channelRow2Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half);
void channelRowWide1Avx2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps);
void channelRowWide2Avx2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps);
// Samples and weights do not appear as arguments of their own, unlike in channelRow1Avx2; the
// groups argument stands in their place, while taps is still passed.
void channelRowGroups1Avx2(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                           int32_t taps, int32_t half);
void channelRowGroups2Avx2(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                           int32_t taps, int32_t half);
void channelRowGroupsWide1Avx2(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps);
void channelRowGroupsWide2Avx2(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                               int32_t taps);
void channelBilinearCentred1Avx2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy);
void channelBilinearCentred2Avx2(uint8_t* dst, const uint8_t* row, const uint8_t* lower,
                                 int32_t count, int64_t position, int64_t step, int32_t fy);
void channelHalfRow4x1Avx2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow4x2Avx2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow4x3Avx2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x1Avx2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x2Avx2(uint8_t* dst, const uint8_t* src, int32_t count);
void channelHalfRow8x3Avx2(uint8_t* dst, const uint8_t* src, int32_t count);
void premultiplyRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count);
void unpremultiplyRowAvx2(uint32_t* row, int32_t count);
void clearTransparentRowAvx2(uint32_t* row, int32_t count);
void clampToAlphaRowAvx2(uint32_t* row, int32_t count);

// --- AVX2, 3-byte pixels ----------------------------------------------------
// The centred bilinear copy of such pixels is the SSE2 twin's in this set.
void channelRow3Avx2(uint8_t* dst, const uint8_t* src, int32_t count, const RowSample* samples,
                     const int16_t* weights, int32_t taps, int32_t half);
void channelRowWide3Avx2(int16_t* dst, const uint8_t* src, int32_t count,
                         const RowSample* samples, const int16_t* weights, int32_t taps);
// Takes ChannelGroups with the sample table and no taps. This signature differs from that of the
// 1- and 2-byte grouped kernels, so it cannot be index 2 of their array and has a member of its
// own.
void channelRow3GroupsAvx2(uint8_t* dst, const uint8_t* src, const RowSample* samples,
                           const ChannelGroups& groups, int32_t half);
// Writes 16-bit lanes and has no half argument. The AVX-VNNI set keeps this kernel and
// channelRow3GroupsAvx2 unchanged.
void channelRowWide3GroupsAvx2(int16_t* dst, const uint8_t* src, const RowSample* samples,
                               const ChannelGroups& groups);
#endif

#if defined(ZELMAR_HAVE_AVXVNNI)
// --- AVX2 with AVX-VNNI -----------------------------------------------------
// The AVX2 set with the multiply-adds whose sums are added up fused
// (vpdpwssd): the wide columns and the grouped 1- and 2-byte rows.
void cubicColumnsFromWideAvxVnni(uint32_t* const* dst, const int32_t* const* weights,
                                 int32_t rows, const uint64_t* row0, const uint64_t* row1,
                                 const uint64_t* row2, const uint64_t* row3, int32_t count);
// vpdpwssd multiplies pairs of signed 16-bit lanes and adds both products to a 32-bit sum in one
// instruction, where AVX2 needs vpmaddwd and then vpaddd. It does not saturate, so the sums come
// out the same.
void channelRowGroups1AvxVnni(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                              int32_t taps, int32_t half);
void channelRowGroups2AvxVnni(uint8_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                              int32_t taps, int32_t half);
// kAvxVnni starts as a copy of kAvx2, so a build that defines ZELMAR_HAVE_AVXVNNI has to define
// ZELMAR_HAVE_AVX2 too.
void channelRowGroupsWide1AvxVnni(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                  int32_t taps);
void channelRowGroupsWide2AvxVnni(int16_t* dst, const uint8_t* src, const ByteRowGroups& groups,
                                  int32_t taps);
#endif

}  // namespace zelmar
