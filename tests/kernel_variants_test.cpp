// SPDX-License-Identifier: MIT
// Every packed kernel set against the portable set, byte for byte: counts 1
// to 300, every phase, realistic and adversarial weights, random pixels. All
// rows end exactly at a page boundary followed by an inaccessible page, so a
// variant that reads or writes past what the portable form touches faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/row_geometry.h"
#include "engine/weight_tables.h"
#include "kernels/kernels.h"
#include "kernels/row_plan.h"
#include "support/guarded_pixels.h"
#include "support/kernel_calls.h"
#include "support/weight_formulas.h"

namespace zelmar {
namespace {

using test_support::packWord;

// The source and destination buffers below are sized from this count, such as kMaxCount + 16
// destination pixels. Raising it widens the loops and the buffers together, but the factors in the
// source sizes must still cover the largest step used with them.
constexpr int32_t kMaxCount = 300;

// Random leaves the four bytes as drawn and NoFourthByte clears bits 24 to 31. The other two kinds
// build each byte anew, to drive the weighted sums towards their limits.
enum class PixelKind { Random, NoFourthByte, Extremes, Bright };
const PixelKind kPixelKinds[] = {PixelKind::Random, PixelKind::NoFourthByte, PixelKind::Extremes,
                                 PixelKind::Bright};

// One draw is made per pixel whatever the kind, and Bright draws more on top. The contents
// therefore depend on the order of calls on the shared generator: adding a case to a test changes
// the pixels of the cases after it, though a run still repeats exactly from its fixed seed.
void fillPixels(uint32_t* p, size_t n, PixelKind kind, std::mt19937& rng) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = uint32_t(rng());
    if (kind == PixelKind::NoFourthByte) v &= 0x00FFFFFFu;
    if (kind == PixelKind::Extremes) {
      // Each byte 0 or 255: the inputs that push weighted sums furthest.
      uint32_t e = 0;
      // The low four bits of the draw select the bytes. With low bits 0101, bytes 0 and 2 are set
      // and v becomes 0x00FF00FF.
      for (int c = 0; c < 4; ++c)
        if (v >> c & 1) e |= 0xFFu << (8 * c);
      v = e;
    }
    if (kind == PixelKind::Bright) {
      // Mostly 255: with many same-sign taps the sums leave the 16-bit range.
      uint32_t b = 0;
      // rng() & 7 is non-zero in seven of eight draws, which gives 255; otherwise a second draw
      // gives the byte its value.
      for (int c = 0; c < 4; ++c) b |= ((rng() & 7) ? 0xFFu : uint32_t(rng() & 0xFF)) << (8 * c);
      v = b;
    }
    p[i] = v;
  }
}

// The packed half of the a = -0.75 cubic table, by its closed form.
std::vector<int32_t> realisticCubicHalf() {
  // Copies the packed words into a vector, so that this table has the same type as the adversarial
  // ones. The tests address it as 4 words for each of 256 phases.
  const CubicTable table = test_support::cubicTableFromFormula();
  return {std::begin(table.packed), std::end(table.packed)};
}

// Random 16-bit weights over the whole signed range, in the packed layout.
// Big negative and positive lobes drive sums past both clamps.
std::vector<int32_t> adversarialPacked(int32_t taps, std::mt19937& rng) {
  // A table holds taps words for each of 256 phases, and the loop below writes them two at a time,
  // so taps must be even.
  std::vector<int32_t> table(size_t(256) * taps);
  std::uniform_int_distribution<int32_t> any(-32768, 32767);
  std::uniform_int_distribution<int32_t> pick(0, 3);
  for (size_t i = 0; i < table.size(); i += 2) {
    int32_t w[2];
    for (int32_t& v : w) {
      // A quarter of the weights are the lowest 16-bit value, a quarter the highest, and the other
      // half are uniform over the range. A uniform draw alone would seldom hit the two ends.
      switch (pick(rng)) {
        case 0: v = -32768; break;
        case 1: v = 32767; break;
        default: v = any(rng); break;
      }
    }
    // One word carries two neighbouring weights, and the layout holds that word twice in a row. A
    // 4-tap phase is thus words A, A, B, B, with taps 0 and 1 in A and taps 2 and 3 in B.
    table[i] = table[i + 1] = packWord(w[0], w[1]);
  }
  return table;
}

// A widened table from the engine's builder, packed as the kernels use it.
std::vector<int32_t> realisticTapTable(TapKernel kind, int32_t src, int32_t act, int32_t taps) {
  // The fill must come before the normalising step, which works in place on the same words. The
  // tap count passed in has to be the one the engine gives for this kind and this pair of sizes,
  // as tapTables and the planned-row test take it.
  std::vector<int32_t> table(size_t(256) * taps);
  fillTapTable(table.data(), kind, src, act, taps);
  normaliseTapTable(table.data(), taps, FilterForm::Packed);
  return table;
}

// A packed table laid out for a set's row filters, as setup lays it out.
class LaidOutWeights {
 public:
  // Storage is sized by the set itself, because a set may want its row weights in another
  // arrangement than the packed table's. The view points into words_, so the object must outlive
  // its use, and a copy's view would still point at the original's words.
  LaidOutWeights(const PackedKernels& set, const std::vector<int32_t>& packedTable, int32_t taps)
      : words_(size_t(rowWeightTableWords(set, taps))) {
    layoutRowWeights(words_.data(), packedTable.data(), taps, set);
    // The second field is the distance between phases in this set's layout. Callers must plan
    // their samples with it, not with the tap count of the packed table.
    view_ = {words_.data(), set.rowWeightWords(taps)};
  }
  const RowWeights& view() const { return view_; }

 private:
  std::vector<int32_t> words_;
  RowWeights view_;
};

// The words hold 256 phases of taps words each, so phase p starts at p * taps. The name only goes
// into failure messages.
struct NamedTable {
  std::string name;
  std::vector<int32_t> words;
  int32_t taps;
};

