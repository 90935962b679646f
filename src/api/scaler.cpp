// SPDX-License-Identifier: MIT
// The reentrant API: each scaler owns an engine; nothing is shared between
// scalers but read-only tables of code.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstring>
#include <new>

#include "api/options.h"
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

// Band k of a frame: an equal share of the picture rows.
void runBand(void* context, int32_t band) {
  auto* s = static_cast<ZelmarScaler*>(context);
  const int32_t height = s->engine.plan.picture.height;
  const int32_t firstRow = int32_t(int64_t(height) * band / s->bands);
  const int32_t endRow = int32_t(int64_t(height) * (band + 1) / s->bands);
  const zelmar::RowBuffers& rows = band == 0 ? s->engine.rows : s->bandRows[std::size_t(band - 1)];
  zelmar::runPictureRows(s->engine, rows, s->source, s->picture, firstRow, endRow);
}

// Buffers and threads for bands 1 and up. False when memory or threads ran out.
bool prepareBands(ZelmarScaler& s, int32_t bands) {
  s.bands = bands;
  if (s.bands == 1) return true;
  try {
    s.bandRows.resize(std::size_t(s.bands - 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (zelmar::RowBuffers& rows : s.bandRows)
    if (!zelmar::allocateRowBuffers(s.engine.plan, rows)) return false;
  return s.workers.start(s.bands - 1);
}

// The bytes a scaler of this engine plan holds with bands bands: the scaler,
// the engine's own allocations and, for each further band, its row buffers
// and its worker.
uint64_t bytesWithBands(const zelmar::EnginePlan& plan, int32_t bands) {
  const uint64_t further = uint64_t(bands - 1);
  return sizeof(ZelmarScaler) + plan.bytes() +
         further * (sizeof(zelmar::RowBuffers) + plan.rows.bytes() + zelmar::WorkerPool::kBytesPerWorker);
}

// How a scaler of these settings is made, before anything is allocated.
struct ScalerPlan {
  zelmar::EnginePlan engine;
  int32_t bands = 1;
  uint64_t bytes = 0;
};

// The plan for settings whose sizes passed readOptions: as many bands as
// threads (one per picture row at most) and the memory limit allow.
ZelmarError planScaler(const zelmar::ScalerSettings& settings, ScalerPlan& plan) {
  if (!zelmar::planEngine(settings.engine, plan.engine)) return ZELMAR_ERROR_SOURCE_SIZE;
  const uint64_t limit = settings.memoryLimit;
  int32_t bands = std::max(1, std::min(settings.threads, plan.engine.picture.height));
  plan.bands = 1;
  plan.bytes = bytesWithBands(plan.engine, 1);
  if (limit && plan.bytes > limit) return ZELMAR_ERROR_MEMORY_LIMIT;
  if (limit && bands > 1) {
    const uint64_t perBand = bytesWithBands(plan.engine, 2) - plan.bytes;
    bands = int32_t(std::min<uint64_t>(uint64_t(bands), 1 + (limit - plan.bytes) / perBand));
  }
  plan.bands = bands;
  plan.bytes = bytesWithBands(plan.engine, bands);
  return ZELMAR_OK;
}

}  // namespace

namespace zelmar {

ZelmarError createScaler(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight,
                         const ZelmarOptions* options, const PackedKernels* kernels,
                         ZelmarScaler** scaler) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  *scaler = nullptr;
  ScalerSettings settings;
  if (ZelmarError e = readOptions(options, dstWidth, dstHeight, srcWidth, srcHeight, settings))
    return e;
  settings.engine.kernels = kernels;
  ScalerPlan plan;
  if (ZelmarError e = planScaler(settings, plan)) return e;

  std::unique_ptr<ZelmarScaler> s(new (std::nothrow) ZelmarScaler);
  if (!s) return ZELMAR_ERROR_OUT_OF_MEMORY;
  s->destinationWidth = dstWidth;
  s->destinationHeight = dstHeight;
  // The sizes passed the checks, so a failing setup means memory ran out.
  if (!setupEngine(s->engine, settings.engine) || !prepareBands(*s, plan.bands))
    return ZELMAR_ERROR_OUT_OF_MEMORY;
  *scaler = s.release();  // the caller's now, until zelmarDestroy
  return ZELMAR_OK;
}

}  // namespace zelmar

extern "C" {

ZELMAR_API void ZELMAR_CALL zelmarInitOptionsOfSize(ZelmarOptions* options, size_t size) {
  zelmar::fillDefaultOptions(options, size);
}

ZELMAR_API void ZELMAR_CALL(zelmarInitOptions)(ZelmarOptions* options) {
  zelmar::fillDefaultOptions(options, ZELMAR_OPTIONS_SIZE_0_1);
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarCreate(int32_t dstWidth, int32_t dstHeight,
                                                int32_t srcWidth, int32_t srcHeight,
                                                const ZelmarOptions* options,
                                                ZelmarScaler** scaler) {
  return zelmar::createScaler(dstWidth, dstHeight, srcWidth, srcHeight, options, nullptr, scaler);
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarMemoryNeeded(int32_t dstWidth, int32_t dstHeight,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const ZelmarOptions* options,
                                                      uint64_t* bytes) {
  if (!bytes) return ZELMAR_ERROR_NULL_ARGUMENT;
  *bytes = 0;
  zelmar::ScalerSettings settings;
  if (ZelmarError e = zelmar::readOptions(options, dstWidth, dstHeight, srcWidth, srcHeight, settings))
    return e;
  ScalerPlan plan;
  const ZelmarError e = planScaler(settings, plan);
  if (e == ZELMAR_OK || e == ZELMAR_ERROR_MEMORY_LIMIT) *bytes = plan.bytes;
  return e;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarPlacePicture(int32_t dstWidth, int32_t dstHeight,
                                                      int32_t srcWidth, int32_t srcHeight,
                                                      const ZelmarOptions* options,
                                                      ZelmarPicture* picture) {
  if (!picture) return ZELMAR_ERROR_NULL_ARGUMENT;
  *picture = ZelmarPicture{};
  zelmar::ScalerSettings settings;
  const ZelmarError e =
      zelmar::readOptions(options, dstWidth, dstHeight, srcWidth, srcHeight, settings);
  if (!settings.placed) return e;
  const zelmar::PictureRect& rect = settings.engine.picture;
  const zelmar::SourceMinimum least =
      zelmar::minimumSource(settings.engine.mode, settings.engine.geometry);
  *picture = {rect.left, rect.top, rect.width, rect.height, least.width, least.height};
  return e;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarScale(ZelmarScaler* scaler, const void* source,
                                               ptrdiff_t sourceStride, void* destination,
                                               ptrdiff_t destinationStride) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  if (!source || !destination) return ZELMAR_ERROR_NULL_BUFFER;
  const int32_t srcWidth = scaler->engine.plan.sourceWidth;
  const int32_t srcHeight = scaler->engine.plan.sourceHeight;
  const int32_t dstWidth = scaler->destinationWidth, dstHeight = scaler->destinationHeight;
  if (!stridePasses(sourceStride, srcWidth) || !stridePasses(destinationStride, dstWidth))
    return ZELMAR_ERROR_STRIDE;
  if (!aligned(source, sourceStride) || !aligned(destination, destinationStride))
    return ZELMAR_ERROR_ALIGNMENT;
  const Span a = spanOf(source, sourceStride, srcWidth, srcHeight);
  const Span b = spanOf(destination, destinationStride, dstWidth, dstHeight);
  if (a.first < b.last && b.first < a.last) return ZELMAR_ERROR_OVERLAP;

  scaler->rowsPushed = -1;  // a frame of rows under way is abandoned
  scaler->source = {static_cast<const uint8_t*>(source), sourceStride, srcWidth, srcHeight};
  scaler->picture = zelmar::prepareFrame(
      scaler->engine,
      {static_cast<uint8_t*>(destination), destinationStride, dstWidth, dstHeight});
  if (scaler->bands == 1)
    runBand(scaler, 0);
  else
    scaler->workers.run(runBand, scaler);
  return ZELMAR_OK;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarBeginRows(ZelmarScaler* scaler, void* destination,
                                                   ptrdiff_t destinationStride) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  if (!destination) return ZELMAR_ERROR_NULL_BUFFER;
  const int32_t dstWidth = scaler->destinationWidth, dstHeight = scaler->destinationHeight;
  if (!stridePasses(destinationStride, dstWidth)) return ZELMAR_ERROR_STRIDE;
  if (!aligned(destination, destinationStride)) return ZELMAR_ERROR_ALIGNMENT;
  const zelmar::EnginePlan& plan = scaler->engine.plan;
  scaler->rowsDestination = {static_cast<uint8_t*>(destination), destinationStride, dstWidth,
                             dstHeight};
  scaler->picture = zelmar::prepareFrame(scaler->engine, scaler->rowsDestination);
  scaler->rowWalk = zelmar::beginWalk(plan, 0, plan.picture.height);
  scaler->rowsPushed = 0;
  return ZELMAR_OK;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarPushRows(ZelmarScaler* scaler, const void* rows,
                                                  ptrdiff_t stride, int32_t count,
                                                  int32_t* rowsMade) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  const zelmar::EnginePlan& plan = scaler->engine.plan;
  const int32_t srcWidth = plan.sourceWidth, srcHeight = plan.sourceHeight;
  if (scaler->rowsPushed < 0 || count < 1 || count > srcHeight - scaler->rowsPushed)
    return ZELMAR_ERROR_ROWS;
  if (!rows) return ZELMAR_ERROR_NULL_BUFFER;
  if (!stridePasses(stride, srcWidth)) return ZELMAR_ERROR_STRIDE;
  if (!aligned(rows, stride)) return ZELMAR_ERROR_ALIGNMENT;
  const Span a = spanOf(rows, stride, srcWidth, count);
  const zelmar::DestinationView& d = scaler->rowsDestination;
  const Span b = spanOf(d.pixels, d.stride, d.width, d.height);
  if (a.first < b.last && b.first < a.last) return ZELMAR_ERROR_OVERLAP;

  const zelmar::ResizeEngine& engine = scaler->engine;
  uint32_t* held = engine.heldRow.get();
  zelmar::SourceRows source{static_cast<const uint8_t*>(rows), stride, scaler->rowsPushed,
                            scaler->rowsPushed + count,
                            scaler->rowsPushed > 0 ? held : nullptr};
  engine.runRows(engine, engine.rows, scaler->rowWalk, source, scaler->picture);
  // The last row of this call stays for the next call's first picture rows.
  if (held)
    std::memcpy(held, source.row(source.end - 1), std::size_t(srcWidth) * sizeof(uint32_t));
  scaler->rowsPushed += count;
  if (rowsMade) *rowsMade = scaler->rowWalk.y;
  if (scaler->rowsPushed == srcHeight) scaler->rowsPushed = -1;  // the frame is complete
  return ZELMAR_OK;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarScaleOnce(const void* source, int32_t srcWidth,
                                                   int32_t srcHeight, ptrdiff_t sourceStride,
                                                   void* destination, int32_t dstWidth,
                                                   int32_t dstHeight, ptrdiff_t destinationStride,
                                                   const ZelmarOptions* options) {
  ZelmarScaler* scaler = nullptr;
  const ZelmarError created = zelmarCreate(dstWidth, dstHeight, srcWidth, srcHeight, options,
                                           &scaler);
  if (created != ZELMAR_OK) return created;
  const ZelmarError scaled =
      zelmarScale(scaler, source, sourceStride, destination, destinationStride);
  zelmarDestroy(scaler);
  return scaled;
}

ZELMAR_API void ZELMAR_CALL zelmarDestroy(ZelmarScaler* scaler) {
  // The workers are idle between frames; deleting the scaler joins them.
  delete scaler;
}

ZELMAR_API const char* ZELMAR_CALL zelmarDescribeError(ZelmarError code) {
  switch (code) {
    case ZELMAR_OK: return "success";
    case ZELMAR_ERROR_NULL_ARGUMENT: return "a required argument is null";
    case ZELMAR_ERROR_OPTIONS: return "options were not prepared by zelmarInitOptions of this or an earlier release";
    case ZELMAR_ERROR_FILTER: return "unknown filter";
    case ZELMAR_ERROR_DESTINATION_SIZE: return "picture size must be 1 to 32767 pixels in each direction (16 to 32767 in the engine geometry)";
    case ZELMAR_ERROR_SOURCE_SIZE: return "source size must be 1 to 32767 pixels in each direction (in the engine geometry the cubic filters need 3 pixels, the fixed cubic 3 pixels of width and the linear filter 2 rows where they do not shrink)";
    case ZELMAR_ERROR_PICTURE_SIZE: return "picture width and height must be 0 or fit in the destination, and its aspect 0 or a positive ratio without either";
    case ZELMAR_ERROR_OUT_OF_MEMORY: return "out of memory";
    case ZELMAR_ERROR_NULL_BUFFER: return "source or destination buffer is null";
    case ZELMAR_ERROR_STRIDE: return "stride is smaller than a row or too large";
    case ZELMAR_ERROR_OVERLAP: return "source and destination buffers overlap";
    case ZELMAR_ERROR_THREADS: return "thread count is out of range";
    case ZELMAR_ERROR_ALIGNMENT: return "buffer address or stride is not a multiple of 4 bytes";
    case ZELMAR_ERROR_ARITHMETIC: return "arithmetic is not one of the ZELMAR_ARITHMETIC_ values";
    case ZELMAR_ERROR_GEOMETRY: return "geometry is not one of the ZELMAR_GEOMETRY_ values";
    case ZELMAR_ERROR_FOURTH_BYTE: return "fourthByte is not one of the ZELMAR_FOURTH_BYTE_ values";
    case ZELMAR_ERROR_MEMORY_LIMIT: return "the scaler would allocate more than options.memoryLimit bytes (zelmarMemoryNeeded tells how many)";
    case ZELMAR_ERROR_ROWS: return "rows pushed with no frame of rows begun (zelmarBeginRows), or past the source's last row";
    case ZELMAR_ERROR_ALPHA: return "alpha is not one of the ZELMAR_ALPHA_ values, or is straight or premultiplied with a fourthByte other than ZELMAR_FOURTH_BYTE_CHANNEL";
  }
  return "unknown error code";
}

}  // extern "C"
