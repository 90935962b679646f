// SPDX-License-Identifier: MIT
// The reentrant API: each scaler owns an engine; nothing is shared between
// scalers but read-only tables of code.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstring>
#include <new>

#include "api/options.h"
#include "api/pairs.h"
#include "api/scaler.h"

namespace {

using zelmar::FormatLayout;
using zelmar::kMaxPlanes;

constexpr int64_t kMaxStride = INT32_MAX;

// Byte span [first, last) that a plane's rows cover, whatever the stride's sign.
struct Span {
  uintptr_t first, last;
};
Span spanOf(const void* p, ptrdiff_t stride, std::size_t rowBytes, int32_t height) {
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  const uintptr_t reach = uintptr_t(height - 1) * uintptr_t(stride < 0 ? -stride : stride);
  return stride < 0 ? Span{base - reach, base + rowBytes} : Span{base, base + reach + rowBytes};
}
bool overlap(const Span& a, const Span& b) { return a.first < b.last && b.first < a.last; }

// The magnitude is taken in unsigned arithmetic: the most negative stride
// has no signed negation.
bool stridePasses(ptrdiff_t stride, std::size_t rowBytes) {
  const uint64_t magnitude = stride < 0 ? 0 - uint64_t(stride) : uint64_t(stride);
  return magnitude >= rowBytes && magnitude <= uint64_t(kMaxStride);
}

bool aligned(const void* p, ptrdiff_t stride) {
  return reinterpret_cast<uintptr_t>(p) % 4 == 0 && stride % 4 == 0;
}

// The rows of the caller's plane p of a frame height rows high.
int32_t callerPlaneHeight(const FormatLayout& layout, int32_t p, int32_t height) {
  return layout.pairs ? height : zelmar::planeSize(height, layout.plane[p].yShift);
}

// What one frame's caller planes are checked for: null pointers, strides,
// the 32-bit formats' alignment, and any source plane overlapping any
// destination plane.
ZelmarError checkPlanes(const ZelmarScaler& s, const uint8_t* const source[],
                        const ptrdiff_t sourceStride[], uint8_t* const destination[],
                        const ptrdiff_t destinationStride[]) {
  const FormatLayout& layout = s.layout;
  const int32_t planes = layout.callerPlanes;
  for (int32_t p = 0; p < planes; ++p)
    if (!source[p] || !destination[p]) return ZELMAR_ERROR_NULL_BUFFER;
  for (int32_t p = 0; p < planes; ++p)
    if (!stridePasses(sourceStride[p], zelmar::callerRowBytes(layout, p, s.sourceWidth)) ||
        !stridePasses(destinationStride[p], zelmar::callerRowBytes(layout, p, s.destinationWidth)))
      return ZELMAR_ERROR_STRIDE;
  if (layout.plane[0].channels == 4 &&
      (!aligned(source[0], sourceStride[0]) || !aligned(destination[0], destinationStride[0])))
    return ZELMAR_ERROR_ALIGNMENT;
  for (int32_t p = 0; p < planes; ++p) {
    const Span a = spanOf(source[p], sourceStride[p], zelmar::callerRowBytes(layout, p, s.sourceWidth),
                          callerPlaneHeight(layout, p, s.sourceHeight));
    for (int32_t q = 0; q < planes; ++q) {
      const Span b = spanOf(destination[q], destinationStride[q],
                            zelmar::callerRowBytes(layout, q, s.destinationWidth),
                            callerPlaneHeight(layout, q, s.destinationHeight));
      if (overlap(a, b)) return ZELMAR_ERROR_OVERLAP;
    }
  }
  return ZELMAR_OK;
}

// Band k's share of count rows.
int32_t bandStart(int32_t count, int32_t band, int32_t bands) {
  return int32_t(int64_t(count) * band / bands);
}

// Band k of a frame: an equal share of every plane's picture rows.
void runBand(void* context, int32_t band) {
  auto* s = static_cast<ZelmarScaler*>(context);
  for (int32_t p = 0; p < s->layout.planes; ++p) {
    const zelmar::ResizeEngine& engine = s->engines[p];
    const int32_t height = engine.plan.picture.height;
    const int32_t firstRow = bandStart(height, band, s->bands);
    const int32_t endRow = bandStart(height, band + 1, s->bands);
    if (firstRow == endRow) continue;
    const zelmar::RowBuffers& rows = band == 0 ? engine.rows : s->bandRows[p][std::size_t(band - 1)];
    zelmar::runPictureRows(engine, rows, s->source[p], s->picture[p], firstRow, endRow);
  }
}

// The formats of pixel pairs: band k's share of the source rows split into
// the planes apart, and of the destination rows joined from them.
void splitBand(void* context, int32_t band) {
  auto* s = static_cast<ZelmarScaler*>(context);
  const zelmar::PackedKernels& kernels = *s->engines[0].plan.kernels;
  const int32_t first = bandStart(s->sourceHeight, band, s->bands);
  const int32_t end = bandStart(s->sourceHeight, band + 1, s->bands);
  // The planes apart are the scaler's own, written here and read by the
  // engines.
  auto apart = [&](int32_t p, int32_t r) {
    return const_cast<uint8_t*>(s->source[p].pixels) + r * s->source[p].stride;
  };
  for (int32_t r = first; r < end; ++r)
    zelmar::splitPairRow(s->layout, kernels,
                         s->pairSource + std::ptrdiff_t(r) * s->pairSourceStride, s->sourceWidth,
                         apart(0, r), apart(1, r), apart(2, r));
}

// Only what the frame wrote in the planes apart is joined: the whole frame
// with letterbox bands, else the picture alone, since elsewhere they hold
// nothing of this frame and the caller's bytes there are left as they are.
// The picture's left edge is even (see onChromaGrid), a whole pair.
void joinBand(void* context, int32_t band) {
  auto* s = static_cast<ZelmarScaler*>(context);
  const zelmar::EnginePlan& luma = s->engines[0].plan;
  const zelmar::PictureRect area =
      luma.bands ? zelmar::PictureRect{0, 0, s->destinationWidth, s->destinationHeight}
                 : luma.picture;
  const int32_t first = area.top + bandStart(area.height, band, s->bands);
  const int32_t end = area.top + bandStart(area.height, band + 1, s->bands);
  const int32_t pair = area.left / 2;
  const zelmar::DestinationView* apart = s->destination;
  for (int32_t r = first; r < end; ++r)
    zelmar::joinPairRow(s->layout, *luma.kernels, apart[0].pixels + r * apart[0].stride + area.left,
                        apart[1].pixels + r * apart[1].stride + pair,
                        apart[2].pixels + r * apart[2].stride + pair, area.width,
                        s->pairDestination + std::ptrdiff_t(r) * s->pairDestinationStride +
                            4 * pair);
}

// Pixel pairs at equal sizes filling the frame: band k's share of the rows
// copied as they are, an odd width's last pair but its second Y.
void copyPairBand(void* context, int32_t band) {
  auto* s = static_cast<ZelmarScaler*>(context);
  const int32_t first = bandStart(s->destinationHeight, band, s->bands);
  const int32_t end = bandStart(s->destinationHeight, band + 1, s->bands);
  const std::size_t whole = std::size_t(s->destinationWidth / 2) * 4;
  const int32_t* at = s->layout.pairOffset;
  for (int32_t r = first; r < end; ++r) {
    const uint8_t* from = s->pairSource + std::ptrdiff_t(r) * s->pairSourceStride;
    uint8_t* to = s->pairDestination + std::ptrdiff_t(r) * s->pairDestinationStride;
    std::memcpy(to, from, whole);
    if (s->destinationWidth & 1)
      for (int32_t b : {at[0], at[2], at[3]}) to[whole + b] = from[whole + b];
  }
}

// Whether a frame of pixel pairs is its source copied whole.
bool copiesPairs(const ZelmarScaler& s) {
  const zelmar::EnginePlan& luma = s.engines[0].plan;
  return s.layout.pairs && luma.driver == zelmar::Driver::Copy && !luma.bands &&
         luma.picture.width == s.destinationWidth && luma.picture.height == s.destinationHeight;
}

// Every band of task, on the workers when there are several.
void runBands(ZelmarScaler& s, zelmar::WorkerPool::Task task) {
  if (s.bands == 1)
    task(&s, 0);
  else
    s.workers.run(task, &s);
}

// The planes apart of a format of pixel pairs, in one allocation: the
// source's Y, U and V, then the destination's, each plane's rows tight and
// each plane starting on a 4-byte word, as the engines' word stores into
// rows that end on a word expect.
struct PairPlanes {
  std::size_t offset[2][kMaxPlanes] = {};
  int32_t width[2][kMaxPlanes] = {};
  std::size_t bytes = 0;
};
PairPlanes pairPlanesOf(const FormatLayout& layout, int32_t srcW, int32_t srcH, int32_t dstW,
                        int32_t dstH) {
  PairPlanes planes;
  if (!layout.pairs) return planes;
  const int32_t widths[2] = {srcW, dstW}, heights[2] = {srcH, dstH};
  for (int32_t side = 0; side < 2; ++side)
    for (int32_t p = 0; p < kMaxPlanes; ++p) {
      planes.width[side][p] = zelmar::planeSize(widths[side], layout.plane[p].xShift);
      planes.offset[side][p] = planes.bytes;
      const std::size_t bytes = std::size_t(planes.width[side][p]) * std::size_t(heights[side]);
      planes.bytes += (bytes + 3) & ~std::size_t(3);
    }
  return planes;
}

// The views of the planes apart of a format of pixel pairs, in the
// scaler's one allocation of them: the engines' sources and destinations
// for every frame.
void viewPairPlanes(ZelmarScaler& s) {
  const PairPlanes apart = pairPlanesOf(s.layout, s.sourceWidth, s.sourceHeight,
                                        s.destinationWidth, s.destinationHeight);
  uint8_t* base = s.pairPlanes.get();
  for (int32_t p = 0; p < s.layout.planes; ++p) {
    s.source[p] = {base + apart.offset[0][p], apart.width[0][p], s.engines[p].plan.sourceWidth,
                   s.engines[p].plan.sourceHeight};
    s.destination[p] = {base + apart.offset[1][p], apart.width[1][p], apart.width[1][p],
                        s.destinationHeight};
  }
}

// Buffers and threads for bands 1 and up. False when memory or threads ran out.
bool prepareBands(ZelmarScaler& s, int32_t bands) {
  s.bands = bands;
  if (s.bands == 1) return true;
  for (int32_t p = 0; p < s.layout.planes; ++p) {
    try {
      s.bandRows[p].resize(std::size_t(s.bands - 1));
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (zelmar::RowBuffers& rows : s.bandRows[p])
      if (!zelmar::allocateRowBuffers(s.engines[p].plan, rows)) return false;
  }
  return s.workers.start(s.bands - 1);
}

// How a scaler of these settings is made, before anything is allocated.
struct ScalerPlan {
  zelmar::EnginePlan engines[kMaxPlanes];
  int32_t planes = 1;
  std::size_t pairPlaneBytes = 0;
  int32_t bands = 1;
  uint64_t bytes = 0;
};

// The bytes a scaler of this plan holds with bands bands: the scaler, each
// engine's own allocations, the planes apart of pixel pairs and, for each
// further band, every plane's row buffers and a worker.
uint64_t bytesWithBands(const ScalerPlan& plan, int32_t bands) {
  const uint64_t further = uint64_t(bands - 1);
  uint64_t bytes = sizeof(ZelmarScaler) + plan.pairPlaneBytes;
  uint64_t perBand = zelmar::WorkerPool::kBytesPerWorker;
  for (int32_t p = 0; p < plan.planes; ++p) {
    bytes += plan.engines[p].bytes();
    perBand += sizeof(zelmar::RowBuffers) + plan.engines[p].rows.bytes();
  }
  return bytes + further * perBand;
}

// The plan for settings whose sizes passed readOptions: as many bands as
// threads (one per picture row at most) and the memory limit allow.
ZelmarError planScaler(const zelmar::ScalerSettings& settings, int32_t dstW, int32_t dstH,
                       ScalerPlan& plan) {
  const FormatLayout& layout = settings.layout;
  plan.planes = layout.planes;
  for (int32_t p = 0; p < layout.planes; ++p)
    if (!zelmar::planEngine(zelmar::planeConfig(settings, p), plan.engines[p]))
      return ZELMAR_ERROR_SOURCE_SIZE;
  plan.pairPlaneBytes = pairPlanesOf(layout, settings.engine.sourceWidth,
                                     settings.engine.sourceHeight, dstW, dstH)
                            .bytes;
  const uint64_t limit = settings.memoryLimit;
  int32_t bands = std::max(1, std::min(settings.threads, plan.engines[0].picture.height));
  plan.bands = 1;
  plan.bytes = bytesWithBands(plan, 1);
  if (limit && plan.bytes > limit) return ZELMAR_ERROR_MEMORY_LIMIT;
  if (limit && bands > 1) {
    const uint64_t perBand = bytesWithBands(plan, 2) - plan.bytes;
    bands = int32_t(std::min<uint64_t>(uint64_t(bands), 1 + (limit - plan.bytes) / perBand));
  }
  plan.bands = bands;
  plan.bytes = bytesWithBands(plan, bands);
  return ZELMAR_OK;
}

// One frame of the caller's planes, already checked.
void scaleFrame(ZelmarScaler& s, const uint8_t* const source[], const ptrdiff_t sourceStride[],
                uint8_t* const destination[], const ptrdiff_t destinationStride[]) {
  const FormatLayout& layout = s.layout;
  s.rowsPushed = -1;  // a frame of rows under way is abandoned
  if (layout.pairs) {
    // The engines' planes are the planes apart, viewed once at creation.
    s.pairSource = source[0];
    s.pairSourceStride = sourceStride[0];
    s.pairDestination = destination[0];
    s.pairDestinationStride = destinationStride[0];
    if (copiesPairs(s)) {
      runBands(s, copyPairBand);
      return;
    }
    runBands(s, splitBand);
  } else {
    for (int32_t p = 0; p < layout.planes; ++p) {
      const zelmar::EnginePlan& plan = s.engines[p].plan;
      const zelmar::PlaneLayout& plane = layout.plane[p];
      s.source[p] = {source[p], sourceStride[p], plan.sourceWidth, plan.sourceHeight};
      s.destination[p] = {destination[p], destinationStride[p],
                          zelmar::planeSize(s.destinationWidth, plane.xShift),
                          zelmar::planeSize(s.destinationHeight, plane.yShift)};
    }
  }
  for (int32_t p = 0; p < layout.planes; ++p)
    s.picture[p] = zelmar::prepareFrame(s.engines[p], s.destination[p]);
  runBands(s, runBand);
  if (layout.pairs) runBands(s, joinBand);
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
  if (ZelmarError e = planScaler(settings, dstWidth, dstHeight, plan)) return e;

  std::unique_ptr<ZelmarScaler> s(new (std::nothrow) ZelmarScaler);
  if (!s) return ZELMAR_ERROR_OUT_OF_MEMORY;
  s->layout = settings.layout;
  s->destinationWidth = dstWidth;
  s->destinationHeight = dstHeight;
  s->sourceWidth = srcWidth;
  s->sourceHeight = srcHeight;
  // The sizes passed the checks, so a failing setup means memory ran out.
  for (int32_t p = 0; p < s->layout.planes; ++p)
    if (!setupEngine(s->engines[p], planeConfig(settings, p))) return ZELMAR_ERROR_OUT_OF_MEMORY;
  if (plan.pairPlaneBytes) {
    s->pairPlanes = allocateArray<uint8_t>(plan.pairPlaneBytes);
    if (!s->pairPlanes) return ZELMAR_ERROR_OUT_OF_MEMORY;
    viewPairPlanes(*s);
  }
  if (!prepareBands(*s, plan.bands)) return ZELMAR_ERROR_OUT_OF_MEMORY;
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
  const ZelmarError e = planScaler(settings, dstWidth, dstHeight, plan);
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

ZELMAR_API ZelmarError ZELMAR_CALL zelmarScalePlanes(ZelmarScaler* scaler,
                                                     const uint8_t* const source[],
                                                     const ptrdiff_t sourceStride[],
                                                     uint8_t* const destination[],
                                                     const ptrdiff_t destinationStride[]) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  if (!source || !sourceStride || !destination || !destinationStride)
    return ZELMAR_ERROR_NULL_BUFFER;
  if (ZelmarError e = checkPlanes(*scaler, source, sourceStride, destination, destinationStride))
    return e;
  scaleFrame(*scaler, source, sourceStride, destination, destinationStride);
  return ZELMAR_OK;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarScale(ZelmarScaler* scaler, const void* source,
                                               ptrdiff_t sourceStride, void* destination,
                                               ptrdiff_t destinationStride) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  if (!source || !destination) return ZELMAR_ERROR_NULL_BUFFER;
  if (scaler->layout.callerPlanes != 1) return ZELMAR_ERROR_FORMAT;
  const uint8_t* const sources[1] = {static_cast<const uint8_t*>(source)};
  uint8_t* const destinations[1] = {static_cast<uint8_t*>(destination)};
  return zelmarScalePlanes(scaler, sources, &sourceStride, destinations, &destinationStride);
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarBeginRows(ZelmarScaler* scaler, void* destination,
                                                   ptrdiff_t destinationStride) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  if (!destination) return ZELMAR_ERROR_NULL_BUFFER;
  const FormatLayout& layout = scaler->layout;
  if (layout.callerPlanes != 1 || layout.pairs) return ZELMAR_ERROR_FORMAT;
  const int32_t dstWidth = scaler->destinationWidth, dstHeight = scaler->destinationHeight;
  if (!stridePasses(destinationStride, zelmar::callerRowBytes(layout, 0, dstWidth)))
    return ZELMAR_ERROR_STRIDE;
  if (layout.plane[0].channels == 4 && !aligned(destination, destinationStride))
    return ZELMAR_ERROR_ALIGNMENT;
  const zelmar::ResizeEngine& engine = scaler->engines[0];
  scaler->rowsDestination = {static_cast<uint8_t*>(destination), destinationStride, dstWidth,
                             dstHeight};
  scaler->picture[0] = zelmar::prepareFrame(engine, scaler->rowsDestination);
  scaler->rowWalk = zelmar::beginWalk(engine.plan, 0, engine.plan.picture.height);
  scaler->rowsPushed = 0;
  return ZELMAR_OK;
}

ZELMAR_API ZelmarError ZELMAR_CALL zelmarPushRows(ZelmarScaler* scaler, const void* rows,
                                                  ptrdiff_t stride, int32_t count,
                                                  int32_t* rowsMade) {
  if (!scaler) return ZELMAR_ERROR_NULL_ARGUMENT;
  const zelmar::ResizeEngine& engine = scaler->engines[0];
  const zelmar::EnginePlan& plan = engine.plan;
  const FormatLayout& layout = scaler->layout;
  const int32_t srcHeight = plan.sourceHeight;
  if (scaler->rowsPushed < 0 || count < 1 || count > srcHeight - scaler->rowsPushed)
    return ZELMAR_ERROR_ROWS;
  if (!rows) return ZELMAR_ERROR_NULL_BUFFER;
  const std::size_t rowBytes = zelmar::callerRowBytes(layout, 0, plan.sourceWidth);
  if (!stridePasses(stride, rowBytes)) return ZELMAR_ERROR_STRIDE;
  if (layout.plane[0].channels == 4 && !aligned(rows, stride)) return ZELMAR_ERROR_ALIGNMENT;
  const Span a = spanOf(rows, stride, rowBytes, count);
  const zelmar::DestinationView& d = scaler->rowsDestination;
  const Span b = spanOf(d.pixels, d.stride, zelmar::callerRowBytes(layout, 0, d.width), d.height);
  if (overlap(a, b)) return ZELMAR_ERROR_OVERLAP;

  uint32_t* held = engine.heldRow.get();
  zelmar::SourceRows source{static_cast<const uint8_t*>(rows), stride, scaler->rowsPushed,
                            scaler->rowsPushed + count,
                            scaler->rowsPushed > 0 ? held : nullptr};
  engine.runRows(engine, engine.rows, scaler->rowWalk, source, scaler->picture[0]);
  // The last row of this call stays for the next call's first picture rows.
  if (held) std::memcpy(held, source.row(source.end - 1), rowBytes);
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

ZELMAR_API const char* ZELMAR_CALL zelmarVersion(void) { return ZELMAR_VERSION_TEXT; }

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
    case ZELMAR_ERROR_FORMAT: return "format is not one of the ZELMAR_FORMAT_ values, takes only the default geometry, arithmetic, fourthByte and alpha, or is not one this call takes (zelmarScale and the row input take formats of one plane)";
    case ZELMAR_ERROR_CHROMA: return "chromaSiting or colourMatrix is not one of the ZELMAR_CHROMA_ or ZELMAR_MATRIX_ values";
  }
  return "unknown error code";
}

}  // extern "C"
