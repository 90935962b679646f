// SPDX-License-Identifier: MIT
// The PackedKernels sets and the choice of one for the running CPU.
#include "kernels/kernel_sets.h"

#if defined(ZELMAR_HAVE_X86) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace zelmar {

namespace {

// Each set is filled member by member, by name, so that two kernels of the
// same type cannot trade places unnoticed.
const PackedKernels kPortable{
    .name = "portable",
    .rowWeightWords = rowWeightWordsPortable,
    .layoutRowPhase = layoutRowPhasePortable,
    .cubicRow = cubicRowPortable,
    .layoutRowGroups = nullptr,
    .cubicRowGroups = nullptr,
    .cubicRowWide = cubicRowWidePortable,
    .cubicRowGroupsWide = nullptr,
    .tapRow = tapRowPortable,
    .tapRowPeriodic = nullptr,
    .cubicColumn = cubicColumnPortable,
    .cubicColumns = cubicColumnsPortable,
    .cubicRowDoubledWide = cubicRowDoubledWidePortable,
    .cubicColumnsFromWide = cubicColumnsFromWidePortable,
    .tapColumn = tapColumnPortable,
    .halfRow3 = halfRow3Portable,
    .halfRow5 = halfRow5Portable,
    .halfColumn3 = halfColumn3Portable,
    .halfColumn5 = halfColumn5Portable,
    .halfRow4 = halfRow4Portable,
    .halfRow8 = halfRow8Portable,
    .halfColumn4 = halfColumn4Portable,
    .halfColumn8 = halfColumn8Portable,
    .linearRow = linearRowPortable,
    .linearColumn = linearColumnPortable,
    .bilinearRow = bilinearRowPortable,
    .bilinearRowCentred = bilinearRowCentredPortable,
    .channelRow = {channelRow1Portable, channelRow2Portable, channelRow3Portable},
    .channelRowWide = {channelRowWide1Portable, channelRowWide2Portable, channelRowWide3Portable},
    .channelHalfRow4 = {channelHalfRow4x1Portable, channelHalfRow4x2Portable,
                        channelHalfRow4x3Portable},
    .channelHalfRow8 = {channelHalfRow8x1Portable, channelHalfRow8x2Portable,
                        channelHalfRow8x3Portable},
    .channelBilinearCentred = {channelBilinearCentred1Portable, channelBilinearCentred2Portable,
                               channelBilinearCentred3Portable},
    .splitPairs = {splitYuy2Portable, splitUyvyPortable},
    .joinPairs = {joinYuy2Portable, joinUyvyPortable},
    .premultiplyRow = premultiplyRowPortable,
    .unpremultiplyRow = unpremultiplyRowPortable,
    .clearTransparentRow = clearTransparentRowPortable,
    .clampToAlphaRow = clampToAlphaRowPortable,
};
#if defined(ZELMAR_HAVE_X86)
// Lists the portable rowWeightWords and layoutRowPhase, so the SSE2 row filters have to keep
// reading that layout; a new layout means replacing those two entries together with the row
// filters. The grouped and periodic cubic and tap entries are null, and a caller has to test them
// before a call.
const PackedKernels kSse2{
    .name = "sse2",
    .rowWeightWords = rowWeightWordsPortable,
    .layoutRowPhase = layoutRowPhasePortable,
    .cubicRow = cubicRowSse2,
    .layoutRowGroups = nullptr,
    .cubicRowGroups = nullptr,
    .cubicRowWide = cubicRowWideSse2,
    .cubicRowGroupsWide = nullptr,
    .tapRow = tapRowSse2,
    .tapRowPeriodic = nullptr,
    .cubicColumn = cubicColumnSse2,
    .cubicColumns = cubicColumnsSse2,
    .cubicRowDoubledWide = cubicRowDoubledWideSse2,
    .cubicColumnsFromWide = cubicColumnsFromWideSse2,
    .tapColumn = tapColumnSse2,
    .halfRow3 = halfRow3Sse2,
    .halfRow5 = halfRow5Sse2,
    .halfColumn3 = halfColumn3Sse2,
    .halfColumn5 = halfColumn5Sse2,
    .halfRow4 = halfRow4Sse2,
    .halfRow8 = halfRow8Sse2,
    .halfColumn4 = halfColumn4Sse2,
    .halfColumn8 = halfColumn8Sse2,
    .linearRow = linearRowSse2,
    .linearColumn = linearColumnSse2,
    .bilinearRow = bilinearRowSse2,
    .bilinearRowCentred = bilinearRowCentredSse2,
    .channelRow = {channelRow1Sse2, channelRow2Sse2, channelRow3Sse2},
    .channelRowWide = {channelRowWide1Sse2, channelRowWide2Sse2, channelRowWide3Sse2},
    .channelHalfRow4 = {channelHalfRow4x1Sse2, channelHalfRow4x2Sse2, channelHalfRow4x3Sse2},
    .channelHalfRow8 = {channelHalfRow8x1Sse2, channelHalfRow8x2Sse2, channelHalfRow8x3Sse2},
    .channelBilinearCentred = {channelBilinearCentred1Sse2, channelBilinearCentred2Sse2,
                               channelBilinearCentred3Sse2},
    .splitPairs = {splitYuy2Sse2, splitUyvySse2},
    .joinPairs = {joinYuy2Sse2, joinUyvySse2},
    .premultiplyRow = premultiplyRowSse2,
    .unpremultiplyRow = unpremultiplyRowSse2,
    .clearTransparentRow = clearTransparentRowSse2,
    .clampToAlphaRow = clampToAlphaRowSse2,
};
#endif
#if defined(ZELMAR_HAVE_AVX2)
// Has its own row weight layout: weights written by this layoutRowPhase are not for the row
// filters of the portable or SSE2 set. Five entries are SSE2 functions, namely the 3-byte centred
// bilinear copy and the split and join of both pair formats, so the set needs SSE2 in its own
// right.
const PackedKernels kAvx2{
    .name = "avx2",
    .rowWeightWords = rowWeightWordsAvx2,
    .layoutRowPhase = layoutRowPhaseAvx2,
    .cubicRow = cubicRowAvx2,
    .layoutRowGroups = layoutRowGroupsAvx2,
    .cubicRowGroups = cubicRowGroupsAvx2,
    .cubicRowWide = cubicRowWideAvx2,
    .cubicRowGroupsWide = cubicRowGroupsWideAvx2,
    .tapRow = tapRowAvx2,
    .tapRowPeriodic = tapRowPeriodicAvx2,
    .cubicColumn = cubicColumnAvx2,
    .cubicColumns = cubicColumnsAvx2,
    .cubicRowDoubledWide = cubicRowDoubledWideAvx2,
    .cubicColumnsFromWide = cubicColumnsFromWideAvx2,
    .tapColumn = tapColumnAvx2,
    .halfRow3 = halfRow3Avx2,
    .halfRow5 = halfRow5Avx2,
    .halfColumn3 = halfColumn3Avx2,
    .halfColumn5 = halfColumn5Avx2,
    .halfRow4 = halfRow4Avx2,
    .halfRow8 = halfRow8Avx2,
    .halfColumn4 = halfColumn4Avx2,
    .halfColumn8 = halfColumn8Avx2,
    .linearRow = linearRowAvx2,
    .linearColumn = linearColumnAvx2,
    .bilinearRow = bilinearRowAvx2,
    .bilinearRowCentred = bilinearRowCentredAvx2,
    .channelRow = {channelRow1Avx2, channelRow2Avx2, channelRow3Avx2},
    .channelRowWide = {channelRowWide1Avx2, channelRowWide2Avx2, channelRowWide3Avx2},
    .channelRowGroups = {channelRowGroups1Avx2, channelRowGroups2Avx2},
    .channelRowGroupsWide = {channelRowGroupsWide1Avx2, channelRowGroupsWide2Avx2},
    .channelRow3Groups = channelRow3GroupsAvx2,
    .channelRowWide3Groups = channelRowWide3GroupsAvx2,
    .channelHalfRow4 = {channelHalfRow4x1Avx2, channelHalfRow4x2Avx2, channelHalfRow4x3Avx2},
    .channelHalfRow8 = {channelHalfRow8x1Avx2, channelHalfRow8x2Avx2, channelHalfRow8x3Avx2},
    .channelBilinearCentred = {channelBilinearCentred1Avx2, channelBilinearCentred2Avx2,
                               channelBilinearCentred3Sse2},
    .splitPairs = {splitYuy2Sse2, splitUyvySse2},
    .joinPairs = {joinYuy2Sse2, joinUyvySse2},
    .premultiplyRow = premultiplyRowAvx2,
    .unpremultiplyRow = unpremultiplyRowAvx2,
    .clearTransparentRow = clearTransparentRowAvx2,
    .clampToAlphaRow = clampToAlphaRowAvx2,
};
#endif
#if defined(ZELMAR_HAVE_AVXVNNI)
// The AVX2 set but for the kernels whose pair products AVX-VNNI adds
// fused; made from it so that every other entry follows the AVX2 set's.
const PackedKernels kAvxVnni = [] {
  // kAvx2 is defined earlier in the same translation unit, so it is initialised before it is
  // copied here. A kernel replaced in kAvx2 reaches this set too, unless it is one of the five
  // entries overwritten below.
  PackedKernels set = kAvx2;
  set.name = "avx2vnni";
  set.cubicColumnsFromWide = cubicColumnsFromWideAvxVnni;
  // Index 0 is for 1-byte pixels and index 1 for 2-byte ones. The grouped 3-byte kernels are
  // separate members and stay the AVX2 ones.
  set.channelRowGroups[0] = channelRowGroups1AvxVnni;
  set.channelRowGroups[1] = channelRowGroups2AvxVnni;
  set.channelRowGroupsWide[0] = channelRowGroupsWide1AvxVnni;
  set.channelRowGroupsWide[1] = channelRowGroupsWide2AvxVnni;
  return set;
}();
#endif

// Settled at compile time except on 32-bit x86 with GCC or Clang, where CPUID is asked. A 32-bit
// build by another compiler gets false, and so runs the portable set although kSse2 is compiled
// in.
bool cpuHasSse2() {
#if defined(ZELMAR_HAVE_X86) && (defined(__x86_64__) || defined(_M_X64))
  return true;  // part of the x86-64 base
#elif defined(ZELMAR_HAVE_X86) && (defined(__GNUC__) || defined(__clang__))
  unsigned a, b, c, d;
  // __get_cpuid returns 0 without filling d when leaf 1 is not supported, so it has to stand left
  // of the && that guards the read of d.
  return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2);
#else
  return false;
#endif
}

