// The resize engine: its state record, setup and teardown, and the frame path.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "kernels/kernels.h"

namespace zelmar {

enum FilterMode : int32_t {
  kFilterNearest = 0,       // point-sampled stretch copy
  kFilterBilinear = 1,      // 16-level bilinear stretch copy
  kFilterFixedCubic = 2,    // fixed 4-tap cubic both ways, whatever the ratio
  kFilterLinear = 3,        // linear; widened tent where the frame shrinks
  kFilterCubic = 4,         // cubic; widened cubic where the frame shrinks
};

// Largest source size in either direction: size x 65536 must fit in a
// signed 32-bit 16.16 position.
constexpr int32_t kMaxSourceSize = 32767;
// Smallest and largest active size in either direction.
constexpr int32_t kMinActiveSize = 16;
constexpr int32_t kMaxActiveSize = 32767;

struct ResizeEngine {
  int32_t activeWidth = 0;
  int32_t activeHeight = 0;
  int32_t filterMode = 0;
  uint32_t fillColour = 0;   // red in byte 0, green in byte 1, blue in byte 2
  uint32_t* rowBlock = nullptr;
  int32_t* hTapTable = nullptr;
  int32_t* vTapTable = nullptr;
  uint32_t** ringRows = nullptr;  // 2 x vTapCount - 1 entries into rowBlock
  int32_t hTapCount = 0;
  int32_t vTapCount = 0;
  CubicTable* cubicTable = nullptr;
  bool letterbox = false;
  // The packed kernel set chosen at setup for this CPU.
  const PackedKernels* packed = nullptr;
  // Where each destination pixel of a ring row (or mode-2 row) reads, and
  // the horizontal weights laid out for the packed set: the plan of the
  // packed cubic and tap row filters, made when the tables are packed. Null
  // for the other filters.
  RowSample* hSamples = nullptr;
  int32_t* hRowWeights = nullptr;
  int32_t* hGroupWeights = nullptr;  // 4-tap rows of sets with a group kernel
  RowPlan hPlan;  // views of hSamples, hRowWeights and hGroupWeights

  // The horizontal plan for the row filters, or null when there is none.
  const RowPlan* rowPlan() const { return hPlan.samples ? &hPlan : nullptr; }
};

// Why a setup would be refused before anything is allocated.
enum class SizeProblem {
  None,
  ActiveTooSmall,  // active width or height below kMinActiveSize
  ActiveTooLarge,  // active width or height above kMaxActiveSize
  SourceSize,      // a source the drivers of this mode cannot serve
};
SizeProblem checkSizes(int32_t mode, int32_t activeWidth, int32_t activeHeight, int32_t srcWidth,
                       int32_t srcHeight);
// Active height of the letterbox layout for a destination and an aspect
// (picture height / width, 0 < aspect <= 1; anything else counts as 1).
int32_t letterboxHeight(int32_t width, int32_t height, double aspect);

// Stores the geometry and prepares the buffers for frames from a source of
// sourceImage's size. 0 on success, 1 on failure (the engine is then Failed:
// what was allocated stays attached until releaseEngine).
int32_t setupEngine(ResizeEngine& engine, int32_t width, int32_t height, bool letterbox,
                    double aspect, int32_t mode, const Image& sourceImage);
int32_t prepareEngine(ResizeEngine& engine, const Image& sourceImage);
// Runs a set-up engine with another packed kernel set, whose row filters
// read their weights in a layout of their own: the horizontal plan is made
// again for the set. 0 on success; 1 when an allocation fails, and the row
// filters then work without a plan (the same bytes, more slowly).
int32_t usePackedKernels(ResizeEngine& engine, const PackedKernels& kernels,
                         const Image& sourceImage);
// Frees every buffer and table, nulling its pointer. Always 0.
int32_t releaseEngine(ResizeEngine& engine);

// Ring row length: the active width rounded up to even.
inline int32_t ringRowLength(const ResizeEngine& engine) {
  return (engine.activeWidth + 1) & ~1;
}

// The intermediate rows that one band of a frame works in: the engine's own
// (rowBlock, ringRows), or a further set of the same sizes for each extra
// thread that makes a band of the frame's rows at the same time.
struct RowBuffers {
  uint32_t* rowBlock = nullptr;
  uint32_t** ringRows = nullptr;
};
// Allocates the buffers the engine's mode needs (nothing for modes 0 and 1)
// and fills the ring index. On failure, what was allocated stays in buffers.
bool allocateRowBuffers(const ResizeEngine& engine, RowBuffers& buffers);
void freeRowBuffers(RowBuffers& buffers);

// One frame: border fill, then dispatch by filter mode. Always 0.
int32_t resizeFrame(const ResizeEngine& engine, const Image& source, Image& destination);

// The two halves of resizeFrame, for frames split into bands of rows.
// prepareFrame fills the letterbox border and says where the picture starts;
// runPictureRows makes picture rows firstRow to endRow - 1 exactly as the
// whole frame makes them.
struct FrameLayout {
  int32_t left = 0;
  int32_t top = 0;
  uint32_t* start = nullptr;  // picture row 0, pixel 0
};
FrameLayout prepareFrame(const ResizeEngine& engine, Image& destination);
void runPictureRows(const ResizeEngine& engine, const RowBuffers& buffers, const Image& source,
                    Image& destination, const FrameLayout& layout, int32_t firstRow, int32_t endRow);
uint32_t swapRedBlue(uint32_t colour);
int32_t mulDiv(int32_t a, int32_t b, int32_t c);

// Split of a row's destination pixels into the left-edge, middle and
// right-edge ranges of a row filter.
struct RowRanges {
  int32_t left = 0;
  int32_t middle = 0;
  int32_t right = 0;
};
// Start fraction (0 to 0x8000) of a 16.16 step.
int32_t startPhase(int32_t step);
// 16.16 step of the ring driver (modes 3 and 4): the plain ratio.
inline int32_t ringStep(int32_t src, int32_t active) {
  return int32_t(int64_t(src) * 65536 / active);
}
// 16.16 step of the fixed cubic (mode 2): the plain ratio when shrinking;
// otherwise the first and last pixels line up with the source's first and last.
int32_t fixedCubicStep(int32_t src, int32_t active);
// cubicRow: left = positions below 1.0, right = positions at or past srcWidth - 2.
RowRanges cubicRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step);
// linearRow: no left range, right = positions at or past srcWidth - 1.
RowRanges linearRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step);
// tapRow (start 0): as many pixels at each end as have a tap outside the row.
RowRanges tapRowRanges(int32_t width, int32_t taps, int32_t step);

int32_t runRingDriver(const ResizeEngine& engine, const Image& source, const Image& destination,
                      uint32_t* destinationStart);
void runCubicDriver(const ResizeEngine& engine, const Image& source, const Image& destination,
                    uint32_t* destinationStart, int32_t hStep, int32_t vStep);
// The drivers for picture rows firstRow to endRow - 1, in the given buffers.
void runRingRows(const ResizeEngine& engine, uint32_t* const* ringRows, const Image& source,
                 const Image& destination, uint32_t* destinationStart, int32_t firstRow,
                 int32_t endRow);
void runCubicRows(const ResizeEngine& engine, uint32_t* rowBlock, const Image& source,
                  const Image& destination, uint32_t* destinationStart, int32_t hStep,
                  int32_t vStep, int32_t firstRow, int32_t endRow);

}  // namespace zelmar
