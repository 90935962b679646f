// SPDX-License-Identifier: MIT
// The cubic zelmar_bench_peers holds every library to, in double precision:
// Keys a = -0.75, widened by source / destination when shrinking, edges
// replicated.
#pragma once

#include <cstdint>
#include <vector>

#include "size_pairs.h"

namespace bench {

// The Keys cubic with a = -0.75.
double keys(double t);

// Where each of the d destination pixels of a direction reads a source of
// s pixels, with which weights: the cubic stretched by s / d when
// shrinking, destination pixel i centred on (i + offset) s / d - offset,
// weights summing to 1, positions past the edges reading the edge pixels.
// An offset of 1/2 lines up pixel centres; 1/4 keeps halved chroma co-sited
// with the left luma sample of each pair.
struct Tap {
  int32_t index;
  double weight;
};
std::vector<std::vector<Tap>> referenceTaps(int32_t s, int32_t d, double offset = 0.5);

// A plane of one byte a pixel (rows packed) scaled from s to d by the cubic,
// with the given offsets across and down, rounded to 8 bits at the end.
std::vector<uint8_t> referencePlane(const std::vector<uint8_t>& src, Size s, Size d,
                                    double offsetAcross, double offsetDown);

}  // namespace bench
