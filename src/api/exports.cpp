// The three exported functions: a thin layer over the context.
#include "api/context.h"
#include "zelmar/zelmar.h"

using zelmar::context;

extern "C" {

ZELMAR_API void ZELMAR_CALL zelmarStart(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
                                        int32_t srcHeight) {
  // A start while started would otherwise leak the earlier buffers and Images.
  zelmar::stopEngine(context);
  zelmar::initFrameRecord(context.sourceFrame, srcWidth, srcHeight, nullptr);
  zelmar::initFrameRecord(context.destinationFrame, dstWidth, dstHeight, nullptr);
  zelmar::startEngine(context, dstWidth, dstHeight, 3, context.sourceFrame);
}

ZELMAR_API int32_t ZELMAR_CALL zelmarResize(const void* srcPixels, void* dstPixels) {
  if (!context.engineReady || !srcPixels || !dstPixels) return ZELMAR_RESIZE_NOT_READY;
  // The source is only read; the record's pointer type is shared with the destination's.
  zelmar::setFramePixels(context.sourceFrame, static_cast<uint32_t*>(const_cast<void*>(srcPixels)));
  zelmar::setFramePixels(context.destinationFrame, static_cast<uint32_t*>(dstPixels));
  if (!zelmar::prepareImages(context)) return ZELMAR_RESIZE_NOT_READY;
  return zelmar::resizeFrame(context.engine, *context.sourceImage, *context.destinationImage);
}

ZELMAR_API void ZELMAR_CALL zelmarStop(void) { zelmar::stopEngine(context); }

}  // extern "C"