// Returns three groups: random weights at many tap counts, constant weights that saturate, and
// tables built by the engine for real shrinks. The adversarial group draws from rng, so the
// generator's state after this call depends on the tap counts listed.
std::vector<NamedTable> tapTables(std::mt19937& rng) {
  std::vector<NamedTable> tables;
  for (int32_t taps : {2, 4, 6, 8, 10, 12, 14, 16, 24, 34, 64, 66})
    tables.push_back({"adversarial", adversarialPacked(taps, rng), taps});
  // Enough taps of one sign over bright pixels to pass the signed 16-bit
  // range after the shift, which only the first saturating pack catches.
  for (int32_t weight : {32767, -32768}) {
    // With every weight 32767 and every byte 255, the sum is 128 * 32767 * 255 = 1069514880. That
    // still fits in 32 bits, but divided by 16384, the sum of a normal phase's weights, it is
    // 65278, about twice the signed 16-bit maximum.
    const int32_t taps = 128;
    tables.push_back({"saturating " + std::to_string(weight),
                      std::vector<int32_t>(size_t(256) * taps, packWord(weight, weight)),
                      taps});
  }
  struct Shrink {
    TapKernel kind;
    int32_t src, act;
  };
  // The ratios are an exact 2:1, 3:2, just over 3:1, and 4.5:1 for the tent, so that both the
  // whole ratios and the uneven ones give tables of different lengths.
  const Shrink shrinks[] = {{TapKernel::CubicHorizontal, 1280, 640},
                            {TapKernel::CubicHorizontal, 720, 480},
                            {TapKernel::CubicVertical, 1000, 333},
                            {TapKernel::Tent, 1280, 640},
                            {TapKernel::Tent, 1000, 333},
                            {TapKernel::Tent, 720, 160}};
  for (const Shrink& s : shrinks) {
    // The two kinds reach over different widths of source, so each has its own count. A table
    // built with the other kind's count would not match the number of taps the kernel is told to
    // read.
    const int32_t taps = s.kind == TapKernel::Tent ? tentTapCount(s.src, s.act)
                                                   : cubicTapCount(s.src, s.act);
    tables.push_back({"realistic " + std::to_string(s.src) + "->" + std::to_string(s.act),
                      realisticTapTable(s.kind, s.src, s.act, taps), taps});
  }
  return tables;
}

// Reports the first differing pixel only, so one fault gives one line.
// Pixels are bytes (uint32_t) or wide 16-bit lanes (uint64_t).
template <typename Pixel>
bool samePixels(const Pixel* got, const std::vector<Pixel>& want, const std::string& what) {
  // The length comes from want alone, so got must point at no fewer pixels than that. Callers
  // whose want is longer than the row have to cut it first.
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      // ADD_FAILURE records the failure without leaving the function. The false return is what
      // lets the calling test stop, which it has to do itself.
      ADD_FAILURE() << what << ": pixel " << i << " is 0x" << std::hex << got[i]
                    << ", portable gives 0x" << want[i];
      return false;
    }
  }
  return true;
}
bool sameBytes(const uint32_t* got, const std::vector<uint32_t>& want, const std::string& what) {
  return samePixels(got, want, what);
}
// A wide pixel is printed as one 64-bit number, four lanes of 16 bits with lane 0 in the lowest
// digits.
bool sameWide(const uint64_t* got, const std::vector<uint64_t>& want, const std::string& what) {
  return samePixels(got, want, what);
}

// Relies on the portable set being first in the list, which OfferEverySetTheCpuRuns checks. Where
// the portable set is the only one, the result is empty and the loops over it have nothing to
// compare.
std::vector<const PackedKernels*> variants() {
  std::vector<const PackedKernels*> sets = availablePackedKernels();
  sets.erase(sets.begin());  // the portable set is the reference
  return sets;
}

// The sets on offer: portable first, each once, the fastest last; on a CPU
// and system that run AVX2, the AVX2 set is there and is the one chosen.
TEST(PackedKernelSets, OfferEverySetTheCpuRuns) {
  const std::vector<const PackedKernels*> sets = availablePackedKernels();
  ASSERT_FALSE(sets.empty());
  // The sets are compared by address: the list must hold the very object that
  // portablePackedKernels returns, since the other tests call that object as their reference.
  EXPECT_EQ(sets.front(), &portablePackedKernels());
  EXPECT_EQ(sets.back(), &bestPackedKernels());
  std::vector<std::string> names;
  for (const PackedKernels* set : sets) names.push_back(set->name);
  // adjacent_find sees only equal neighbours, so the names must be sorted first for a repeated
  // name to be found anywhere in the list.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "a set listed twice";
#if defined(ZELMAR_HAVE_X86) && !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
  // Fills in the CPU data that the __builtin_cpu_supports calls below read.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    // The AVX-VNNI set where the compiler could build it and the CPU has it.
    const std::string best = bestPackedKernels().name;
    if (__builtin_cpu_supports("avxvnni"))
      EXPECT_TRUE(best == "avx2" || best == "avx2vnni") << best;
    else
      EXPECT_EQ(best, "avx2");
  }
#if defined(__x86_64__)
  // SSE2 belongs to the x86-64 baseline, so this holds whatever the CPU and stands outside the
  // AVX2 check.
  EXPECT_NE(std::find(names.begin(), names.end(), "sse2"), names.end());
#endif
#endif
}

// Row kernels: pixel k at position + k * step. Source rows are laid so that
// the last tap of the last pixel is the last accessible pixel.
struct RowCase {
  // Position and step are fixed point with 16 fraction bits: the whole source pixel is position >>
  // 16, and the phase is the top 8 bits of the fraction. A step of 0x18000 moves one and a half
  // source pixels per output pixel.
  int32_t count;
  int32_t position;
  int32_t step;
};

// minWhole is the smallest whole position that keeps the first tap inside the source. The 4-tap
// rows start one pixel before the whole position and pass 1; the N-tap rows pass taps / 2 - 1.
std::vector<RowCase> rowCases(int32_t minWhole, std::mt19937& rng) {
  std::vector<RowCase> cases;
  std::uniform_int_distribution<int32_t> fraction(0, 0xFFFF);
  // The steps cover enlarging (0x5555 is about a third), the plain copy pace, shrinking up to
  // about 2.64 source pixels, and 0, where the row stays on one source position.
  const int32_t steps[] = {0x10000, 0x8000, 0x5555, 0x1234, 0xFFFF, 0x100, 0x18000, 0x20000, 0x2A3C7, 0};
  int32_t s = 0;
  // The step cycles with the count: count 1 takes 0x10000, count 9 takes 0x2A3C7, count 10 takes
  // 0, and count 11 starts over. The table of steps has ten entries, and the remainder must follow
  // if one is added.
  for (int32_t count = 1; count <= kMaxCount; ++count, ++s)
    cases.push_back({count, (minWhole << 16) + fraction(rng), steps[s % 10]});
  // Every phase, at the block boundaries of the 4- and 8-pixel forms, with
  // the phase held and advancing.
  for (int32_t phase = 0; phase < 256; ++phase)
    for (int32_t count : {1, 4, 5, 8, 9, 13, 16, 23})
      cases.push_back({count, (minWhole << 16) + (phase << 8) + (phase & 0xFF), 0x10000});
  // Pixel k sits at phase k, so one row uses each of the 256 phases once while the whole position
  // stays at minWhole.
  cases.push_back({256, minWhole << 16, 0x100});
  // The low byte of the position grows too and carries into the phase. Pixel 127 is at fraction
  // 0x7FFF, phase 127, and pixel 128 at 0x8100, phase 129. At pixel 255 the row crosses to the
  // next whole source pixel.
  cases.push_back({kMaxCount, (minWhole << 16) + 0x80, 0x101});
  return cases;
}

