// SPDX-License-Identifier: MIT
// The drivers that make the picture rows of a walk, each running the passes
// its engine was set up with, as far as the source rows they are given
// allow. Setup puts one of them in ResizeEngine::runRows.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "image/views.h"

namespace zelmar {

// The source's rows, byte for byte (with the engine's final step).
void copyRows(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
                const SourceRows& source, const DestinationView& picture);

// The point-sampled and bilinear copies: each picture row from one or two
// source rows through the direct pass.
void directRows(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
                const SourceRows& source, const DestinationView& picture);

// The separable filters: every source row is filtered once by the row pass
// into a ring of as many rows as the column pass has taps, and every
// picture row is one combination of the ring's window.
void separableRows(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
                const SourceRows& source, const DestinationView& picture);

// Sets the fourth byte of count pixels to 0xFF: the final step of every
// picture row when the fourth byte is opaque.
inline void makeOpaque(uint32_t* row, int32_t count) {
  for (int32_t x = 0; x < count; ++x) row[x] |= 0xFF000000u;
}

}  // namespace zelmar
