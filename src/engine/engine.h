// The resize engine's state: everything a frame needs, chosen and allocated
// once at setup (the geometry, the kernel set and arithmetic forms, the
// weight tables in the layout those forms read, the row plan and the row
// buffers) and owned by the engine. The frame path (engine/frame.h) only
// reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kernels/kernels.h"
#include "kernels/owned_array.h"
#include "kernels/row_plan.h"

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

// Where the picture lies in the destination, in pixels.
struct PictureRect {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// What an engine is set up for.
struct EngineConfig {
  PictureRect picture;
  bool letterbox = false;  // the destination around the picture is filled
  FilterMode mode = kFilterCubic;
  uint32_t fillColour = 0;  // red in byte 0, green in byte 1, blue in byte 2
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  const PackedKernels* kernels = nullptr;  // null: the fastest set this CPU runs
  // The filter and blend forms; its edge rounding and fourth-byte flags
  // follow geometry and fourthByte.
  ArithmeticForms arithmetic;
  SamplingGeometry geometry = SamplingGeometry::Engine;
  FourthByteRule fourthByte = FourthByteRule::Engine;
};

// The intermediate rows one band of a frame works in: the engine's own, or
// a further set of the same sizes for each extra thread that makes a band of
// the frame's rows at the same time. The fixed cubic keeps four rows of the
// active width in block; the linear and cubic filters keep vTapCount ring
// rows, with the doubled index ring (2 x vTapCount - 1 entries into block)
// so that any vTapCount consecutive entries from a slot below vTapCount name
// every row once.
struct RowBuffers {
  OwnedArray<uint32_t> block;
  OwnedArray<uint32_t*> ring;
};

// The sizes of one band's row buffers, in elements of their arrays; setup
// decides them before allocating, and allocates exactly these.
struct RowBufferSizes {
  std::size_t blockElements = 0;
  std::size_t ringEntries = 0;
  std::size_t rowLength = 0;  // elements of block from one ring row to the next
  std::size_t bytes() const {
    return blockElements * sizeof(decltype(RowBuffers::block)::element_type) +
           ringEntries * sizeof(decltype(RowBuffers::ring)::element_type);
  }
};

// Every allocation a setup makes, decided from the sizes and options before
// any is made: setup allocates what the plan says, and the memory a scaler
// will take is read from it without allocating.
struct EnginePlan {
  int32_t activeHeight = 0;  // the picture rows that bands of a frame share
  int32_t hTapCount = 0;
  int32_t vTapCount = 0;
  std::size_t hTapTableEntries = 0;  // 0: the direction does not shrink
  std::size_t vTapTableEntries = 0;
  bool cubicTable = false;
  std::size_t rowPlanBytes = 0;  // the packed row filter's plan (OwnedRowPlan)
  // The 4-tap cubic in both directions, centred and packed, enlarging the
  // height and not shrinking the width: the rows between the two filters
  // are wide (four 16-bit lanes per pixel in 12.4 fixed point,
  // cubicRowWide), so only the column filter rounds to bytes. At an
  // unchanged height the rows stay bytes, so that the frame is the
  // horizontal filter's rows exactly; where the fixed cubic shrinks, its
  // aliasing outweighs the rounding the wide rows save, and their extra
  // memory traffic costs up to a tenth of the frame's time.
  bool wideRows = false;
  RowBufferSizes rows;           // each band's, twice the words for wide rows
  // The engine's own allocations: tables, row plan and band 0's rows.
  std::size_t bytes() const;
};

struct ResizeEngine {
  int32_t activeWidth = 0;
  int32_t activeHeight = 0;
  PictureRect picture;  // activeWidth x activeHeight at its left, top
  FilterMode filterMode = kFilterNearest;
  uint32_t fillColour = 0;  // red in byte 0, green in byte 1, blue in byte 2
  bool letterbox = false;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  SamplingGeometry geometry = SamplingGeometry::Engine;
  bool opaque = false;  // 0xFF is written into every pixel's fourth byte
  // Every filter at these sizes gives the source back byte for byte (the
  // centred geometry at equal sizes, the fourth byte filtered or opaque), so
  // frames copy their rows.
  bool copiesSource = false;
  KernelChoice kernels;
  // Widened kernels of the linear and cubic filters in each direction that shrinks, in the
  // layout of kernels.arithmetic.filters; null in a direction that does not.
  OwnedArray<int32_t> hTapTable;
  OwnedArray<int32_t> vTapTable;
  int32_t hTapCount = 0;
  int32_t vTapCount = 0;
  // The fixed kernel of an exact 2:1 shrink in the packed form, in each
  // direction, or None.
  HalfSize hHalf = HalfSize::None;
  HalfSize vHalf = HalfSize::None;
  std::unique_ptr<CubicTable> cubicTable;  // when a direction uses the fixed cubic
  RowBuffers rows;                         // band 0's rows
  EnginePlan plan;                         // what setup allocated
  // Where each destination pixel of a cubic or tap row reads, with the
  // weights laid out for the kernel set; empty for the other filters and in
  // the scalar forms.
  OwnedRowPlan hPlan;
};

// Why a setup would be refused before anything is allocated.
enum class SizeProblem {
  None,
  ActiveTooSmall,  // active width or height below kMinActiveSize
  ActiveTooLarge,  // active width or height above kMaxActiveSize
  SourceSize,      // a source the drivers of this mode cannot serve
};
SizeProblem checkSizes(FilterMode mode, int32_t activeWidth, int32_t activeHeight,
                       int32_t srcWidth, int32_t srcHeight);
// The narrowest and lowest source a filter serves; every source up to
// kMaxSourceSize at least this large fits a picture of the active limits.
struct SourceMinimum {
  int32_t width = 1, height = 1;
};
SourceMinimum minimumSource(FilterMode mode);

// Sets the engine up afresh for config, releasing what it held. False when
// the sizes are refused or an allocation fails; the engine then holds
// nothing that a frame could use.
bool setupEngine(ResizeEngine& engine, const EngineConfig& config);

// The plan of a setup for config, allocating nothing. False when the sizes
// are refused.
bool planEngine(const EngineConfig& config, EnginePlan& plan);

// Row buffers of the sizes the engine's plan gives (none for the stretch
// copies), with the ring index filled. False when an allocation fails.
bool allocateRowBuffers(const ResizeEngine& engine, RowBuffers& buffers);

// Words (32-bit) of one ring row: the active width rounded up to even,
// twice that for wide rows.
inline int32_t ringRowLength(int32_t activeWidth, bool wideRows) {
  return ((activeWidth + 1) & ~1) * (wideRows ? 2 : 1);
}
inline int32_t ringRowLength(const ResizeEngine& engine) {
  return ringRowLength(engine.activeWidth, engine.plan.wideRows);
}

}  // namespace zelmar
