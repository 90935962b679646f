// The two row drivers of the separable filters. Each makes picture rows
// firstRow to endRow - 1 of the picture view in the row buffers given.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "image/views.h"

namespace zelmar {

// The linear and cubic filters: every source row is filtered horizontally once into a ring
// of vTapCount rows, and every picture row is one vertical combination of
// the ring's window.
void runRingRows(const ResizeEngine& engine, uint32_t* const* ring, const SourceView& source,
                 const DestinationView& picture, int32_t firstRow, int32_t endRow);

// The fixed cubic: the 4-tap cubic in both directions at any ratio, with four
// horizontally filtered rows in rotation.
void runCubicRows(const ResizeEngine& engine, uint32_t* rowBlock, const SourceView& source,
                  const DestinationView& picture, int32_t firstRow, int32_t endRow);

}  // namespace zelmar
