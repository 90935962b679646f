// The frame path: one frame, or one band of its rows, through a set-up
// engine. A whole frame is prepareFrame followed by runPictureRows over
// every picture row; a frame split into bands on several threads runs the
// same two steps, each band in row buffers of its own.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "image/views.h"

namespace zelmar {

// Where the picture lies in the destination: a view of the active area,
// whose row 0 is the picture's first row.
struct FrameLayout {
  int32_t left = 0;
  int32_t top = 0;
  DestinationView picture;
};

// Fills the letterbox border (when the layout is on) and says where the
// picture starts.
FrameLayout prepareFrame(const ResizeEngine& engine, const DestinationView& destination);

// Makes picture rows firstRow to endRow - 1 exactly as the whole frame
// makes them, in the given row buffers.
void runPictureRows(const ResizeEngine& engine, const RowBuffers& buffers, const SourceView& source,
                    const DestinationView& destination, const FrameLayout& layout,
                    int32_t firstRow, int32_t endRow);

// A whole frame in the engine's own row buffers.
void resizeFrame(const ResizeEngine& engine, const SourceView& source,
                 const DestinationView& destination);

// The border colour as a pixel: the engine keeps red in byte 0, the pixel
// has it in byte 2; the fourth byte is 0.
uint32_t swapRedBlue(uint32_t colour);

// The fourth byte of an opaque pixel.
constexpr uint32_t kOpaque = 0xFF000000u;
// Sets the fourth byte of count pixels to 0xFF.
inline void makeOpaque(uint32_t* row, int32_t count) {
  for (int32_t x = 0; x < count; ++x) row[x] |= kOpaque;
}

}  // namespace zelmar
