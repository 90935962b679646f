// SPDX-License-Identifier: MIT
// Weight tables built by the tests themselves from the kernels' formulas,
// and the packed layout written out by hand, so that a kernel test does not
// take its weights from the code it checks.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"

namespace zelmar::test_support {

// Two 16-bit weights in one word: the even tap low, the odd tap high.
int32_t packWord(int32_t even, int32_t odd);

// Phase f of both halves of a CubicTable set to the weights w0..w3.
void setCubicPhase(CubicTable& table, int32_t f, const int32_t w[4]);

// The a = -0.75 cubic table, both halves, by the closed form of its weights
// (every phase of that kernel already sums to within one of 16384, so no
// correction moves a weight).
CubicTable cubicTableFromFormula();

// One set of weights in every phase.
CubicTable uniformCubicTable(int32_t w0, int32_t w1, int32_t w2, int32_t w3);

// A TapTable of one 32-bit weight per tap, in the packed layout: every pair
// of taps as one word, stored twice.
std::vector<int32_t> packTapTable(const std::vector<int32_t>& scalar, int32_t taps);

}  // namespace zelmar::test_support
