// The reentrant API: each scaler owns an engine and two Images; nothing is
// shared between scalers but read-only tables of code.
#include <algorithm>
#include <cstdint>
#include <new>

#include "api/scaler.h"

namespace {

constexpr int64_t kMaxStride = INT32_MAX;

// Byte span [first, last) that a frame's rows cover, whatever the stride's sign.
struct Span {
  uintptr_t first, last;
};
Span spanOf(const void* p, ptrdiff_t stride, int32_t width, int32_t height) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  const uintptr_t rowBytes = uintptr_t(width) * 4;
  const uintptr_t reach = uintptr_t(height - 1) * uintptr_t(stride < 0 ? -stride : stride);
  return stride < 0 ? Span{base - reach, base + rowBytes} : Span{base, base + reach + rowBytes};
}

// The magnitude is taken in unsigned arithmetic: the most negative stride
// has no signed negation.
bool stridePasses(ptrdiff_t stride, int32_t width) {
  const uint64_t magnitude = stride < 0 ? 0 - uint64_t(stride) : uint64_t(stride);
  return magnitude >= uint64_t(width) * 4 && magnitude <= uint64_t(kMaxStride);
}

bool aligned(const void* p, ptrdiff_t stride) {
  return reinterpret_cast<uintptr_t>(p) % 4 == 0 && stride % 4 == 0;
}

ZelmarError checkOptions(const ZelmarOptions& o, int32_t dstWidth) {
  if (o.structSize != sizeof(ZelmarOptions)) return ZELMAR_ERROR_OPTIONS;
  if (o.filter < ZELMAR_FILTER_NEAREST || o.filter > ZELMAR_FILTER_CUBIC) return ZELMAR_ERROR_FILTER;
  if (o.pictureWidth < 0 || o.pictureWidth > dstWidth) return ZELMAR_ERROR_PICTURE_WIDTH;
  if (o.threads < 0 || o.threads > ZELMAR_MAX_THREADS) return ZELMAR_ERROR_THREADS;
  return ZELMAR_OK;
}

// Band k of a frame: an equal share of the picture rows.
void runBand(void* context, int32_t band) {
  auto* s = static_cast<ZelmarScaler*>(context);
  const int32_t height = s->engine.activeHeight;
  const int32_t firstRow = int32_t(int64_t(height) * band / s->bands);
  const int32_t endRow = int32_t(int64_t(height) * (band + 1) / s->bands);
  const zelmar::RowBuffers own{s->engine.rowBlock, s->engine.ringRows};
  const zelmar::RowBuffers& rows = band == 0 ? own : s->bandRows[std::size_t(band - 1)];
  zelmar::runPictureRows(s->engine, rows, s->source, s->destination, s->layout, firstRow, endRow);
}

