// The members of every PackedKernels set, by instruction set. Each function
// has the signature of its PackedKernels member.
#pragma once

#include "kernels/kernels.h"

namespace zelmar {

// The row weight layouts: the portable one (the packed tables' own, which
// the SSE2 set reads too) and the AVX2 one.
#define ZELMAR_DECLARE_ROW_LAYOUT(suffix)                                                       \
  int32_t rowWeightWords##suffix(int32_t taps);                                                 \
  void layoutRowPhase##suffix(int32_t* out, const int32_t* packedPhase, int32_t taps);

// Pasting suffix onto each name gives every instruction set the same signatures from one list. A
// PackedKernels pointer accepts a function only if its type matches exactly, so a parameter
// changed here must change in that struct and in each set's definitions too. Positions differ in
// width: linearRow takes 32-bit 16.16 values, bilinearRow 64-bit 32.32 ones.
#define ZELMAR_DECLARE_PACKED_SET(suffix)                                                       \
  void cubicRow##suffix(uint32_t* dst, const uint32_t* src, int32_t count,                      \
                        const RowSample* samples, const int32_t* weights, int32_t half);        \
  void tapRow##suffix(uint32_t* dst, const uint32_t* src, int32_t count,                        \
                      const RowSample* samples, const int32_t* weights, int32_t taps);          \
  void cubicColumn##suffix(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,           \
                           const uint32_t* row2, const uint32_t* row3, int32_t count,           \
                           const int32_t* weights);                                             \
  void cubicColumns##suffix(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,   \
                            const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,    \
                            const uint32_t* row3, int32_t count);                                \
  void tapColumn##suffix(uint32_t* dst, const uint32_t* const* window, int32_t taps,            \
                         int32_t count, const int32_t* weights);                                \
  void halfRow3##suffix(uint32_t* dst, const uint32_t* src, int32_t count);                     \
  void halfRow5##suffix(uint32_t* dst, const uint32_t* src, int32_t count);                     \
  void halfColumn3##suffix(uint32_t* dst, const uint32_t* const* window, int32_t count);        \
  void halfColumn5##suffix(uint32_t* dst, const uint32_t* const* window, int32_t count);        \
  void linearRow##suffix(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,   \
                         int32_t step);                                                         \
  void linearColumn##suffix(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,        \
                            int32_t count, int32_t weight);                                     \
  void bilinearRow##suffix(uint32_t* dst, const uint32_t* row, const uint32_t* lower,           \
                           int32_t count, int64_t position, int64_t step, int32_t fy);

// Declared outside the x86 guard because the portable set is plain C++ that any build can run;
// naming an Sse2 or Avx2 function needs the same guard.
ZELMAR_DECLARE_PACKED_SET(Portable)
ZELMAR_DECLARE_ROW_LAYOUT(Portable)
#if defined(ZELMAR_HAVE_X86)
ZELMAR_DECLARE_PACKED_SET(Sse2)
ZELMAR_DECLARE_PACKED_SET(Avx2)
ZELMAR_DECLARE_ROW_LAYOUT(Avx2)
void layoutRowGroupsAvx2(int32_t* out, const RowSample* samples, int32_t groups,
                         const int32_t* weights);
// The bool result must be tested: on false nothing has been written, and the caller still has to
// run tapRow for these pixels. A 3:2 row starting at 0 steps by 0x18000, so its phases run 0, 128,
// 0, 128 and period is 2.
bool tapRowPeriodicAvx2(uint32_t* dst, const uint32_t* src, int32_t count,
                        const RowSample* samples, const int32_t* weights, int32_t taps,
                        int32_t period);
// Takes whole groups, not pixels: a row 21 wide has 21 / 8 = 2 groups (128 weight words), and its
// last 5 pixels need the per-phase weights. Groups count from destination pixel 0, so a call may
// start only at a multiple of 8; starting at pixel 8 means passing samples + 8 with groupWeights +
// 64. Every sum is rounded, so edge pixels that must truncate cannot go through here.
void cubicRowGroupsAvx2(uint32_t* dst, const uint32_t* src, int32_t groups,
                        const RowSample* samples, const int32_t* groupWeights);
#endif

#undef ZELMAR_DECLARE_PACKED_SET
#undef ZELMAR_DECLARE_ROW_LAYOUT

}  // namespace zelmar
