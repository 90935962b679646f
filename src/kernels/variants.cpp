// The PackedKernels sets and the choice of one for the running CPU.
#include "kernels/packed_impl.h"

#if defined(ZELMAR_HAVE_X86) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#endif

namespace zelmar {

namespace {

#define ZELMAR_PACKED_SET(name, suffix, layout, groupLayout, groupRow, periodicRow)            \
  PackedKernels{name,                  rowWeightWords##layout, layoutRowPhase##layout,          \
                cubicRow##suffix,      groupLayout,          groupRow,                          \
                tapRow##suffix,        periodicRow,                                             \
                cubicColumn##suffix,   cubicColumns##suffix, tapColumn##suffix,                 \
                halfRow3##suffix,      halfRow5##suffix,     halfColumn3##suffix,               \
                halfColumn5##suffix,   linearRow##suffix,    linearColumn##suffix,              \
                bilinearRow##suffix}

const PackedKernels kPortable = ZELMAR_PACKED_SET("portable", Portable, Portable, nullptr, nullptr,
                                                   nullptr);
#if defined(ZELMAR_HAVE_X86)
const PackedKernels kSse2 = ZELMAR_PACKED_SET("sse2", Sse2, Portable, nullptr, nullptr, nullptr);
#endif
#if defined(ZELMAR_HAVE_AVX2)
const PackedKernels kAvx2 = ZELMAR_PACKED_SET("avx2", Avx2, Avx2, layoutRowGroupsAvx2,
                                               cubicRowGroupsAvx2, tapRowPeriodicAvx2);
#endif

#undef ZELMAR_PACKED_SET

bool cpuHasSse2() {
#if defined(ZELMAR_HAVE_X86) && (defined(__x86_64__) || defined(_M_X64))
  return true;  // part of the x86-64 base
#elif defined(ZELMAR_HAVE_X86) && (defined(__GNUC__) || defined(__clang__))
  unsigned a, b, c, d;
  // __get_cpuid returns 0 without filling the registers when leaf 1 is unsupported, so the &&
  // keeps d from being read unset.
  return __get_cpuid(1, &a, &b, &c, &d) && (d & bit_SSE2);
#else
  return false;
#endif
}

#if defined(ZELMAR_HAVE_AVX2)
// XCR0: bit 1 SSE state, bit 2 the upper halves of the YMM registers.
unsigned long long enabledStateMask() {
  unsigned lo, hi;
  // ecx = 0 selects XCR0, returned in edx:eax. The instruction faults unless the OSXSAVE bit is
  // set, so cpuHasAvx2 tests that bit before calling here.
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<unsigned long long>(hi) << 32) | lo;
}

// The CPU has AVX2 (and the SSSE3 its kernels also use) and the system saves
// the YMM registers on a context switch; without the latter the first
// 256-bit instruction faults.
bool cpuHasAvx2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  if (!(c & bit_SSSE3) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
  // Both bits must be set: a mask of 0x3 leaves 0x2 and is refused, while 0x7 leaves 0x6 and
  // passes.
  if ((enabledStateMask() & 0x6) != 0x6) return false;
  // Leaf 7 means something only if the CPU reports it; beyond the highest leaf, cpuid can return
  // another leaf's data and the AVX2 bit would be noise.
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  // Overwrites all four registers, so the leaf 1 bits have to be tested before this.
  __cpuid_count(7, 0, a, b, c, d);
  return (b & bit_AVX2) != 0;
}
#endif

}  // namespace

const PackedKernels& portablePackedKernels() { return kPortable; }

// Sets go in from the plainest to the widest, and bestPackedKernels relies on that order. The list
// is never empty, and its pointers refer to namespace-scope constants, so they outlive the vector.
std::vector<const PackedKernels*> availablePackedKernels() {
  std::vector<const PackedKernels*> sets{&kPortable};
#if defined(ZELMAR_HAVE_X86)
  if (cpuHasSse2()) sets.push_back(&kSse2);
#endif
#if defined(ZELMAR_HAVE_AVX2)
  // The AVX2 kernels hand their last pixels to the SSE2 ones.
  if (cpuHasSse2() && cpuHasAvx2()) sets.push_back(&kAvx2);
#endif
  return sets;
}

const PackedKernels& bestPackedKernels() {
  // The CPU is queried on the first call only; later calls reuse the pointer.
  static const PackedKernels* const best = availablePackedKernels().back();
  return *best;
}

// Size in 32-bit words of the table layoutRowWeights fills: 256 phases, so 6 taps in the portable
// layout take 256 * 6 = 1536.
int32_t rowWeightTableWords(const PackedKernels& packed, int32_t taps) {
  return 256 * packed.rowWeightWords(taps);
}

// Converts phase by phase, with out holding at least rowWeightTableWords words for the same set
// and taps. The strides differ: with 6 taps, phase 2 is read from word 12 but written at 2 *
// words. The portable layout copies with memcpy, so the two tables must not overlap.
void layoutRowWeights(int32_t* out, const int32_t* packedTable, int32_t taps,
                      const PackedKernels& packed) {
  const int32_t words = packed.rowWeightWords(taps);
  for (int32_t p = 0; p < 256; ++p) packed.layoutRowPhase(out + p * words, packedTable + p * taps, taps);
}

RowWeights layoutRowWeights(std::vector<int32_t>& storage, const int32_t* packedTable,
                            int32_t taps, const PackedKernels& packed) {
  storage.resize(std::size_t(rowWeightTableWords(packed, taps)));
  layoutRowWeights(storage.data(), packedTable, taps, packed);
  return {storage.data(), packed.rowWeightWords(taps)};
}

void endPackedState() {
  // The packed sets use SSE registers or plain integers only, which leave the
  // floating-point state alone; an MMX set would issue EMMS here.
}

}  // namespace zelmar
