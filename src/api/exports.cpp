// The three original functions: one process-wide scaler with tight rows and
// the default options, made by zelmarStart and destroyed by zelmarStop.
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
  if (zelmarCreate(dstWidth, dstHeight, srcWidth, srcHeight, nullptr, &exported.scaler) != ZELMAR_OK)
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
