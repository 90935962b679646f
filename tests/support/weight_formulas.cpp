// SPDX-License-Identifier: MIT
#include "support/weight_formulas.h"

#include <cmath>

namespace zelmar::test_support {

int32_t packWord(int32_t even, int32_t odd) {
  // The mask keeps a negative even weight's sign bits out of the odd half: packWord(-48, 16383)
  // gives 0x3FFFFFD0. Shifting as unsigned avoids a left shift of a negative value.
  return int32_t((uint32_t(odd) << 16) | (uint32_t(even) & 0xFFFFu));
}

void setCubicPhase(CubicTable& table, int32_t f, const int32_t w[4]) {
  for (int j = 0; j < 4; ++j) table.scalar[4 * f + j] = w[j];
  table.packed[4 * f] = table.packed[4 * f + 1] = packWord(w[0], w[1]);
  table.packed[4 * f + 2] = table.packed[4 * f + 3] = packWord(w[2], w[3]);
}

CubicTable cubicTableFromFormula() {
  CubicTable table;
  const double a = -0.75;
  for (int f = 0; f < 256; ++f) {
    const double s = f / 256.0;
    const double x[4] = {a * s - 2 * a * s * s + a * s * s * s,
                         1 - (a + 3) * s * s + (a + 2) * s * s * s,
                         (2 * a + 3) * s * s - a * s - (a + 2) * s * s * s, a * s * s - a * s * s * s};
    int32_t w[4];
    // Adding a half before floor rounds to nearest for negative weights too, where the cast alone
    // would cut towards zero: in phase 1 the first weight is about -47.63 and becomes -48, not
    // -47.
    for (int j = 0; j < 4; ++j) w[j] = int32_t(std::floor(16384 * x[j] + 0.5));
    setCubicPhase(table, f, w);
  }
  return table;
}

CubicTable uniformCubicTable(int32_t w0, int32_t w1, int32_t w2, int32_t w3) {
  CubicTable table;
  const int32_t w[4] = {w0, w1, w2, w3};
  for (int f = 0; f < 256; ++f) setCubicPhase(table, f, w);
  return table;
}

std::vector<int32_t> packTapTable(const std::vector<int32_t>& scalar, int32_t taps) {
  std::vector<int32_t> packed(scalar.size());
  // taps must be even and divide the table's size, or m + 1 leaves the phase and, in the last one,
  // the vector. A phase {4096, 8192, 4096, 0} becomes the word (4096, 8192) twice, then (4096, 0)
  // twice.
  for (size_t p = 0; p < scalar.size(); p += size_t(taps))
    for (int32_t m = 0; m < taps; m += 2)
      packed[p + m] = packed[p + m + 1] = packWord(scalar[p + m], scalar[p + m + 1]);
  return packed;
}

}  // namespace zelmar::test_support
