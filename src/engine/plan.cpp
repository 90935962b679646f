// SPDX-License-Identifier: MIT
// Planning: a config resolved into every decision a frame depends on and
// every size setup will allocate, with nothing allocated. The filter mode is
// read once, into its traits (traitsOf); the driver, each direction's
// kernel family, taps and sampling, the copies' sampling, and the forms'
// edge and fourth-byte flags all come out of this file.
#include <cstdint>

#include "engine/engine.h"
#include "engine/row_geometry.h"
#include "engine/weight_tables.h"
#include "kernels/byte_row_groups.h"
#include "kernels/channel_row_groups.h"
#include "kernels/fixed_point.h"

namespace zelmar {

namespace {

constexpr uint32_t kOpaqueByte = 0xFF000000u;

// What each filter mode is made of. This is the one place the mode is read:
// everything after works from these traits.
struct FilterTraits {
  Driver driver = Driver::Separable;
  KernelFamily keeping = KernelFamily::Cubic;    // a direction that is not shrunk
  KernelFamily shrinking = KernelFamily::Cubic;  // a direction that is
  TapKernel widened = TapKernel::Tent;           // the shape of a shrinking Tap family
  // The engine geometry's fixed cubic: the first and last pixels line up
  // with the source's when enlarging, and both directions start half the
  // step's fraction in.
  bool alignedEnds = false;
  SourceMinimum minimum;
};

FilterTraits traitsOf(FilterMode mode) {
  FilterTraits t;
  switch (mode) {
    case kFilterNearest: t.driver = Driver::Nearest; break;
    case kFilterBilinear: t.driver = Driver::Bilinear; break;
    case kFilterFixedCubic:
      t.alignedEnds = true;
      t.minimum = {3, 1};  // the rows read pixels 0 to 2 from the left edge
      break;
    case kFilterLinear:
      t.keeping = KernelFamily::Linear;
      t.shrinking = KernelFamily::Tap;
      t.minimum = {1, 2};  // the ring starts with rows 0 and 1
      break;
    case kFilterCubic:
      t.shrinking = KernelFamily::Tap;
      t.widened = TapKernel::CubicVertical;
      t.minimum = {3, 3};  // rows and pixels 0 to 2
      break;
  }
  return t;
}

// Whether the passes can serve a source of this size in this mode: every
// position must fit in 16.16. In the engine geometry the kernels read a
// fixed number of pixels or rows from each edge (its active size is at
// least kMinActiveSize, so a source below the minimum is never shrunk); the
// centred geometry's edge ranges clamp every tap to the source.
bool sourceFits(const SourceMinimum& least, int32_t srcW, int32_t srcH) {
  if (srcW > kMaxSourceSize || srcH > kMaxSourceSize) return false;
  return srcW >= least.width && srcH >= least.height;
}

// The step of a centred direction in 16.16: the ratio truncated, made odd
// by one unit where it is even but for a multiple of 512. With an odd step
// the positions of pixels k and act - 1 - k (laid symmetrically below) sum
// to one unit under the mirror's, which the 1/256-pixel phases then mirror
// exactly over an even count and everywhere but at every 256th pixel from
// the middle over an odd one; a multiple of 512 (every exact power-of-two
// ratio among them) gives every pixel one phase that mirrors as it is.
int32_t centredStep(int32_t src, int32_t act) {
  const int32_t step = ringStep(src, act);
  return (step & 1) == 0 && (step & 0x1FF) != 0 ? step + 1 : step;
}

// The first position of a centred direction in 16.16. Pixel k sits at
// (k + 1/2) x src / act - 1/2; with the step truncated, the positions are
// laid symmetrically about the source's middle, so that pixels k and
// act - 1 - k lie equally far from its two ends and the mirror image of a
// row samples the mirror positions. Co-sited, pixel k sits at (k + 1/4) x
// src / act - 1/4 from the first pixel. Either way 1/512 pixel is added, so
// that the kernels, which truncate positions to 1/256 pixel, take the
// nearest phase.
int32_t centredStart(int32_t src, int32_t act, int32_t step, Siting siting) {
  constexpr int32_t kPhaseRounding = 0x80;
  if (siting == Siting::CoSited) return ((step - 0x10000) >> 2) + kPhaseRounding;
  const int64_t span = int64_t(src - 1) * 0x10000 - int64_t(act - 1) * step;
  return int32_t(span >> 1) + kPhaseRounding;
}

// One direction of a separable filter: the family of the traits for a
// direction that shrinks or not, sampling by the geometry's rule.
AxisPlan axisPlan(const FilterTraits& t, bool centred, Siting siting, int32_t src, int32_t act,
                  bool horizontal) {
  AxisPlan a;
  a.family = src > act ? t.shrinking : t.keeping;
  switch (a.family) {
    case KernelFamily::Cubic: a.taps = 4; break;
    case KernelFamily::Linear: a.taps = 2; break;
    case KernelFamily::Tap:
      // The engine geometry widens the horizontal cubic with a = -1, the
      // centred one with the vertical kernel's a = -0.75.
      a.shape = t.widened == TapKernel::CubicVertical && horizontal && !centred
                    ? TapKernel::CubicHorizontal
                    : t.widened;
      a.taps = a.shape == TapKernel::Tent ? tentTapCount(src, act) : cubicTapCount(src, act);
      a.tableEntries = std::size_t(kPhases) * a.taps;
      break;
  }
  if (centred) {
    a.step = centredStep(src, act);
    a.start = centredStart(src, act, a.step, siting);
  } else if (t.alignedEnds) {
    a.step = fixedCubicStep(src, act);
    a.start = startPhase(a.step);
  } else {
    // The widened kernels and every vertical position start at 0.
    a.step = ringStep(src, act);
    a.start = (a.family == KernelFamily::Tap || !horizontal) ? 0 : startPhase(a.step);
  }
  return a;
}

RowRanges rowRangesOf(const AxisPlan& h, int32_t width, int32_t srcWidth, bool centred) {
  switch (h.family) {
    case KernelFamily::Tap:
      return centred ? rangesWithin(width, srcWidth, h.start, h.step, 1 - h.taps / 2, h.taps / 2)
                     : tapRowRanges(width, h.taps, h.step);
    case KernelFamily::Linear:
      return centred ? rangesWithin(width, srcWidth, h.start, h.step, 0, 1)
                     : linearRowRanges(width, srcWidth, h.start, h.step);
    case KernelFamily::Cubic: break;
  }
  return cubicRowRanges(width, srcWidth, h.start, h.step);
}

// --- The copies' sampling, in 32.32 ----------------------------------------

constexpr double kFixedOne = 4294967296.0;  // 2^32: one pixel in 32.32

// Converts a double already truncated to a whole number of 2^-32 units;
// every size here keeps it far inside 64 bits.
int64_t toFixed(double units) { return int64_t(units); }

// How many of the count positions start + i * step (step >= 0) lie at or
// past threshold: the last pixels of the row.
int32_t countAtOrPast(int64_t threshold, int64_t start, int64_t step, int32_t count) {
  if (start >= threshold) return count;
  if (step == 0) return 0;
  const int64_t firstPast = (threshold - start - 1) / step + 1;  // ceil((threshold - start) / step)
  return firstPast >= count ? 0 : int32_t(count - firstPast);
}

// How many of the count positions start + i * step (step > 0) lie before
// threshold: the first pixels of the row.
int32_t countBefore(int64_t threshold, int64_t start, int64_t step, int32_t count) {
  if (start >= threshold) return 0;
  const int64_t before = (threshold - start + step - 1) / step;  // ceil
  return before >= count ? count : int32_t(before);
}

struct Axis32 {
  int64_t start = 0, step = 0;
};

// The point-sampled copy: the source pixel under each destination pixel's
// centre, the step truncated toward zero.
// Co-sited, the source pixel nearest (k + 1/4) x step - 1/4.
Axis32 nearestAxis(int32_t size, int32_t count, Siting siting) {
  Axis32 a;
  a.step = toFixed(size * kFixedOne / count);
  a.start = siting == Siting::CoSited ? (a.step + (int64_t(1) << 32)) >> 2 : a.step / 2;
  return a;
}

// The engine geometry's bilinear copy: from the first source pixel to the
// last over count - 1 steps; a single pixel samples the first.
Axis32 engineBilinearAxis(int32_t size, int32_t count) {
  Axis32 a;
  if (count > 1) a.step = toFixed((size - 1) * kFixedOne / (count - 1));
  return a;
}

// The centred geometry's: destination pixel i at (i + 1/2) x source /
// destination - 1/2 source pixels, the step truncated and the start half a
// step less half a pixel, rounded down (co-sited, a quarter of each).
Axis32 centredAxis(int32_t size, int32_t count, Siting siting) {
  Axis32 a;
  a.step = (int64_t(size) << 32) / count;
  a.start = (a.step - (int64_t(1) << 32)) >> (siting == Siting::CoSited ? 2 : 1);
  return a;
}

DirectPlan directPlan(Driver driver, bool centred, const EngineConfig& config, int32_t width,
                      int32_t height) {
  const int32_t srcW = config.sourceWidth, srcH = config.sourceHeight;
  const Siting across = config.horizontalSiting, down = config.verticalSiting;
  DirectPlan d;
  DirectColumns& c = d.columns;
  Axis32 columns, rows;
  if (driver == Driver::Nearest) {
    columns = nearestAxis(srcW, width, across);
    rows = nearestAxis(srcH, height, down);
    // Co-sited, the last pixels may lie past the last column, which they
    // copy.
    c.edge = countAtOrPast(int64_t(srcW) << 32, columns.start, columns.step, width);
    c.middle = width - c.edge;
  } else {
    d.blendsRows = true;
    d.roundedWeights = centred;
    columns = centred ? centredAxis(srcW, width, across) : engineBilinearAxis(srcW, width);
    rows = centred ? centredAxis(srcH, height, down) : engineBilinearAxis(srcH, height);
    // Pixels before column 0 read it alone; so do pixels at or past the last
    // column, which has no column after it, and in the centred copy those
    // whose position rounds to it.
    const int64_t lastColumn = int64_t(srcW - 1) << 32;
    c.left = countBefore(0, columns.start, columns.step, width);
    c.edge = countAtOrPast(centred ? lastColumn - kHalfWeightUnit : lastColumn, columns.start,
                           columns.step, width);
    if (c.left + c.edge > width) c.edge = width - c.left;
    c.middle = width - c.left - c.edge;
  }
  c.start = columns.start;
  c.step = columns.step;
  d.rowStart = rows.start;
  d.rowStep = rows.step;
  return d;
}

// The rows of one band: taps ring rows of a picture row's words, rounded up
// to even (twice the words when wide), with the doubled index.
RowBufferSizes ringSizes(int32_t words, int32_t taps, bool wideRows) {
  RowBufferSizes sizes;
  sizes.rowLength = std::size_t((words + 1) & ~1) * (wideRows ? 2 : 1);
  sizes.blockElements = std::size_t(taps) * sizes.rowLength;
  sizes.ringEntries = std::size_t(2) * taps - 1;
  return sizes;
}

}  // namespace

SourceMinimum minimumSource(FilterMode mode, SamplingGeometry geometry) {
  return geometry == SamplingGeometry::Centred ? SourceMinimum{} : traitsOf(mode).minimum;
}

SizeProblem checkSizes(FilterMode mode, SamplingGeometry geometry, int32_t activeWidth,
                       int32_t activeHeight, int32_t srcWidth, int32_t srcHeight) {
  const int32_t least = minimumPictureSize(geometry);
  if (activeWidth < least || activeHeight < least) return SizeProblem::ActiveTooSmall;
  if (activeWidth > kMaxActiveSize || activeHeight > kMaxActiveSize) return SizeProblem::ActiveTooLarge;
  if (srcWidth < 1 || srcHeight < 1 ||
      !sourceFits(minimumSource(mode, geometry), srcWidth, srcHeight))
    return SizeProblem::SourceSize;
  return SizeProblem::None;
}

int32_t channelFirstTap(const AxisPlan& h) {
  switch (h.family) {
    case KernelFamily::Tap: return 1 - h.taps / 2;
    case KernelFamily::Linear: return 0;
    case KernelFamily::Cubic: break;
  }
  return -1;
}

std::size_t EnginePlan::bytes() const {
  return (horizontal.tableEntries + vertical.tableEntries) * sizeof(int32_t) +
         (cubicTable ? sizeof(CubicTable) : 0) + rowPlanBytes + rows.bytes() +
         heldRowElements * sizeof(uint32_t);
}

bool planEngine(const EngineConfig& config, EnginePlan& plan) {
  plan = EnginePlan{};
  const int32_t width = config.picture.width, height = config.picture.height;
  const int32_t srcW = config.sourceWidth, srcH = config.sourceHeight;
  if (checkSizes(config.mode, config.geometry, width, height, srcW, srcH) != SizeProblem::None)
    return false;
  const FilterTraits traits = traitsOf(config.mode);
  const bool centred = config.geometry == SamplingGeometry::Centred;
  plan.picture = config.picture;
  plan.sourceWidth = srcW;
  plan.sourceHeight = srcH;
  plan.geometry = config.geometry;
  plan.kernels = config.kernels ? config.kernels : &bestPackedKernels();
  plan.channels = config.channels;
  const bool bytePixels = config.channels != 4;
  if (bytePixels && (!centred || config.fourthByte != FourthByteRule::Channel ||
                     config.alpha != AlphaRule::Channel || config.channels < 1 ||
                     config.channels > 4))
    return false;
  plan.columnWords = bytePixels ? int32_t((int64_t(width) * config.channels + 3) / 4) : width;
  plan.arithmetic = bytePixels ? ArithmeticForms{} : config.arithmetic;
  plan.arithmetic.roundedEdges = centred;
  plan.arithmetic.fourthByteFiltered = config.fourthByte == FourthByteRule::Channel;
  plan.opaque = config.fourthByte == FourthByteRule::Opaque;
  plan.alpha = config.alpha;
  // Straight alpha premultiplies each source row that a filter blends into
  // a scratch row of the band; the copies take their pixels whole.
  const bool premultiplies = config.alpha == AlphaRule::Straight;
  plan.bands = config.letterbox;
  plan.bandPixel = bytePixels ? config.fillColour
                             : (config.fillColour & 0xFFFFFFu) |
                                   (config.fourthByte == FourthByteRule::Engine ? 0 : kOpaqueByte);

  // At equal sizes the centred positions are whole, where every filter's
  // weights are 0 but for one 1.0; only the engine's fourth byte (0 at the
  // edges and in the scalar forms) would differ from the source.
  if (centred && config.fourthByte != FourthByteRule::Engine && width == srcW && height == srcH) {
    plan.driver = Driver::Copy;
    return true;
  }
  plan.driver = traits.driver;
  if (plan.driver != Driver::Separable) {
    plan.direct = directPlan(plan.driver, centred, config, width, height);
    if (plan.driver == Driver::Bilinear) {
      plan.heldRowElements = std::size_t(srcW);
      if (premultiplies) plan.rows.scratchElements = 2 * std::size_t(srcW);  // upper and lower
    }
    return true;
  }

  AxisPlan& h = plan.horizontal;
  AxisPlan& v = plan.vertical;
  h = axisPlan(traits, centred, config.horizontalSiting, srcW, width, true);
  v = axisPlan(traits, centred, config.verticalSiting, srcH, height, false);
  // Rows of 1 to 3 bytes a pixel take every tap of an edge pixel from
  // inside the row, clamped, whatever the family.
  const int32_t firstTap = channelFirstTap(h);
  plan.rowRanges = bytePixels ? rangesWithin(width, srcW, h.start, h.step, firstTap,
                                             firstTap + h.taps - 1)
                              : rowRangesOf(h, width, srcW, centred);
  plan.cubicTable = h.family == KernelFamily::Cubic || v.family == KernelFamily::Cubic;
  const bool packed = plan.arithmetic.filters == FilterForm::Packed;
  plan.wideRows = centred && packed && h.family == KernelFamily::Cubic &&
                  v.family == KernelFamily::Cubic && srcW <= width && height > srcH;
  if (bytePixels)
    plan.rowPlanBytes =
        std::size_t(width) * sizeof(RowSample) +
        std::size_t(kPhases) * std::size_t(h.taps) * sizeof(int16_t) +
        byteRowGroupWords(*plan.kernels, config.channels, width, h.taps, plan.wideRows) *
            sizeof(int32_t) +
        channelGroupStorage(*plan.kernels, config.channels, h.taps, h.step, width);
  else if (packed && h.family != KernelFamily::Linear)
    plan.rowPlanBytes = OwnedRowPlan::bytesFor(h.family, *plan.kernels, h.taps, width);
  plan.rows = ringSizes(plan.columnWords, v.taps, plan.wideRows);
  if (bytePixels) {
    plan.rows.stagedElements = std::size_t(kMaxColumnRows) * std::size_t(plan.columnWords);
    plan.rowsEndInWord = (int64_t(width) * config.channels) % 4 != 0;
  }
  if (premultiplies) plan.rows.scratchElements = std::size_t(srcW);
  return true;
}

}  // namespace zelmar