// Buffers and threads for bands 1 and up. False when memory or threads ran out.
bool prepareBands(ZelmarScaler& s, int32_t threads) {
  s.bands = std::max(1, std::min(threads, s.engine.activeHeight));
  if (s.bands == 1) return true;
  try {
    s.bandRows.resize(std::size_t(s.bands - 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (zelmar::RowBuffers& rows : s.bandRows)
    if (!zelmar::allocateRowBuffers(s.engine, rows)) return false;
  return s.workers.start(s.bands - 1);
}

}  // namespace

extern "C" {

ZELMAR_API void ZELMAR_CALL zelmarInitOptions(ZelmarOptions* options) {
  if (!options) return;
  *options = ZelmarOptions{};
  options->structSize = sizeof(ZelmarOptions);
  options->filter = ZELMAR_FILTER_CUBIC;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarCreate(int32_t dstWidth, int32_t dstHeight,
                                                int32_t srcWidth, int32_t srcHeight,
                                                const ZelmarOptions* options,
                                                ZelmarScaler** scaler) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  *scaler = nullptr;
  ZelmarOptions o;
  zelmarInitOptions(&o);
  if (options) o = *options;
  if (ZelmarError e = checkOptions(o, dstWidth)) return e;
  if (dstWidth > zelmar::kMaxActiveSize || dstHeight > zelmar::kMaxActiveSize)
    return ZELMAR_ERROR_DESTINATION_SIZE;

  const int32_t width = o.pictureWidth ? o.pictureWidth : dstWidth & ~1;
  const bool letterbox = o.letterbox != 0;
  const int32_t height = letterbox ? zelmar::letterboxHeight(width, dstHeight, o.aspect) : dstHeight;
  switch (zelmar::checkSizes(o.filter, width, height, srcWidth, srcHeight)) {
    case zelmar::SizeProblem::None: break;
    case zelmar::SizeProblem::SourceSize: return ZELMAR_ERROR_SOURCE_SIZE;
    default: return ZELMAR_ERROR_DESTINATION_SIZE;
  }

  auto* s = new (std::nothrow) ZelmarScaler;
  if (!s) return ZELMAR_ERROR_OUT_OF_MEMORY;
  s->source.attachBuffer(nullptr, srcWidth, srcHeight, 32);
  s->destination.attachBuffer(nullptr, dstWidth, dstHeight, 32);
  s->engine.fillColour = o.fillColour;
  // The sizes passed the checks, so a failing setup means memory ran out.
  if (zelmar::setupEngine(s->engine, width, dstHeight, letterbox, o.aspect, o.filter, s->source) ||
      !prepareBands(*s, o.threads)) {
    zelmarDestroy(s);
    return ZELMAR_ERROR_OUT_OF_MEMORY;
  }
  *scaler = s;
  return ZELMAR_OK;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarScale(ZelmarScaler* scaler, const void* source,
                                               ptrdiff_t sourceStride, void* destination,
                                               ptrdiff_t destinationStride) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  if (!source || !destination) return ZELMAR_ERROR_NULL_BUFFER;
  zelmar::Image& src = scaler->source;
  zelmar::Image& dst = scaler->destination;
  if (!stridePasses(sourceStride, src.width) || !stridePasses(destinationStride, dst.width))
    return ZELMAR_ERROR_STRIDE;
  if (!aligned(source, sourceStride) || !aligned(destination, destinationStride))
    return ZELMAR_ERROR_ALIGNMENT;
  const Span a = spanOf(source, sourceStride, src.width, src.height);
  const Span b = spanOf(destination, destinationStride, dst.width, dst.height);
  if (a.first < b.last && b.first < a.last) return ZELMAR_ERROR_OVERLAP;

  src.pixels = static_cast<uint8_t*>(const_cast<void*>(source));  // only read
  src.stride = int32_t(sourceStride);
  dst.pixels = static_cast<uint8_t*>(destination);
  dst.stride = int32_t(destinationStride);
  if (scaler->bands == 1) {
    zelmar::resizeFrame(scaler->engine, src, dst);
  } else {
    scaler->layout = zelmar::prepareFrame(scaler->engine, dst);
    scaler->workers.run(runBand, scaler);
  }
  return ZELMAR_OK;
}

ZELMAR_API void ZELMAR_CALL zelmarDestroy(ZelmarScaler* scaler) {
  if (!scaler) return;
  // The workers are idle between frames; deleting the scaler joins them.
  for (zelmar::RowBuffers& rows : scaler->bandRows) zelmar::freeRowBuffers(rows);
  zelmar::releaseEngine(scaler->engine);
  delete scaler;
}

ZELMAR_API const char* ZELMAR_CALL zelmarDescribeError(ZelmarError code) {
  switch (code) {
    case ZELMAR_OK: return "success";
    case ZELMAR_ERROR_NULL_ARGUMENT: return "a required argument is null";
    case ZELMAR_ERROR_OPTIONS: return "options were not prepared by zelmarInitOptions";
    case ZELMAR_ERROR_FILTER: return "unknown filter";
    case ZELMAR_ERROR_DESTINATION_SIZE: return "picture size must be 16 to 32767 pixels in each direction";
    case ZELMAR_ERROR_SOURCE_SIZE: return "source size is outside what the filter can scale";
    case ZELMAR_ERROR_PICTURE_WIDTH: return "picture width must be 0 or fit in the destination";
    case ZELMAR_ERROR_OUT_OF_MEMORY: return "out of memory";
    case ZELMAR_ERROR_NULL_BUFFER: return "source or destination buffer is null";
    case ZELMAR_ERROR_STRIDE: return "stride is smaller than a row or too large";
    case ZELMAR_ERROR_OVERLAP: return "source and destination buffers overlap";
    case ZELMAR_ERROR_THREADS: return "thread count is out of range";
    case ZELMAR_ERROR_ALIGNMENT: return "buffer address or stride is not a multiple of 4 bytes";
  }
  return "unknown error code";
}

}  // extern "C"