#if defined(ZELMAR_HAVE_AVX2)
// XCR0: bit 1 SSE state, bit 2 the upper halves of the YMM registers.
unsigned long long enabledStateMask() {
  unsigned lo, hi;
  // xgetbv raises an invalid-opcode fault unless the system has set OSXSAVE, so cpuHasAvx2 tests
  // that bit before it calls this. ECX selects the register, 0 for XCR0.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<unsigned long long>(hi) << 32) | lo;
}

// The CPU has AVX2 (and the SSSE3 and FMA its kernels also use, which Intel's
// and AMD's AVX2 processors all have) and the system saves the YMM registers
// on a context switch; without the latter the first 256-bit instruction
// faults.
bool cpuHasAvx2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  // Has to come before enabledStateMask, whose xgetbv depends on OSXSAVE, and before the leaf 7
  // query, which overwrites c.
  if (!(c & bit_SSSE3) || !(c & bit_FMA) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  // Both bits are required: a mask of 0x7 leaves 0x6 and passes, while 0x3 leaves 0x2 and fails.
  if ((enabledStateMask() & 0x6) != 0x6) return false;
  // A query beyond the highest basic leaf can return another leaf's data, in which the AVX2 bit
  // would mean something else.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
}
#endif

#if defined(ZELMAR_HAVE_AVXVNNI)
// AVX-VNNI: leaf 7, subleaf 1, EAX bit 4; its VEX forms need only the YMM
// state that cpuHasAvx2 checks.
bool cpuHasAvxVnni() {
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  unsigned a, b, c, d;
  __cpuid_count(7, 0, a, b, c, d);
  // Subleaf 0 reports the highest subleaf of leaf 7 in EAX. At 0 there is no subleaf 1 to read bit
  // 4 from.
  if (a < 1) return false;
  __cpuid_count(7, 1, a, b, c, d);
  return (a & (1u << 4)) != 0;
}
#endif

}  // namespace