// Highest whole position that a case reaches.
int32_t lastWhole(const RowCase& c) { return (c.position + (c.count - 1) * c.step) >> 16; }

// The portable kernel reads the packed table directly while the other set reads its own layout of
// the same weights. The samples are therefore planned twice for each case, with the same positions
// but a different distance between phases.
TEST(CubicRowSets, MatchPortable) {
  std::mt19937 rng(1);
  // The factor 3 covers the longest row: count 299 at step 0x2A3C7 ends near source pixel 788 and
  // needs about 791 pixels, below the 916 allotted.
  GuardedPixels srcBuf(size_t(kMaxCount) * 3 + 16), dstBuf(kMaxCount + 16);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  const std::vector<RowCase> cases = rowCases(1, rng);
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      const LaidOutWeights laidOut(*set, table.words, 4);  // as setup lays it out
      const RowWeights& weights = laidOut.view();
      for (PixelKind kind : kPixelKinds) {
        for (const RowCase& c : cases) {
          // For a last whole position of 10 the taps are pixels 9 to 12, so 13 pixels are needed
          // and pixel 12 is the last one before the guard page.
          const int32_t needed = lastWhole(c) + 3;  // taps n-1 .. n+2
          const uint32_t* src = srcBuf.tail(needed);
          fillPixels(srcBuf.tail(needed), needed, kind, rng);
          // The packed combination rounds; the edge pixels use it truncating.
          const int32_t half = (&c - cases.data()) % 2 ? 0 : 8192;
          std::vector<uint32_t> want(c.count);
          std::vector<RowSample> samples(c.count);
          // The -1 places the first tap one pixel before the whole position, and 4 is the words
          // per phase of the packed table that the portable kernel is given.
          planRowSamples(samples.data(), c.count, c.position, c.step, -1, 4);
          portablePackedKernels().cubicRow(want.data(), src, c.count, samples.data(),
                                           table.words.data(), half);
          // This overwrites the samples, so the portable row must be finished by now. A sample
          // planned with one distance between phases would pick the wrong weights from a table
          // with another.
          planRowSamples(samples.data(), c.count, c.position, c.step, -1, weights.wordsPerPhase);
          dstBuf.reset();
          set->cubicRow(dstBuf.tail(c.count), src, c.count, samples.data(), weights.words,
                        half);
          const std::string what = std::string(set->name) + " cubicRow " + table.name +
                                   " half " + std::to_string(half) + " count " +
                                   std::to_string(c.count) + " position " +
                                   std::to_string(c.position) + " step " + std::to_string(c.step);
          // Leaving the test at the first mismatch keeps a broken kernel from reporting again for
          // each later count and table.
          if (!sameBytes(dstBuf.tail(c.count), want, what)) return;
          // The guard page only catches writes past the end. This catches writes in front of the
          // row, which land in accessible memory.
          ASSERT_TRUE(dstBuf.intactBelow(c.count)) << what;
        }
      }
    }
  }
}

