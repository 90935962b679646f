// SPDX-License-Identifier: MIT
// The frame path: one frame, or one band of its rows, through a set-up
// engine. A whole frame is prepareFrame followed by runPictureRows over
// every picture row; a frame split into bands on several threads runs the
// same two steps, each band in row buffers of its own.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "image/views.h"

namespace zelmar {

// Fills the bands around the picture (when the engine has them) and gives
// the view of the picture: the destination's rectangle that setup placed,
// its row 0 the picture's first row.
DestinationView prepareFrame(const ResizeEngine& engine, const DestinationView& destination);

// Makes picture rows firstRow to endRow - 1 exactly as the whole frame
// makes them, in the given row buffers.
inline void runPictureRows(const ResizeEngine& engine, const RowBuffers& buffers,
                           const SourceView& source, const DestinationView& picture,
                           int32_t firstRow, int32_t endRow) {
  RowWalk walk = beginWalk(engine.plan, firstRow, endRow);
  engine.runRows(engine, buffers, walk, wholeSource(source), picture);
}

// A whole frame in the engine's own row buffers.
void resizeFrame(const ResizeEngine& engine, const SourceView& source,
                 const DestinationView& destination);

}  // namespace zelmar
