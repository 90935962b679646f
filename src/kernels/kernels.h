// Row filters: every kernel that filters one row horizontally or combines
// rows vertically, in its scalar form and its packed form.
//
// The entry points below read the switches (simdEnabled, blitSimdEnabled)
// and choose between the scalar and the packed arithmetic. The packed
// arithmetic itself (16-bit lanes, signed 16x16 pairwise multiply-add into
// 32-bit sums, arithmetic shifts, saturating packs) lives in a PackedKernels
// set: one portable set that any CPU can run, and one set per x86
// instruction set, all giving identical bytes. The caller chooses the set
// once per setup and passes it in; nothing here branches on the CPU.
//
// Kernels validate nothing: the caller's counts keep every read inside the
// rows it passes.
#pragma once

#include <cstdint>
#include <vector>

namespace zelmar {

// Fixed 4-tap cubic weights (14 fractional bits) for 256 phases.
struct CubicTable {
  // Phase f: w0, w1, w2, w3 at [4f .. 4f + 3], for samples n-1, n, n+1, n+2.
  int32_t scalar[1024];
  // Phase f: words 4f and 4f+1 both hold w0 (low 16 bits) and w1 (high 16
  // bits); words 4f+2 and 4f+3 both hold w2 and w3. As 16-bit values in
  // memory order: w0 w1 w0 w1 w2 w3 w2 w3.
  int32_t packed[1024];
};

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

// Everything a packed row filter reads that depends only on the sizes, made
// once at setup: each destination pixel's sample (its weights offsets
// index weights.words) and the laid-out weights.
struct RowPlan {
  const RowSample* samples = nullptr;  // destination pixels 0 onward
  RowWeights weights;
  // 4-tap rows in a set with cubicRowGroups: the weights of destination
  // pixels 8g .. 8g + 7, laid out by layoutRowGroups, at groupWeights +
  // g * kRowGroupWords for every whole group of the row. Null otherwise.
  const int32_t* groupWeights = nullptr;
  // Sets with tapRowPeriodic: 1 or 2 when every pixel's phase is that of
  // the pixel period places before it (rows of exact ratios such as 3:1 and
  // 3:2), else 0.
  int32_t period = 0;
};

// Words of one group of eight pixels' weights in a group layout.
constexpr int32_t kRowGroupWords = 64;

// The packed arithmetic of every kernel, for the ranges that run without
// bounds tests. Positions are 16.16 (32.32 for the bilinear stretch) and
// absolute: pixel k of a call sits at position + k * step, counted from the
// source pointer passed. Weight words are in the packed layouts above.
struct PackedKernels {
  const char* name;