// The grouped 4-tap row, for the sets that have one: whole groups of eight
// pixels, weights laid out per pixel from the set's phases, against the
// portable rounding row.
TEST(CubicRowGroupSets, MatchPortable) {
  std::mt19937 rng(11);
  GuardedPixels srcBuf(size_t(kMaxCount) * 3 + 16), dstBuf(kMaxCount + 16);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  const std::vector<RowCase> cases = rowCases(1, rng);
  for (const PackedKernels* set : variants()) {
    // The grouped form is an optional member and is null in the sets without it, so it must be
    // tested before it is called.
    if (!set->cubicRowGroups) continue;
    for (const NamedTable& table : tables) {
      const LaidOutWeights laidOut(*set, table.words, 4);  // as setup lays it out
      const RowWeights& weights = laidOut.view();
      for (PixelKind kind : kPixelKinds) {
        for (const RowCase& c : cases) {
          const int32_t groups = c.count / 8;
          if (groups == 0) continue;
          // Only whole groups are run: a case of 13 pixels gives one group and compares 8. Both
          // the reference and the grouped row are planned for this shortened count.
          const int32_t count = 8 * groups;
          const int32_t needed = lastWhole(c) + 3;
          const uint32_t* src = srcBuf.tail(needed);
          fillPixels(srcBuf.tail(needed), needed, kind, rng);
          std::vector<uint32_t> want(count);
          std::vector<RowSample> samples(count);
          planRowSamples(samples.data(), count, c.position, c.step, -1, 4);
          // The grouped form takes no rounding argument, so the reference is always run with 8192,
          // the rounding half, and never with the truncating 0.
          portablePackedKernels().cubicRow(want.data(), src, count, samples.data(),
                                           table.words.data(), 8192);
          planRowSamples(samples.data(), count, c.position, c.step, -1, weights.wordsPerPhase);
          std::vector<int32_t> grouped(std::size_t(groups) * kRowGroupWords);
          // Copies each pixel's weights out of the set's table in output order, kRowGroupWords
          // words per group. It reads the samples, so they must already have been planned with the
          // set's own distance between phases.
          set->layoutRowGroups(grouped.data(), samples.data(), groups, weights.words);
          dstBuf.reset();
          set->cubicRowGroups(dstBuf.tail(count), src, groups, samples.data(), grouped.data());
          const std::string what = std::string(set->name) + " cubicRowGroups " + table.name +
                                   " count " + std::to_string(count) + " position " +
                                   std::to_string(c.position) + " step " + std::to_string(c.step);
          if (!sameBytes(dstBuf.tail(count), want, what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(count)) << what;
        }
      }
    }
  }
}

// Whole rows through the entry point, as a frame runs them: the ranges a
// driver makes and the plan setup makes for each set (the group layout, the
// packed edge ranges and the doubled middle included), at every width a
// frame can have, against the same row with the portable set.
TEST(CubicRowSets, PlannedRowsMatchPortable) {
  std::mt19937 rng(14);
  const CubicTable table = test_support::cubicTableFromFormula();
  const KernelChoice portable{&portablePackedKernels(), {}};
  GuardedPixels srcBuf(size_t(2) * kMaxCount + 16), dstBuf(kMaxCount + 16);
  std::vector<uint32_t> want(kMaxCount);
  for (int32_t width = 1; width <= kMaxCount; ++width) {
    // For width 100 the source widths are 3, 36, 50, 53, 100, 133 and 200. Half the width reaches
    // the exact doubling, and the last two make the fixed cubic shrink. The widest, 2 * width,
    // sets the size of srcBuf.
    for (int32_t srcW :
         {3, width / 3 + 3, width / 2, width / 2 + 3, width, width + width / 3, 2 * width}) {
      // At small widths several of these expressions fall below 3, such as width / 2 at width 1,
      // and those sources are left out.
      if (srcW < 3) continue;
      struct Geometry {
        const char* name;
        int32_t step;
      };
      // The fixed cubic lines up the end pixels when it enlarges; the ring
      // driver's cubic steps by the plain ratio (2x exactly: the doubled row).
      std::vector<Geometry> geometries = {{"fixed cubic", fixedCubicStep(srcW, width)}};
      // The ring geometry is added only where the row does not shrink; the N-tap rows of the next
      // test cover the ring driver's shrinks.
      if (srcW <= width) geometries.push_back({"ring cubic", ringStep(srcW, width)});
      for (const Geometry& g : geometries) {
        const int32_t start = startPhase(g.step);
        // The ranges depend only on the geometry, so the reference and every other set share them.
        // Only the plan differs from set to set.
        const RowRanges ranges = cubicRowRanges(width, srcW, start, g.step);
        const RowGeometry plan{width, start, g.step, -1, 4};
        uint32_t* src = srcBuf.tail(size_t(srcW));
        fillPixels(src, size_t(srcW), PixelKind::Random, rng);
        OwnedRowPlan reference;
        // A plan is tied to the set it was built for, since it follows that set's weight layout.
        // The reference therefore gets its own and the loop below builds a new one for each set.
        ASSERT_TRUE(reference.build(KernelFamily::Cubic, portablePackedKernels(), table.packed, plan));
        cubicRow(want.data(), src, ranges, start, g.step, table, srcW, portable, reference.view());
        for (const PackedKernels* set : variants()) {
          OwnedRowPlan planned;
          ASSERT_TRUE(planned.build(KernelFamily::Cubic, *set, table.packed, plan));
          dstBuf.reset();
          cubicRow(dstBuf.tail(size_t(width)), src, ranges, start, g.step, table, srcW,
                   KernelChoice{set, {}}, planned.view());
          const std::string what = std::string(set->name) + " cubicRow " + g.name + " " +
                                   std::to_string(srcW) + "->" + std::to_string(width);
          // want is kMaxCount pixels long and is reused for every width, so only its first width
          // pixels belong to this row. The braces copy that range into a vector of the right
          // length.
          if (!sameBytes(dstBuf.tail(size_t(width)), {want.begin(), want.begin() + width}, what))
            return;
          ASSERT_TRUE(dstBuf.intactBelow(size_t(width))) << what;
        }
      }
    }
  }
}

// The same for the N-tap rows of every shrink a frame makes: the ring
// driver's ranges, the plan setup makes (the periodic form where the phases
// repeat) and the half-size middle of an exact 2:1 shrink, with and without it.
TEST(TapRowSets, PlannedRowsMatchPortable) {
  std::mt19937 rng(15);
  const KernelChoice portable{&portablePackedKernels(), {}};
  GuardedPixels dstBuf(kMaxCount + 16);
  std::vector<uint32_t> want(kMaxCount);
  for (int32_t width = 16; width <= kMaxCount; ++width) {
    // One pixel more than three times the width, to hold the largest source below, 3 * width + 1.
    GuardedPixels srcBuf(size_t(3) * width + 1);
    // These give an exact 2:1, about 3:2, an exact 3:1 and a ratio just above it. At odd widths 3
    // * width / 2 rounds down, so width 17 takes a source of 25.
    for (int32_t srcW : {2 * width, 3 * width / 2, 3 * width, 3 * width + 1}) {
      if (srcW <= width) continue;
      for (TapKernel kind : {TapKernel::CubicHorizontal, TapKernel::Tent}) {
        const bool tent = kind == TapKernel::Tent;
        const int32_t taps =
            kind == TapKernel::Tent ? tentTapCount(srcW, width) : cubicTapCount(srcW, width);
        const std::vector<int32_t> table = realisticTapTable(kind, srcW, width, taps);
        const int32_t step = ringStep(srcW, width);
        const RowRanges ranges = tapRowRanges(width, taps, step);
        // The first tap lies taps / 2 - 1 pixels before the whole position: 8 taps reach from -3
        // to +4. The row starts at position 0, so its first pixels reach outside the source, and
        // the ranges and srcW passed to tapRow cover those edges.
        const RowGeometry plan{width, 0, step, 1 - taps / 2, taps};
        uint32_t* src = srcBuf.tail(size_t(srcW));
        fillPixels(src, size_t(srcW), PixelKind::Random, rng);
        // The engine geometry's exact 2:1 kernels: the 1, 2, 1 tent and the
        // -1, 5, 8, 5, -1 cubic.
        const HalfSize exactHalf = step != 0x20000 ? HalfSize::None
                                   : tent          ? HalfSize::Tent3
                                                   : HalfSize::Cubic5;
        // The reference is computed inside this loop, with the same choice, so a half-size middle
        // is compared with a half-size middle and the general taps with the general taps. For
        // steps other than 2 both rounds use the general taps.
        for (HalfSize half : {exactHalf, HalfSize::None}) {
          OwnedRowPlan reference;
          ASSERT_TRUE(reference.build(KernelFamily::Tap, portablePackedKernels(), table.data(), plan));
          tapRow(want.data(), src, table.data(), taps, ranges, srcW, 0, step, half, portable,
                 reference.view());
          for (const PackedKernels* set : variants()) {
            OwnedRowPlan planned;
            ASSERT_TRUE(planned.build(KernelFamily::Tap, *set, table.data(), plan));
            dstBuf.reset();
            tapRow(dstBuf.tail(size_t(width)), src, table.data(), taps, ranges, srcW, 0, step,
                   half, KernelChoice{set, {}}, planned.view());
            const std::string what = std::string(set->name) + " tapRow " +
                                     (tent ? "tent " : "cubic ") +
                                     std::to_string(srcW) + "->" + std::to_string(width) +
                                     (half == HalfSize::None ? "" : " half-size");
            if (!sameBytes(dstBuf.tail(size_t(width)), {want.begin(), want.begin() + width}, what))
              return;
            ASSERT_TRUE(dstBuf.intactBelow(size_t(width))) << what;
          }
        }
      }
    }
  }
}

TEST(TapRowSets, MatchPortable) {
  std::mt19937 rng(2);
  const std::vector<NamedTable> tables = tapTables(rng);
  GuardedPixels dstBuf(kMaxCount + 16);
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      // The number of taps before the whole position. With 8 taps this is 3, and starting the rows
      // at whole position 3 puts the first tap of the first pixel on source pixel 0.
      const int32_t back = table.taps / 2 - 1;
      const LaidOutWeights laidOut(*set, table.words, table.taps);  // as setup lays it out
      const RowWeights& weights = laidOut.view();
      GuardedPixels srcBuf(size_t(kMaxCount) * 3 + table.taps + 16);
      std::vector<RowCase> cases = rowCases(back, rng);
      for (PixelKind kind : kPixelKinds) {
        for (const RowCase& c : cases) {
          // With 8 taps and a last whole position of 20, the last tap is pixel 24, so 25 pixels
          // are needed and the row ends at the guard page.
          const int32_t needed = lastWhole(c) + table.taps / 2 + 1;
          const uint32_t* src = srcBuf.tail(needed);
          fillPixels(srcBuf.tail(needed), needed, kind, rng);
          std::vector<uint32_t> want(c.count);
          std::vector<RowSample> samples(c.count);
          planRowSamples(samples.data(), c.count, c.position, c.step, -back, table.taps);
          portablePackedKernels().tapRow(want.data(), src, c.count, samples.data(),
                                         table.words.data(), table.taps);
          // Same positions and first tap as above, but the weights are now found by the set's own
          // distance between phases rather than by the tap count.
          planRowSamples(samples.data(), c.count, c.position, c.step, -back,
                         weights.wordsPerPhase);
          dstBuf.reset();
          set->tapRow(dstBuf.tail(c.count), src, c.count, samples.data(), weights.words,
                      table.taps);
          const std::string what = std::string(set->name) + " tapRow " + table.name + " taps " +
                                   std::to_string(table.taps) + " count " +
                                   std::to_string(c.count) + " position " +
                                   std::to_string(c.position) + " step " + std::to_string(c.step);
          if (!sameBytes(dstBuf.tail(c.count), want, what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(c.count)) << what;
        }
      }
    }
  }
}

