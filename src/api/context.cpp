/*
 * Keeps a context's engine and its two images in step. startEngine sets up the engine and marks
 * the images as pending, prepareImages builds them on the next frame and later only updates their
 * pixel pointers, and stopEngine releases everything. Nothing here takes a lock, so calls on one
 * context must not overlap.
 */
#include "api/context.h"

#include <new>

namespace zelmar {

FrontEndContext context;

namespace {

Image* makeImage(const FrameRecord& frame) {
  Image* image = new (std::nothrow) Image(frame.pixels, frame.width, frame.height, frame.bitsPerPixel);
  if (image) image->stride = frame.stride;  // rows are tight, not rounded up to 8 bytes
  return image;
}

}  // namespace

void initFrameRecord(FrameRecord& record, int32_t width, int32_t height, uint32_t* pixels) {
  record.pixels = pixels;
  record.width = width;
  record.height = height;
  // The product is formed in 64 bits, but the result fits int32_t only for widths up to 536870911.
  record.stride = int32_t(4 * int64_t(width));
  record.bitsPerPixel = 32;
}

void setFramePixels(FrameRecord& record, uint32_t* pixels) { record.pixels = pixels; }

void startEngine(FrontEndContext& ctx, int32_t dstWidth, int32_t dstHeight, int32_t code,
                 const FrameRecord& frame) {
  // The engine reads only the source's width and height at setup.
  Image source(frame.pixels, frame.width, frame.height, frame.bitsPerPixel);
  source.stride = frame.stride;
  const int32_t mode = code > 1 ? code + 1 : code;
  // Clearing the lowest bit makes an odd width even, so 641 is set up as 640. A result of 0 from
  // setupEngine means success.
  ctx.engineReady = setupEngine(ctx.engine, dstWidth & ~1, dstHeight, false, 0.0, mode, source) == 0;
  ctx.imagesPending = true;
}

void stopEngine(FrontEndContext& ctx) {
  releaseEngine(ctx.engine);
  delete ctx.sourceImage;
  // Nulling the pointers lets a second stop or a later prepareImages delete them again without
  // harm.
  ctx.sourceImage = nullptr;
  delete ctx.destinationImage;
  ctx.destinationImage = nullptr;
  ctx.engineReady = false;
  ctx.imagesPending = false;
}

bool prepareImages(FrontEndContext& ctx) {
  if (ctx.imagesPending) {
    // Drops images left from an earlier start, or the one that was made when the other failed.
    delete ctx.sourceImage;
    delete ctx.destinationImage;
    ctx.sourceImage = makeImage(ctx.sourceFrame);
    ctx.destinationImage = makeImage(ctx.destinationFrame);
    if (!ctx.sourceImage || !ctx.destinationImage) return false;  // retried next frame
    ctx.imagesPending = false;
  } else {
    // Only the addresses are refreshed; a new frame size takes effect only after another
    // startEngine.
    ctx.sourceImage->pixels = reinterpret_cast<uint8_t*>(ctx.sourceFrame.pixels);
    ctx.destinationImage->pixels = reinterpret_cast<uint8_t*>(ctx.destinationFrame.pixels);
  }
  return true;
}

}  // namespace zelmar