  // The row filters read their weights in a layout of the set's own, made
  // from the packed tables at setup: rowWeightWords gives the words of one
  // phase for taps taps, layoutRowPhase lays out one phase of a packed
  // TapTable (a CubicTable::packed phase is the 4-tap case).
  int32_t (*rowWeightWords)(int32_t taps);
  void (*layoutRowPhase)(int32_t* out, const int32_t* packedPhase, int32_t taps);
  // Pixel k: taps src[samples[k].pixel .. + 3] (pixels n - 1 to n + 2),
  // weights: the laid-out 4-tap cubic phase at weights + samples[k].weights.
  // Each sum starts at half: 8192 rounds to nearest (the packed
  // combination), 0 truncates as the edge combination does on bytes 0..2.
  void (*cubicRow)(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                   const int32_t* weights, int32_t half);
  // Null in sets without them: the rounding 4-tap row of cubicRow in whole
  // groups of eight pixels, whose weights are laid out per pixel rather than
  // per phase. layoutRowGroups lays out groups groups of kRowGroupWords words
  // from their pixels' samples and the set's laid-out phases (weights, as
  // cubicRow reads them); cubicRowGroups then reads only samples[k].pixel.
  void (*layoutRowGroups)(int32_t* out, const RowSample* samples, int32_t groups,
                          const int32_t* weights);
  void (*cubicRowGroups)(uint32_t* dst, const uint32_t* src, int32_t groups,
                         const RowSample* samples, const int32_t* groupWeights);
  // Pixel k: taps src[samples[k].pixel + j], j < taps (pixels n + 1 - taps/2
  // on), weights: the laid-out phase at weights + samples[k].weights.
  void (*tapRow)(uint32_t* dst, const uint32_t* src, int32_t count, const RowSample* samples,
                 const int32_t* weights, int32_t taps);
  // Null in sets without it: tapRow for samples whose phases repeat every
  // period (1 or 2) pixels, the weights of the first pixels held throughout.
  // False, with nothing written, when the set has no such form for taps or
  // count is below 8.
  bool (*tapRowPeriodic)(uint32_t* dst, const uint32_t* src, int32_t count,
                         const RowSample* samples, const int32_t* weights, int32_t taps,
                         int32_t period);
  // weights: the 4 packed words of one CubicTable phase.
  void (*cubicColumn)(uint32_t* dst, const uint32_t* row0, const uint32_t* row1,
                      const uint32_t* row2, const uint32_t* row3, int32_t count,
                      const int32_t* weights);
  // Several destination rows from the same four rows: dst[i] with the 4
  // packed words weights[i], for i < rows. The rows are widened once for all.
  void (*cubicColumns)(uint32_t* const* dst, const int32_t* const* weights, int32_t rows,
                       const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                       const uint32_t* row3, int32_t count);
  // weights: the taps packed words of one TapTable phase.
  void (*tapColumn)(uint32_t* dst, const uint32_t* const* window, int32_t taps, int32_t count,
                    const int32_t* weights);
  // Exact 2:1 kernels; output i from src[2i..] or pixel i of window rows.
  void (*halfRow3)(uint32_t* dst, const uint32_t* src, int32_t count);
  void (*halfRow5)(uint32_t* dst, const uint32_t* src, int32_t count);
  void (*halfColumn3)(uint32_t* dst, const uint32_t* const* window, int32_t count);
  void (*halfColumn5)(uint32_t* dst, const uint32_t* const* window, int32_t count);
  // Blend of src[n] and src[n+1], weight F = (pos >> 8) & 255 for the second.
  void (*linearRow)(uint32_t* dst, const uint32_t* src, int32_t count, int32_t position,
                    int32_t step);
  // Blend of upper[x] and lower[x] with weight F (0..255) for lower.
  void (*linearColumn)(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                       int32_t count, int32_t weight);
  // Middle range of the 16-level bilinear stretch: pixel k samples column
  // c = pos >> 32 with fx = top 4 bits of the fraction, from row and lower.
  void (*bilinearRow)(uint32_t* dst, const uint32_t* row, const uint32_t* lower, int32_t count,
                      int64_t position, int64_t step, int32_t fy);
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
// The same into storage sized here, for callers without a plan made at
// setup; the result views the storage.
RowWeights layoutRowWeights(std::vector<int32_t>& storage, const int32_t* packedTable,
                            int32_t taps, const PackedKernels& packed);

// Returns the registers to floating-point use after packed arithmetic that
// may have used MMX registers; nothing to do for SSE registers.
void endPackedState();

// Fixed 4-tap cubic along a row: left range (taps before pixel 0 read pixel
// 0), middle range (packed when simdEnabled), right range (taps past the last
// pixel read it). Destination pixel k sits at start + k * step. The plan,
// when given, is the one made at setup for packed and these positions
// (firstTap -1); its samples may be null, and the packed middle range then
// works them out as it goes. With a plan and simdEnabled the edge ranges'
// truncating combination also runs through the packed kernels (the same
// bytes). Without a plan the packed range lays out the weights itself on
// every call, which allocates: frames pass a plan.
void cubicRow(uint32_t* dst, const uint32_t* src, int32_t middleCount, int32_t leftCount,
              int32_t rightCount, int32_t start, int32_t step, const CubicTable* table,
              int32_t srcWidth, const PackedKernels& packed, const RowPlan* plan = nullptr);

// N-tap widened kernel along a row from a TapTable; selector 1 (halfRow5) or
// 2 (halfRow3) hands the middle range to the exact 2:1 kernels when
// simdEnabled is on. The plan as for cubicRow (firstTap 1 - taps/2), laid out
// from this table.
void tapRow(uint32_t* dst, const uint32_t* src, const int32_t* table, int32_t taps,
            int32_t middleCount, int32_t leftCount, int32_t rightCount, int32_t srcWidth,
            int32_t start, int32_t step, int32_t selector, const PackedKernels& packed,
            const RowPlan* plan = nullptr);

// Four rows combined with one CubicTable phase, top row first.
void cubicColumn(uint32_t* dst, const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                 const uint32_t* row3, int32_t count, const CubicTable* table, int32_t phase,
                 const PackedKernels& packed);

// The largest number of destination rows one cubicColumnRows call makes.
constexpr int32_t kMaxColumnRows = 8;

// Destination rows dst[0 .. rows - 1] (rows <= kMaxColumnRows) from the same
// four rows at phases[i]: exactly cubicColumn for each, the rows read once.
void cubicColumnRows(uint32_t* const* dst, const int32_t* phases, int32_t rows,
                     const uint32_t* row0, const uint32_t* row1, const uint32_t* row2,
                     const uint32_t* row3, int32_t count, const CubicTable* table,
                     const PackedKernels& packed);

// taps rows (window, oldest first) combined with one TapTable phase;
// selector 1 or 2 hands the row to halfColumn5 or halfColumn3 when
// simdEnabled is on.
void tapColumn(uint32_t* dst, const uint32_t* const* window, const int32_t* table, int32_t taps,
               int32_t count, int32_t phase, int32_t selector, const PackedKernels& packed);

// Linear interpolation along a row: leftCount copies of src[0], middleCount
// blends starting at position start, rightCount copies of the pixel at
// start + middleCount * step. Packed when blitSimdEnabled.
void linearRow(uint32_t* dst, const uint32_t* src, int32_t middleCount, int32_t leftCount,
               int32_t rightCount, int32_t start, int32_t step, const PackedKernels& packed);

// Blend of two rows with weight F = bits 8..15 of fraction for the lower.
// Packed when blitSimdEnabled.
void linearColumn(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int32_t count,
                  int32_t fraction, const PackedKernels& packed);

}  // namespace zelmar
