// SPDX-License-Identifier: MIT
// The layout of ByteRowGroups, made at setup from a row's samples and the
// per-phase weights of its filter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/packed_kernels.h"

namespace zelmar {

// The groups of eight bytes at the ends of a row of 1 or 2-byte pixels, the
// right end's with the last pixels of the middle range.
constexpr int32_t kEdgeGroups = 20;
constexpr int32_t kRightEdgeGroups = 18;

// Words of the records of a row of width pixels of channels bytes for the
// set's group kernels (wide: into 16-bit lanes), and kEdgeGroups more for
// its ends; 0 where the set has none or the rows cannot be laid out (odd
// taps, more than 16).
std::size_t byteRowGroupWords(const PackedKernels& packed, int32_t channels, int32_t width,
                              int32_t taps, bool wide);

// Lays out the range of count pixels from samples (weights: taps per phase,
// as RowSample::weights indexes them) into records, which hold
// byteRowGroupWords(channels, count, taps) words. Groups from the range's
// start as far as their windows fit, within the range's last tap or, given
// rowBytes, the row's first rowBytes bytes; none when taps is odd or a
// lane's taps do not fit one window.
ByteRowGroups layoutByteRowGroups(int32_t* records, const RowSample* samples, int32_t count,
                                  const int16_t* weights, int32_t taps, int32_t channels,
                                  int64_t rowBytes = -1);

}  // namespace zelmar
