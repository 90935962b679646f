// SPDX-License-Identifier: MIT
#include "kernels/row_plan.h"

#include <cstdint>

namespace zelmar {

namespace {

constexpr std::size_t kLine = 64;

// Words to allocate for words weights that start on a cache line.
std::size_t lineAlignedWords(std::size_t words) { return words + kLine / 4 - 1; }

// The enlarging 4-tap rows also get their weights per pixel (32 bytes
// each) for the set's group kernel. The longer shrinking filters keep the
// per-phase table: per pixel, their weights would not stay cached from one
// row to the next.
bool hasGroupWeights(KernelFamily family, const PackedKernels& packed) {
  return family == KernelFamily::Cubic && packed.cubicRowGroups;
}

// Storage for words weights whose start is on a cache line, so that no
// 32-byte load of them is split between two lines; storage receives what to
// free. Null when the allocation fails.
int32_t* allocateLineAligned(OwnedArray<int32_t>& storage, std::size_t words) {
  storage = allocateArray<int32_t>(lineAlignedWords(words));
  if (!storage) return nullptr;
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(storage.get()) % kLine;
  return storage.get() + (kLine - misalignment) % kLine / 4;
}

// 1 or 2 when the phase of every sample is that of the sample that many
// before it, else 0.
int32_t repeatingPeriod(const RowSample* samples, int32_t count) {
  for (int32_t period = 1; period <= 2; ++period) {
    int32_t k = period;
    while (k < count && samples[k].weights == samples[k - period].weights) ++k;
    if (k >= count) return period;
  }
  return 0;
}

}  // namespace

std::size_t OwnedRowPlan::bytesFor(KernelFamily family, const PackedKernels& packed, int32_t taps,
                                   int32_t width) {
  std::size_t bytes =
      lineAlignedWords(std::size_t(rowWeightTableWords(packed, taps))) * sizeof(int32_t) +
      std::size_t(width) * sizeof(RowSample);
  if (hasGroupWeights(family, packed))
    bytes += lineAlignedWords(std::size_t(width / 8) * kRowGroupWords) * sizeof(int32_t);
  return bytes;
}

bool OwnedRowPlan::build(KernelFamily family, const PackedKernels& packed,
                         const int32_t* packedTable, const RowGeometry& g) {
  *this = OwnedRowPlan{};
  int32_t* const table =
      allocateLineAligned(weightStorage_, std::size_t(rowWeightTableWords(packed, g.taps)));
  samples_ = allocateArray<RowSample>(std::size_t(g.width));
  if (!table || !samples_) return false;
  layoutRowWeights(table, packedTable, g.taps, packed);
  const int32_t words = packed.rowWeightWords(g.taps);
  planRowSamples(samples_.get(), g.width, g.start, g.step, g.firstTap, words);

  RowPlan plan;
  plan.samples = samples_.get();
  plan.weights = {table, words};
  if (family == KernelFamily::Tap && packed.tapRowPeriodic)
    plan.period = repeatingPeriod(samples_.get(), g.width);
  if (hasGroupWeights(family, packed)) {
    const int32_t groups = g.width / 8;
    int32_t* const grouped =
        allocateLineAligned(groupStorage_, std::size_t(groups) * kRowGroupWords);
    if (!grouped) return false;
    packed.layoutRowGroups(grouped, samples_.get(), groups, table);
    plan.groupWeights = grouped;
  }
  plan_ = plan;
  return true;
}

}  // namespace zelmar