// A window of rows, each in its own guarded buffer, each holding exactly
// count pixels before the guard page.
class GuardedWindow {
 public:
  // The window owns its buffers through plain pointers and deletes them in the destructor, so it
  // must not be copied: two windows would delete the same buffers.
  explicit GuardedWindow(int32_t rows) {
    for (int32_t r = 0; r < rows; ++r) buffers_.emplace_back(new GuardedPixels(kMaxCount));
  }
  ~GuardedWindow() {
    for (GuardedPixels* b : buffers_) delete b;
  }
  // Returns the rows in window order, one pointer per buffer, with count at most kMaxCount. The
  // pointers stay valid while the window lives, but the next fill overwrites the pixels behind
  // them, so both kernels must run before it.
  std::vector<const uint32_t*> fill(int32_t count, PixelKind kind, std::mt19937& rng) {
    std::vector<const uint32_t*> rows;
    for (GuardedPixels* b : buffers_) {
      fillPixels(b->tail(count), count, kind, rng);
      rows.push_back(b->tail(count));
    }
    return rows;
  }

 private:
  std::vector<GuardedPixels*> buffers_;
};

// Rows whose phases repeat every one or two pixels (whole and half-odd
// steps), for the sets with a periodic form: the same bytes as the portable
// row where the form runs, nothing written where it declines.
TEST(TapRowPeriodicSets, MatchPortable) {
  std::mt19937 rng(12);
  const std::vector<NamedTable> tables = tapTables(rng);
  GuardedPixels dstBuf(kMaxCount + 16);
  // The period is the number of output pixels after which the fraction returns to its start. A
  // step of 0x20000 leaves the fraction alone, period 1; 0x18000 adds a half each time, so it is
  // back after two pixels.
  const struct {
    int32_t step, period;
  } steps[] = {{0x10000, 1}, {0x20000, 1}, {0x30000, 1}, {0x40000, 1},
               {0x18000, 2}, {0x28000, 2}, {0x38000, 2}, {0x8000, 2}};
  for (const PackedKernels* set : variants()) {
    if (!set->tapRowPeriodic) continue;
    for (const NamedTable& table : tables) {
      const int32_t back = table.taps / 2 - 1;
      const LaidOutWeights laidOut(*set, table.words, table.taps);  // as setup lays it out
      const RowWeights& weights = laidOut.view();
      GuardedPixels srcBuf(size_t(kMaxCount) * 4 + table.taps + 16);
      for (PixelKind kind : kPixelKinds) {
        for (const auto& st : steps) {
          // Counts 1 to 24 are taken one by one, around the point where the form starts to run,
          // and then every 37th: 61, 98 and so on up to 283.
          for (int32_t count = 1; count <= kMaxCount; count += count < 24 ? 1 : 37) {
            // A random fraction on the smallest whole position that keeps the first tap on source
            // pixel 0.
            const int32_t position = (back << 16) + int32_t(rng() & 0xFFFF);
            const int32_t needed = ((position + (count - 1) * st.step) >> 16) + table.taps / 2 + 1;
            const uint32_t* src = srcBuf.tail(needed);
            fillPixels(srcBuf.tail(needed), needed, kind, rng);
            std::vector<uint32_t> want(count);
            std::vector<RowSample> samples(count);
            planRowSamples(samples.data(), count, position, st.step, -back, table.taps);
            portablePackedKernels().tapRow(want.data(), src, count, samples.data(),
                                           table.words.data(), table.taps);
            planRowSamples(samples.data(), count, position, st.step, -back, weights.wordsPerPhase);
            dstBuf.reset();
            // The return value tells whether the set handled the row. On false the caller has to
            // run the ordinary tapRow, so a declined call must leave the destination as it was.
            const bool ran = set->tapRowPeriodic(dstBuf.tail(count), src, count, samples.data(),
                                                 weights.words, table.taps, st.period);
            const std::string what = std::string(set->name) + " tapRowPeriodic " + table.name +
                                     " taps " + std::to_string(table.taps) + " count " +
                                     std::to_string(count) + " step " + std::to_string(st.step);
            const bool hasForm = table.taps == 8 || table.taps == 12 || table.taps == 16;
            // Pins down exactly when the form runs: 8, 12 or 16 taps and at least 8 pixels. A set
            // that gains another length has to be matched by a change to hasForm, or this fails.
            ASSERT_EQ(ran, hasForm && count >= 8) << what;
            if (ran && !sameBytes(dstBuf.tail(count), want, what)) return;
            // After a declined call the limit is 0, so the whole buffer has to be untouched, not
            // just the part in front of the row.
            ASSERT_TRUE(dstBuf.intactBelow(ran ? count : 0)) << what;
          }
        }
      }
    }
  }
}