const PackedKernels& portablePackedKernels() { return kPortable; }

// Lists the sets this CPU can run in rising order, portable first. bestPackedKernels takes the
// last entry, so the place where a set is pushed decides its rank. The pointers lead to objects
// with static storage and stay valid after the vector is gone.
std::vector<const PackedKernels*> availablePackedKernels() {
  std::vector<const PackedKernels*> sets{&kPortable};
#if defined(ZELMAR_HAVE_X86)
  if (cpuHasSse2()) sets.push_back(&kSse2);
#endif
#if defined(ZELMAR_HAVE_AVX2)
  // The AVX2 kernels hand their last pixels to the SSE2 ones.
  if (cpuHasSse2() && cpuHasAvx2()) sets.push_back(&kAvx2);
#endif
#if defined(ZELMAR_HAVE_AVXVNNI)
  // cpuHasAvxVnni tests neither AVX2 nor the YMM state, so the calls before it are needed, also
  // because most entries of this set are plain AVX2 or SSE2 kernels.
  if (cpuHasSse2() && cpuHasAvx2() && cpuHasAvxVnni()) sets.push_back(&kAvxVnni);
#endif
  return sets;
}

const PackedKernels& bestPackedKernels() {
  // The CPU is queried once, on the first call; threads arriving meanwhile wait for the result.
  // back() is valid because the portable set is in the list on any CPU. With AVX2 but no AVX-VNNI
  // the list ends in kAvx2, and that is the set returned from then on.
  static const PackedKernels* const best = availablePackedKernels().back();
  return *best;
}

}  // namespace zelmar
