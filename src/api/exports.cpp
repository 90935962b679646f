// SPDX-License-Identifier: MIT
// The three original functions: one process-wide scaler with tight rows, the
// cubic filter and the engine geometry, made by zelmarStart and destroyed by
// zelmarStop.
#include "zelmar/zelmar.h"

namespace {

struct ExportedScaler {
  ZelmarScaler* scaler = nullptr;  // null when stopped or when the sizes were refused
  int32_t sourceWidth = 0;
  int32_t destinationWidth = 0;
};

ExportedScaler exported;

}  // namespace

extern "C" {

ZELMAR_API void ZELMAR_CALL zelmarStart(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth,
                                        int32_t srcHeight) {
  zelmarStop();
  // The bytes these functions have always given: the engine's geometry and
  // fourth byte, and an even picture width.
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.geometry = ZELMAR_GEOMETRY_ENGINE;
  options.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
  options.pictureWidth = dstWidth > 0 ? dstWidth & ~1 : 0;
  if (zelmarCreate(dstWidth, dstHeight, srcWidth, srcHeight, &options, &exported.scaler) != ZELMAR_OK)
    return;  // every frame is then refused
  exported.sourceWidth = srcWidth;
  exported.destinationWidth = dstWidth;
}

ZELMAR_API int32_t ZELMAR_CALL zelmarResize(const void* srcPixels, void* dstPixels) {
  if (!exported.scaler) return ZELMAR_RESIZE_NOT_READY;
  // Rows are exactly 4 x width bytes apart, as the host passes them.
  const ZelmarError result =
      zelmarScale(exported.scaler, srcPixels, ptrdiff_t(exported.sourceWidth) * 4, dstPixels,
                  ptrdiff_t(exported.destinationWidth) * 4);
  return result == ZELMAR_OK ? ZELMAR_RESIZE_OK : ZELMAR_RESIZE_NOT_READY;
}

ZELMAR_API void ZELMAR_CALL zelmarStop(void) {
  zelmarDestroy(exported.scaler);
  exported = ExportedScaler{};
}

}  // extern "C"