// Column kernels: every count, with the phase moving through all 256.
TEST(CubicColumnSets, MatchPortable) {
  std::mt19937 rng(3);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  GuardedWindow window(4);
  GuardedPixels dstBuf(kMaxCount + 16);
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      for (PixelKind kind : kPixelKinds) {
        for (int32_t count = 1; count <= kMaxCount; ++count) {
          // Two phases per count. 37 is odd, so the second one also passes through all 256 values
          // as the count runs from 1 to 256, in another order; count 10 gives phases 10 and 125.
          for (int32_t phase : {count % 256, (count * 37 + 11) % 256}) {
            const std::vector<const uint32_t*> rows = window.fill(count, kind, rng);
            // Column kernels get the packed table's own words for one phase, 4 words on, in both
            // calls. The per-set layout of LaidOutWeights is for the row filters only.
            const int32_t* weights = table.words.data() + 4 * phase;
            std::vector<uint32_t> want(count);
            portablePackedKernels().cubicColumn(want.data(), rows[0], rows[1], rows[2], rows[3],
                                                count, weights);
            dstBuf.reset();
            set->cubicColumn(dstBuf.tail(count), rows[0], rows[1], rows[2], rows[3], count,
                             weights);
            const std::string what = std::string(set->name) + " cubicColumn " + table.name +
                                     " count " + std::to_string(count) + " phase " +
                                     std::to_string(phase);
            if (!sameBytes(dstBuf.tail(count), want, what)) return;
            ASSERT_TRUE(dstBuf.intactBelow(count)) << what;
          }
        }
      }
    }
  }
}

// Several destination rows from one window: each row equals the portable
// single-row combination at its own phase, whatever the number of rows.
TEST(CubicColumnsSets, MatchPortable) {
  std::mt19937 rng(13);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  GuardedWindow window(4);
  std::vector<std::unique_ptr<GuardedPixels>> outputs;
  // Each output row has a buffer of its own, so that a write past the end of any one of them
  // faults instead of landing in the next row.
  for (int32_t i = 0; i < kMaxColumnRows; ++i)
    outputs.emplace_back(new GuardedPixels(kMaxCount + 16));
  // The portable set is included here, unlike in the other comparisons, because its several-row
  // form is itself checked against its single-row form.
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const NamedTable& table : tables) {
      for (PixelKind kind : kPixelKinds) {
        for (int32_t count = 1; count <= kMaxCount; count += count < 40 ? 1 : 13) {
          // The row count follows the pixel count and runs from 1 to kMaxColumnRows, so full
          // batches and partial ones both occur.
          const int32_t rows = 1 + count % kMaxColumnRows;
          const std::vector<const uint32_t*> in = window.fill(count, kind, rng);
          uint32_t* dst[kMaxColumnRows];
          const int32_t* weights[kMaxColumnRows];
          for (int32_t i = 0; i < rows; ++i) {
            outputs[i]->reset();
            dst[i] = outputs[i]->tail(count);
            // The phases are drawn independently, so a kernel may not assume that they rise from
            // row to row or differ.
            weights[i] = table.words.data() + 4 * int32_t(rng() % 256);
          }
          set->cubicColumns(dst, weights, rows, in[0], in[1], in[2], in[3], count);
          for (int32_t i = 0; i < rows; ++i) {
            std::vector<uint32_t> want(count);
            portablePackedKernels().cubicColumn(want.data(), in[0], in[1], in[2], in[3], count,
                                                weights[i]);
            const std::string what = std::string(set->name) + " cubicColumns " + table.name +
                                     " count " + std::to_string(count) + " row " +
                                     std::to_string(i) + " of " + std::to_string(rows);
            if (!sameBytes(dst[i], want, what)) return;
            ASSERT_TRUE(outputs[i]->intactBelow(count)) << what;
          }
        }
      }
    }
  }
}

TEST(TapColumnSets, MatchPortable) {
  std::mt19937 rng(4);
  const std::vector<NamedTable> tables = tapTables(rng);
  GuardedPixels dstBuf(kMaxCount + 16);
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      // One guarded source row per tap, so the window has to be rebuilt for each table.
      GuardedWindow window(table.taps);
      for (PixelKind kind : kPixelKinds) {
        for (int32_t count = 1; count <= kMaxCount; ++count) {
          // 53 is odd, so counts 1 to 256 visit each phase once; count 10 gives 537 % 256 = 25.
          const int32_t phase = (count * 53 + 7) % 256;
          const std::vector<const uint32_t*> rows = window.fill(count, kind, rng);
          // A phase is taps words long here, not 4, so the offset scales with the table's own tap
          // count.
          const int32_t* weights = table.words.data() + phase * table.taps;
          std::vector<uint32_t> want(count);
          portablePackedKernels().tapColumn(want.data(), rows.data(), table.taps, count, weights);
          dstBuf.reset();
          set->tapColumn(dstBuf.tail(count), rows.data(), table.taps, count, weights);
          const std::string what = std::string(set->name) + " tapColumn " + table.name +
                                   " taps " + std::to_string(table.taps) + " count " +
                                   std::to_string(count) + " phase " + std::to_string(phase);
          if (!sameBytes(dstBuf.tail(count), want, what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(count)) << what;
        }
      }
    }
  }
}

