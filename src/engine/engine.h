// SPDX-License-Identifier: MIT
// The resize engine: what a scaler is set up for (EngineConfig), the plan
// that setup resolves it into (EnginePlan: every decision and every size,
// before anything is allocated) and the set-up engine (ResizeEngine: the
// plan's passes with the tables and buffers they read). The frame path
// (engine/frame.h) only runs the passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernels/kernels.h"
#include "kernels/owned_array.h"
#include "kernels/passes.h"
#include "engine/weight_tables.h"
#include "image/views.h"
#include "kernels/row_plan.h"

namespace zelmar {

// The one filter type inside the library.
enum FilterMode : int32_t {
  kFilterNearest = 0,       // point-sampled copy
  kFilterBilinear = 1,      // 16-level bilinear copy
  kFilterFixedCubic = 2,    // fixed 4-tap cubic both ways, whatever the ratio
  kFilterLinear = 3,        // linear; widened tent where the frame shrinks
  kFilterCubic = 4,         // cubic; widened cubic where the frame shrinks
};

// Largest source size in either direction: size x 65536 must fit in a
// signed 32-bit 16.16 position.
constexpr int32_t kMaxSourceSize = 32767;
// Smallest and largest active size in either direction: the centred
// geometry takes every size, the engine geometry keeps its first limits.
constexpr int32_t kMinActiveSize = 16;  // the engine geometry's
constexpr int32_t kMaxActiveSize = 32767;

// Where destination pixels sample the source.
enum class SamplingGeometry : uint8_t {
  // The engine's own: every row starts at 0 when enlarging and half a pixel
  // (or half the step's fraction) in otherwise; the fixed cubic lines the
  // first and last pixels up with the source's when enlarging; the bilinear
  // copy samples the first and last source pixels; the widened horizontal
  // cubic has a = -1.
  Engine,
  // Pixel centres aligned: destination pixel i samples (i + 1/2) x source /
  // destination - 1/2 in every filter (16.16, the step truncated and the
  // start (step - 1) / 2 rounded down), positions outside the source read
  // its edge pixels, every row pixel is rounded alike, and the widened cubic
  // has a = -0.75 both ways.
  Centred,
};

// What the fourth byte of every written pixel holds.
enum class FourthByteRule : uint8_t {
  Engine,    // as the engine's arithmetic leaves it (0 at the picture's left
             // and right edges, in the scalar forms and in the border)
  Channel,   // filtered like the colours everywhere; 0xFF in the border
  Opaque,    // 0xFF
};

// What the fourth byte means to the colours.
enum class AlphaRule : uint8_t {
  Channel,        // nothing: a channel like the colours
  Straight,       // straight alpha: the colours premultiplied before the
                  // horizontal pass, divided back as each row's final step
  Premultiplied,  // premultiplied alpha: each row's colours clamped to alpha
};

// Where a plane's samples sit against its pixel grid, in one direction of
// the centred geometry: at the centres of its pixels (pixel i of the
// picture at (i + 1/2) x source / picture - 1/2), or, for chroma halved
// against luma, on the first luma sample of each pair (at (i + 1/4) x
// source / picture - 1/4).
enum class Siting : uint8_t { Centre, CoSited };

// Where the picture lies in the destination, in pixels.
struct PictureRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// What an engine is set up for.
struct EngineConfig {
  PictureRect picture;
  bool letterbox = false;  // the destination around the picture is filled
  FilterMode mode = kFilterCubic;
  uint32_t fillColour = 0;  // the bands' colour as a pixel: blue in byte 0, red in byte 2
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  const PackedKernels* kernels = nullptr;  // null: the fastest set this CPU runs
  ArithmeticForms arithmetic;  // the forms; the edge and fourth-byte flags are setup's
  SamplingGeometry geometry = SamplingGeometry::Engine;
  FourthByteRule fourthByte = FourthByteRule::Engine;
  AlphaRule alpha = AlphaRule::Channel;  // with FourthByteRule::Channel only
  // Bytes a pixel: 4 for the 32-bit pixels, whose fourth byte follows the
  // rules above; 1, 2 or 3 for a plane whose every byte is a channel, in
  // the centred geometry and the packed forms (fillColour's low bytes fill
  // its bands).
  int32_t channels = 4;
  Siting horizontalSiting = Siting::Centre;
  Siting verticalSiting = Siting::Centre;
};

// The smallest picture side of a geometry.
inline int32_t minimumPictureSize(SamplingGeometry geometry) {
  return geometry == SamplingGeometry::Centred ? 1 : kMinActiveSize;
}

// The narrowest and lowest source a filter serves in a geometry; every
// source up to kMaxSourceSize at least this large fits a picture of the
// active limits.
struct SourceMinimum {
  int32_t width = 1, height = 1;
};
SourceMinimum minimumSource(FilterMode mode, SamplingGeometry geometry);

// Why a setup would be refused before anything is allocated.
enum class SizeProblem {
  None,
  ActiveTooSmall,  // active width or height below the geometry's minimum
  ActiveTooLarge,  // active width or height above kMaxActiveSize
  SourceSize,      // a source the passes of this mode cannot serve
};
SizeProblem checkSizes(FilterMode mode, SamplingGeometry geometry, int32_t activeWidth,
                       int32_t activeHeight, int32_t srcWidth, int32_t srcHeight);

// How a frame's picture rows are made.
enum class Driver : uint8_t {
  Copy,       // the rows of the source, byte for byte
  Nearest,    // a direct pass: the point-sampled copy
  Bilinear,   // a direct pass: the bilinear copy
  Separable,  // a row pass into a ring of rows, a column pass out of it
};

// One direction of a separable filter: its kernel family, its taps, the
// widened kernel's shape, and where pixel or row k samples (start + k x
// step, 16.16).
struct AxisPlan {
  KernelFamily family = KernelFamily::Cubic;
  TapKernel shape = TapKernel::Tent;  // a Tap family's widened kernel
  int32_t taps = 0;
  int32_t start = 0;
  int32_t step = 0;
  std::size_t tableEntries = 0;  // the Tap family's TapTable
};

// Where a direct pass samples, in 32.32: columns along a row, and the
// source row of picture row j at rowStart + j x rowStep, clamped to the
// source's rows.
struct DirectPlan {
  DirectColumns columns;
  bool blendsRows = false;  // the bilinear copy reads the row below too
  // The centred bilinear copy: 14-bit weights from positions rounded to
  // 2^-14 pixel, rather than 16 levels truncated.
  bool roundedWeights = false;
  int64_t rowStart = 0;
  int64_t rowStep = 0;
};

// The sizes of one band's row buffers, in elements of their arrays: ring
// rows of rowLength words in block, and the doubled index ring (2 x taps
// - 1 entries) so that any taps consecutive entries from a slot below taps
// name every ring row once; and the words of the source rows premultiplied
// for straight alpha (one row for the separable filters, two for the
// bilinear copy).
struct RowBufferSizes {
  std::size_t blockElements = 0;
  std::size_t ringEntries = 0;
  std::size_t rowLength = 0;
  std::size_t scratchElements = 0;
  // Picture rows made apart and copied out: rows of 1 to 3 bytes a pixel,
  // which the column kernels write as whole words, where a row does not
  // end on a word or does not start on one.
  std::size_t stagedElements = 0;
  std::size_t bytes() const {
    return (blockElements + scratchElements + stagedElements) * sizeof(uint32_t) +
           ringEntries * sizeof(uint32_t*);
  }
};

// Every decision a frame depends on and every allocation a setup makes,
// from the config alone: setup allocates what the plan says, and the memory
// a scaler will take is read from it without allocating.
struct EnginePlan {
  PictureRect picture;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  Driver driver = Driver::Copy;
  ArithmeticForms arithmetic;       // with the edge and fourth-byte flags resolved
  SamplingGeometry geometry = SamplingGeometry::Engine;
  bool opaque = false;              // 0xFF is written into every pixel's fourth byte
  AlphaRule alpha = AlphaRule::Channel;
  int32_t channels = 4;             // bytes a pixel (see EngineConfig::channels)
  // The words of a picture row that the column kernels make: the picture
  // width, or for pixels of 1 to 3 bytes the row's bytes over 4, rounded
  // up (their arithmetic is per byte, so a row of bytes is a row of words).
  int32_t columnWords = 0;
  bool rowsEndInWord = false;       // a picture row's bytes are not whole words
  bool bands = false;               // the destination around the picture is filled
  uint32_t bandPixel = 0;           // what fills it
  const PackedKernels* kernels = nullptr;
  DirectPlan direct;
  AxisPlan horizontal, vertical;
  RowRanges rowRanges;              // of the horizontal pass
  bool cubicTable = false;
  std::size_t rowPlanBytes = 0;     // the packed row filter's plan (OwnedRowPlan)
  // The 4-tap cubic in both directions, centred and packed, enlarging the
  // height and not shrinking the width: the rows between the two passes
  // are wide (four 16-bit lanes per pixel in 12.4 fixed point,
  // cubicRowWide), so only the column pass rounds to bytes. At an
  // unchanged height the rows stay bytes, so that the frame is the
  // horizontal pass's rows exactly; where the fixed cubic shrinks, its
  // aliasing outweighs the rounding the wide rows save, and their extra
  // memory traffic costs up to a tenth of the frame's time.
  bool wideRows = false;
  RowBufferSizes rows;  // each band's, twice the words for wide rows
  // The bilinear copy's copy of the last row of one call of the row input,
  // which the next call's first picture rows blend with: source-width
  // words.
  std::size_t heldRowElements = 0;
  // The engine's own allocations: tables, row plan and band 0's rows.
  std::size_t bytes() const;
};

// The intermediate rows one band of a frame works in: the engine's own, or
// a further set of the same sizes for each extra thread that makes a band of
// the frame's rows at the same time.
struct RowBuffers {
  OwnedArray<uint32_t> block;
  OwnedArray<uint32_t*> ring;
  OwnedArray<uint32_t> scratch;  // premultiplied source rows
  OwnedArray<uint32_t> staged;   // picture rows made apart (RowBufferSizes)
};

// The source rows a driver may read now: rows first to end - 1 (all of
// them for a whole frame; those of one call of the row input), and a copy
// of row first - 1 where the driver keeps one (held, else null).
struct SourceRows {
  const uint8_t* firstRow = nullptr;  // row first
  std::ptrdiff_t stride = 0;
  int32_t first = 0, end = 0;
  const uint32_t* held = nullptr;

