// SPDX-License-Identifier: MIT
#include "api/pairs.h"

namespace zelmar {

void splitPairRow(const FormatLayout& l, const uint8_t* pairs, int32_t width, uint8_t* y,
                  uint8_t* u, uint8_t* v) {
  const int32_t* at = l.pairOffset;
  const int32_t whole = width / 2;
  for (int32_t i = 0; i < whole; ++i) {
    const uint8_t* pair = pairs + 4 * i;
    y[2 * i] = pair[at[0]];
    y[2 * i + 1] = pair[at[1]];
    u[i] = pair[at[2]];
    v[i] = pair[at[3]];
  }
  if (width & 1) {
    const uint8_t* pair = pairs + 4 * whole;
    y[2 * whole] = pair[at[0]];
    u[whole] = pair[at[2]];
    v[whole] = pair[at[3]];
  }
}

void joinPairRow(const FormatLayout& l, const uint8_t* y, const uint8_t* u, const uint8_t* v,
                 int32_t width, uint8_t* pairs) {
  const int32_t* at = l.pairOffset;
  const int32_t whole = width / 2;
  for (int32_t i = 0; i < whole; ++i) {
    uint8_t* pair = pairs + 4 * i;
    pair[at[0]] = y[2 * i];
    pair[at[1]] = y[2 * i + 1];
    pair[at[2]] = u[i];
    pair[at[3]] = v[i];
  }
  if (width & 1) {
    uint8_t* pair = pairs + 4 * whole;
    pair[at[0]] = y[2 * whole];
    pair[at[2]] = u[whole];
    pair[at[3]] = v[whole];
  }
}

}  // namespace zelmar