TEST(HalfRowSets, MatchPortable) {
  std::mt19937 rng(5);
  GuardedPixels srcBuf(size_t(kMaxCount) * 2 + 16), dstBuf(kMaxCount + 16);
  struct Kernel {
    const char* name;
    // A pointer to a data member that is itself a function pointer. Calling through it on two sets
    // runs the same kernel slot in each.
    void (*PackedKernels::*member)(uint32_t*, const uint32_t*, int32_t);
    int32_t reach;  // last sample index of output i is 2i + reach
  };
  const Kernel kernels[] = {{"halfRow3", &PackedKernels::halfRow3, 2},
                            {"halfRow5", &PackedKernels::halfRow5, 6},
                            {"halfRow4", &PackedKernels::halfRow4, 3},
                            {"halfRow8", &PackedKernels::halfRow8, 7}};
  for (const PackedKernels* set : variants()) {
    for (const Kernel& kernel : kernels) {
      for (PixelKind kind : kPixelKinds) {
        for (int32_t count = 1; count <= kMaxCount; ++count) {
          // For halfRow8 and 5 outputs, the last output starts at sample 8 and reaches sample 15,
          // so 16 pixels are needed and the last one touches the guard page.
          const int32_t needed = 2 * (count - 1) + kernel.reach + 1;
          const uint32_t* src = srcBuf.tail(needed);
          fillPixels(srcBuf.tail(needed), needed, kind, rng);
          std::vector<uint32_t> want(count);
          (portablePackedKernels().*kernel.member)(want.data(), src, count);
          dstBuf.reset();
          (set->*kernel.member)(dstBuf.tail(count), src, count);
          const std::string what =
              std::string(set->name) + " " + kernel.name + " count " + std::to_string(count);
          if (!sameBytes(dstBuf.tail(count), want, what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(count)) << what;
        }
      }
    }
  }
}

TEST(HalfColumnSets, MatchPortable) {
  std::mt19937 rng(6);
  GuardedPixels dstBuf(kMaxCount + 16);
  struct Kernel {
    const char* name;
    void (*PackedKernels::*member)(uint32_t*, const uint32_t* const*, int32_t);
    // The number of row pointers handed to the kernel, which is not always the number in its name:
    // halfColumn3 gets 4 and halfColumn5 gets 8.
    int32_t rows;
  };
  const Kernel kernels[] = {{"halfColumn3", &PackedKernels::halfColumn3, 4},
                            {"halfColumn5", &PackedKernels::halfColumn5, 8},
                            {"halfColumn4", &PackedKernels::halfColumn4, 4},
                            {"halfColumn8", &PackedKernels::halfColumn8, 8}};
  for (const PackedKernels* set : variants()) {
    for (const Kernel& kernel : kernels) {
      GuardedWindow window(kernel.rows);
      for (PixelKind kind : kPixelKinds) {
        for (int32_t count = 1; count <= kMaxCount; ++count) {
          const std::vector<const uint32_t*> rows = window.fill(count, kind, rng);
          std::vector<uint32_t> want(count);
          (portablePackedKernels().*kernel.member)(want.data(), rows.data(), count);
          dstBuf.reset();
          (set->*kernel.member)(dstBuf.tail(count), rows.data(), count);
          const std::string what =
              std::string(set->name) + " " + kernel.name + " count " + std::to_string(count);
          if (!sameBytes(dstBuf.tail(count), want, what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(count)) << what;
        }
      }
    }
  }
}

// The wide 4-tap row, per phase and (where a set has it) in groups of eight,
// against the portable per-phase row; the destination ends at the guard page.
TEST(CubicRowWideSets, MatchPortable) {
  std::mt19937 rng(21);
  // A wide pixel is 64 bits, two of the 32-bit units GuardedPixels counts in, hence the doubled
  // destination.
  GuardedPixels srcBuf(size_t(kMaxCount) * 3 + 16), dstBuf(2 * size_t(kMaxCount) + 16);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  const std::vector<RowCase> cases = rowCases(1, rng);
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      const LaidOutWeights laidOut(*set, table.words, 4);
      const RowWeights& weights = laidOut.view();
      for (PixelKind kind : kPixelKinds) {
        for (const RowCase& c : cases) {
          const int32_t needed = lastWhole(c) + 3;
          const uint32_t* src = srcBuf.tail(needed);
          fillPixels(srcBuf.tail(needed), needed, kind, rng);
          std::vector<uint64_t> want(c.count);
          std::vector<RowSample> samples(c.count);
          planRowSamples(samples.data(), c.count, c.position, c.step, -1, 4);
          portablePackedKernels().cubicRowWide(want.data(), src, c.count, samples.data(),
                                               table.words.data());
          planRowSamples(samples.data(), c.count, c.position, c.step, -1, weights.wordsPerPhase);
          const std::string what = std::string(set->name) + " " + table.name + " count " +
                                   std::to_string(c.count) + " position " +
                                   std::to_string(c.position) + " step " + std::to_string(c.step);
          dstBuf.reset();
          // The tail is asked for in 32-bit units, two per wide pixel. Since it ends at a page
          // boundary, an even number of units also leaves the pointer aligned for uint64_t.
          auto* dst = reinterpret_cast<uint64_t*>(dstBuf.tail(2 * size_t(c.count)));
          set->cubicRowWide(dst, src, c.count, samples.data(), weights.words);
          if (!sameWide(dst, want, "cubicRowWide " + what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(2 * size_t(c.count))) << what;

          const int32_t groups = c.count / 8;
          // This ends the case only after the per-phase form has been checked, so sets without the
          // grouped form and rows shorter than 8 pixels still get that comparison.
          if (!set->cubicRowGroupsWide || groups == 0) continue;
          std::vector<int32_t> grouped(std::size_t(groups) * kRowGroupWords);
          // The samples still hold the plan made with this set's distance between phases, so they
          // can be used again here without planning.
          set->layoutRowGroups(grouped.data(), samples.data(), groups, weights.words);
          dstBuf.reset();
          // 8 pixels per group at two 32-bit units each.
          dst = reinterpret_cast<uint64_t*>(dstBuf.tail(16 * size_t(groups)));
          set->cubicRowGroupsWide(dst, src, groups, samples.data(), grouped.data());
          // Drops the pixels after the last whole group, from 13 to 8 for a count of 13. The rest
          // stay valid, since a pixel's value does not depend on the length of its row.
          want.resize(8 * size_t(groups));
          if (!sameWide(dst, want, "cubicRowGroupsWide " + what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(16 * size_t(groups))) << what;
        }
      }
    }
  }
}

// The exact-2x wide row: pairs of pixels from the taps around each source
// pixel, at two phases, every pair count, the source and destination each
// ending at a guard page.
TEST(CubicRowDoubledWideSets, MatchPortable) {
  std::mt19937 rng(23);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  GuardedPixels srcBuf(size_t(kMaxCount) + 16), dstBuf(4 * size_t(kMaxCount) + 16);
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      for (PixelKind kind : kPixelKinds) {
        for (int32_t pairs = 1; pairs <= kMaxCount; ++pairs) {
          // The two phases of a pair are drawn independently, so nothing ties the second to being
          // half a pixel after the first, as it would be in a real doubling.
          const int32_t* first = table.words.data() + 4 * int32_t(rng() % 256);
          const int32_t* second = table.words.data() + 4 * int32_t(rng() % 256);
          // Taps src[-1] .. src[pairs + 1].
          uint32_t* row = srcBuf.tail(pairs + 3);
          fillPixels(row, pairs + 3, kind, rng);
          std::vector<uint64_t> want(2 * size_t(pairs));
          // row + 1 is source pixel 0, which leaves one readable pixel in front of it for the
          // first tap. For a single pair the row has 4 pixels, src[-1] to src[2], exactly the taps
          // of one position.
          portablePackedKernels().cubicRowDoubledWide(want.data(), row + 1, pairs, first, second);
          dstBuf.reset();
          // Each pair is two wide pixels, so four 32-bit units.
          auto* dst = reinterpret_cast<uint64_t*>(dstBuf.tail(4 * size_t(pairs)));
          set->cubicRowDoubledWide(dst, row + 1, pairs, first, second);
          const std::string what = std::string(set->name) + " cubicRowDoubledWide " + table.name +
                                   " pairs " + std::to_string(pairs);
          if (!sameWide(dst, want, what)) return;
          ASSERT_TRUE(dstBuf.intactBelow(4 * size_t(pairs))) << what;
        }
      }
    }
  }
}