  bool has(int32_t r) const { return (r >= first && r < end) || (r == first - 1 && held); }
  const uint32_t* row(int32_t r) const {
    return r < first ? held
                     : reinterpret_cast<const uint32_t*>(firstRow + std::ptrdiff_t(r - first) * stride);
  }
};
// Every row of a source frame.
inline SourceRows wholeSource(const SourceView& source) {
  return {source.pixels, source.stride, 0, source.height, nullptr};
}

// How far one band of a frame has come: its next picture row and the
// driver's place in the source. A driver makes picture rows while the rows
// they need are in its SourceRows, and stops where one is not: a whole
// frame runs it once, the row input once for each call.
struct RowWalk {
  int32_t y = 0;       // the next picture row to make
  int32_t endRow = 0;  // one past the band's last picture row
  // The separable driver: the vertical fraction, the next source row to
  // take into the ring (before the edges' clamp), the oldest slot, the
  // newest source row and its slot, and the rows still to take before the
  // next picture row (at the start, the whole first window).
  int32_t fraction = 0;
  int32_t rowsTaken = 0;
  int32_t head = 0;
  int32_t newest = -1;
  int32_t newestSlot = 0;
  int32_t pending = 0;
  // The bilinear copy with straight alpha: the source rows whose
  // premultiplied copies the band's two scratch rows hold, -1 for none.
  int32_t premultiplied[2] = {-1, -1};
};

struct ResizeEngine;
// Makes the picture rows of walk the rows in source allow, advancing walk.
using RowsDriver = void (*)(const ResizeEngine& engine, const RowBuffers& buffers, RowWalk& walk,
                            const SourceRows& source, const DestinationView& picture);

struct ResizeEngine {
  EnginePlan plan;
  RowsDriver runRows = nullptr;
  // The separable filters' passes, and the direct copies' pass.
  RowPass rowPass;
  ColumnPass columnPass;
  DirectPass directPass;
  // One first step for every source row the passes read, or null: the
  // colours premultiplied by alpha, into a scratch row of the band.
  void (*prepareRow)(uint32_t* dst, const uint32_t* src, int32_t width) = nullptr;
  // One final step for every picture row, or null: the opaque fourth byte,
  // or the alpha rule's division by alpha or clamp to it.
  void (*finishRow)(uint32_t* row, int32_t width) = nullptr;
  // What the passes read: the widened kernels of the directions that
  // shrink, in the layout of the filter form; the fixed cubic's table; the
  // packed row filter's plan.
  OwnedArray<int32_t> hTapTable;
  OwnedArray<int32_t> vTapTable;
  std::unique_ptr<CubicTable> cubicTable;
  OwnedRowPlan hPlan;
  // The row pass over pixels of 1 to 3 bytes: each picture pixel's sample
  // and the weights of every phase.
  OwnedArray<RowSample> channelSamples;
  OwnedArray<int16_t> channelWeights;
  OwnedArray<int32_t> channelGroups;  // their middle range as ByteRowGroups, for sets that read it
  OwnedArray<uint8_t> pixelGroupStorage;  // the 3-byte rows' group layout, if any
  ChannelRowGroups pixelGroups;
  RowBuffers rows;  // band 0's rows
  OwnedArray<uint32_t> heldRow;  // the row input's copy of a source row
};

// The walk of picture rows firstRow to endRow - 1 from their start.
RowWalk beginWalk(const EnginePlan& plan, int32_t firstRow, int32_t endRow);

// The first tap of a row pass over pixels of 1 to 3 bytes, counted from the
// position's whole part: the cubic's n - 1, a widened kernel's n + 1 -
// taps / 2, the linear blend's n.
int32_t channelFirstTap(const AxisPlan& horizontal);

// The plan of a setup for config, allocating nothing. False when the sizes
// are refused.
bool planEngine(const EngineConfig& config, EnginePlan& plan);

// Sets the engine up afresh for config, releasing what it held. False when
// the sizes are refused or an allocation fails; the engine then holds
// nothing that a frame could use.
bool setupEngine(ResizeEngine& engine, const EngineConfig& config);

// Row buffers of the sizes the engine's plan gives (for the copies, only
// the bilinear copy's scratch rows of straight alpha), with the ring index
// filled. False when an allocation fails.
bool allocateRowBuffers(const EnginePlan& plan, RowBuffers& buffers);

}  // namespace zelmar
