// The exported functions' one process-wide context.
#pragma once

#include <cstdint>

#include "engine/engine.h"
#include "image/image.h"

namespace zelmar {

// The front end's description of one frame: rows always 4 x width bytes apart.
struct FrameRecord {
  uint32_t* pixels = nullptr;  // as last passed to zelmarResize
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  int32_t bitsPerPixel = 0;
};

struct FrontEndContext {
  FrameRecord sourceFrame;
  FrameRecord destinationFrame;
  Image* sourceImage = nullptr;       // owned; made on the first frame after a start
  Image* destinationImage = nullptr;  // owned; made together with sourceImage
  bool imagesPending = false;         // the next frame must make the two Images
  bool engineReady = false;           // the last setup succeeded and no stop followed
  ResizeEngine engine;
};

// The context of the exported functions; zero at load.
extern FrontEndContext context;

void initFrameRecord(FrameRecord& record, int32_t width, int32_t height, uint32_t* pixels);
void setFramePixels(FrameRecord& record, uint32_t* pixels);
// Sets the engine up for the destination size and a filter code (codes above
// 1 are raised by one, so the front end's 3 is filter mode 4).
void startEngine(FrontEndContext& ctx, int32_t dstWidth, int32_t dstHeight, int32_t code,
                 const FrameRecord& frame);
// Releases the engine and deletes the two Images.
void stopEngine(FrontEndContext& ctx);
// Makes the two Images on the first frame after a start, or re-points them.
// False when an Image cannot be allocated.
bool prepareImages(FrontEndContext& ctx);

}  // namespace zelmar