// Wide lanes as the row filters leave them: 12.4 values of a cubic's
// overshoot range (about -48 to 303), and its ends.
void fillWide(uint64_t* p, size_t n, std::mt19937& rng) {
  // With 4 fraction bits the range is -768 to 4848 in lane units.
  std::uniform_int_distribution<int32_t> lane(-48 * 16, 303 * 16);
  for (size_t i = 0; i < n; ++i) {
    uint64_t v = 0;
    for (int c = 0; c < 4; ++c) {
      int32_t x = lane(rng);
      // About one lane in eight is set to an end of the range, which uniform draws would rarely
      // reach.
      if (rng() % 8 == 0) x = rng() % 2 ? -48 * 16 : 303 * 16;
      // The cast to uint16_t keeps a negative lane to its own 16 bits: -768 becomes 0xFD00.
      // Widened directly from a signed type, its sign bits would set all the lanes above it.
      v |= uint64_t(uint16_t(int16_t(x))) << (16 * c);
    }
    p[i] = v;
  }
}

// Several destination rows from wide rows into bytes against the portable
// set, every row count.
TEST(CubicColumnsFromWideSets, MatchPortable) {
  std::mt19937 rng(22);
  const std::vector<NamedTable> tables = {{"realistic", realisticCubicHalf(), 4},
                                          {"adversarial", adversarialPacked(4, rng), 4}};
  std::vector<std::unique_ptr<GuardedPixels>> wideIn, outputs;
  // Four source rows, two 32-bit units per wide pixel, each in its own guarded buffer.
  for (int32_t i = 0; i < 4; ++i) wideIn.emplace_back(new GuardedPixels(2 * kMaxCount + 16));
  for (int32_t i = 0; i < kMaxColumnRows; ++i)
    outputs.emplace_back(new GuardedPixels(2 * kMaxCount + 16));
  for (const PackedKernels* set : variants()) {
    for (const NamedTable& table : tables) {
      // Wide rows have no pixel kinds to loop over, so two rounds with fresh lanes and fresh
      // phases take their place.
      for (int repeat = 0; repeat < 2; ++repeat) {
        for (int32_t count = 1; count <= kMaxCount; count += count < 40 ? 1 : 13) {
          const int32_t rows = 1 + count % kMaxColumnRows;
          const int32_t* weights[kMaxColumnRows];
          for (int32_t i = 0; i < rows; ++i) weights[i] = table.words.data() + 4 * int32_t(rng() % 256);
          const std::string what = std::string(set->name) + " " + table.name + " count " +
                                   std::to_string(count) + " rows " + std::to_string(rows);
          const uint64_t* wide[4];
          for (int32_t r = 0; r < 4; ++r) {
            auto* row = reinterpret_cast<uint64_t*>(wideIn[r]->tail(2 * size_t(count)));
            fillWide(row, count, rng);
            wide[r] = row;
          }
          uint32_t* bytes[kMaxColumnRows];
          std::vector<std::vector<uint32_t>> want(rows, std::vector<uint32_t>(count));
          // These pointers lead into the vectors of want, which must not be resized before the
          // portable call has filled them.
          std::vector<uint32_t*> wantRows;
          for (int32_t i = 0; i < rows; ++i) {
            outputs[i]->reset();
            bytes[i] = outputs[i]->tail(count);
            wantRows.push_back(want[i].data());
          }
          // The reference is the portable several-row form, given the same phases and the same
          // four rows. Unlike the byte columns above, it is not compared with a single-row form.
          portablePackedKernels().cubicColumnsFromWide(wantRows.data(), weights, rows, wide[0],
                                                       wide[1], wide[2], wide[3], count);
          set->cubicColumnsFromWide(bytes, weights, rows, wide[0], wide[1], wide[2], wide[3],
                                    count);
          for (int32_t i = 0; i < rows; ++i) {
            if (!sameBytes(bytes[i], want[i], "cubicColumnsFromWide " + what)) return;
            ASSERT_TRUE(outputs[i]->intactBelow(count)) << what;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelmar
