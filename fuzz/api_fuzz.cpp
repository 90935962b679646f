// SPDX-License-Identifier: MIT
// Coverage-guided fuzz target over the public API: the reentrant functions
// (zelmarCreate, zelmarScale, zelmarBeginRows, zelmarPushRows, zelmarDestroy);
// for one input in eight the formats plane by plane (zelmarScalePlanes, see
// runPlanes); and for one input in eight the three original ones
// (zelmarStart, zelmarResize, zelmarStop).
//
// Every frame buffer is an exact mapping with a no-access page directly after
// it (or, when the input asks, directly before it), so a read or write past
// either end faults even without a sanitizer. The source is read-only while a
// frame runs. The options are this release's structure or, for one input in
// eight, the first release's 40 bytes filled by the exported
// (zelmarInitOptions) and ending just below a no-access page. Beyond "does
// not crash", each input checks:
//   - a refused create leaves *scaler null and returns the code of the one
//     thing that was wrong (a destination outside the limits before any
//     picture option); a create inside the documented limits succeeds, and
//     its frames write the picture the options describe (a width and height,
//     a ratio, or the old aspect) where they place it, whole (the first
//     layout: an even width by default);
//   - a refused frame returns the code of its one defect and changes no byte;
//   - bytes outside the written rectangle survive (row padding, and the
//     columns right of and rows below a smaller picture when the letterbox
//     is off), and a letterbox border holds the fill colour, its fourth byte
//     as the choice says;
//   - an opaque fourth byte is 0xFF in every written pixel, and an opaque
//     source stays opaque when the fourth byte is filtered (but where the
//     cubic truncates its sums); the colour bytes do not depend on the
//     fourth-byte choice;
//   - with straight alpha every written pixel of alpha 0 is 0 in every
//     byte, and with premultiplied alpha no colour passes its alpha;
//   - the output does not depend on what the destination held before, nor
//     on the packed kernel set (every available set, forced through
//     createScaler, gives the bytes of the default one), nor on the number
//     of threads;
//   - forms that differ only in the bilinear copy give the same bytes for
//     every other filter, and the nearest filter gives the same bytes in
//     every form;
//   - the original functions make the frame of a scaler in the engine
//     geometry and fourth byte with the even part of the width (asked for
//     so, or by the first release's options), keep the odd last column, and
//     refuse (writing nothing) when stopped or when their sizes were
//     refused.
//
//   - zelmarMemoryNeeded returns the code zelmarCreate then returns, and a
//     memory limit from the input refuses exactly when the scaler on the
//     caller's thread alone passes it, else cuts the threads' bands to fit.
//
// No input may run long or allocate much, whatever it finds later: scalers
// above kMaxScalerBytes are refused by a limit (or not made), and frames
// above kMaxFrameWork taps x pixels are not run.
//
// The guard side comes from the input unless ZELMAR_FUZZ_GUARD pins it;
// ZELMAR_FUZZ_VERBOSE prints what each input decodes to.
//
// Input layout (FuzzedDataProvider, so any byte string is a valid input):
// a control byte, the arithmetic form, the sizes, the options (the layout
// among them), the two buffer layouts, an optional defect, and the remaining
// bytes as pixel data.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "api/scaler.h"
#include "kernels/packed_kernels.h"
#include "zelmar/zelmar.h"

namespace {

[[noreturn]] void fail(const char* what, long a = 0, long b = 0) {
  std::fprintf(stderr, "zelmar api fuzz: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}
#define CHECK(cond, ...) \
  do {                   \
    if (!(cond)) fail(#cond, ##__VA_ARGS__); \
  } while (0)

// Frames whose buffers would exceed this many pixels are created and
// destroyed but not run, so that every input stays fast.
constexpr int64_t kMaxRunPixels = 600000;
// Nor are frames whose work (taps x pixels, see frameWork) passes this: the
// size of the buffers says nothing of the work of a tall source shrunk into
// a wide picture (11 x 32767 into 32767 x 16 with the cubic: 9 x 10^9).
// An input makes up to about ten frames.
constexpr int64_t kMaxFrameWork = 40000000;
// A scaler that would hold more than this is refused by a memory limit or,
// where the options have no such field, not made: what the library
// allocates stays far below the run's -rss_limit_mb.
constexpr uint64_t kMaxScalerBytes = uint64_t(192) << 20;

std::size_t pageSize() {
  static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
  return size;
}

// An exact byte range inside its own mapping, fenced by no-access pages.
class GuardedBuffer {
 public:
  GuardedBuffer(std::size_t bytes, bool guardBefore) : bytes_(bytes) {
    const std::size_t page = pageSize();
    usable_ = (bytes + page - 1) / page * page;
    if (usable_ == 0) usable_ = page;
    mapBytes_ = usable_ + 2 * page;
    void* m = mmap(nullptr, mapBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) fail("mmap", long(mapBytes_));
    map_ = static_cast<uint8_t*>(m);
    if (mprotect(map_, page, PROT_NONE) || mprotect(map_ + page + usable_, page, PROT_NONE))
      fail("mprotect");
    first_ = guardBefore ? map_ + page : map_ + page + usable_ - bytes;
  }
  ~GuardedBuffer() { munmap(map_, mapBytes_); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  uint8_t* first() const { return first_; }
  std::size_t bytes() const { return bytes_; }
  void readOnly(bool on) {
    if (mprotect(map_ + pageSize(), usable_, on ? PROT_READ : PROT_READ | PROT_WRITE))
      fail("mprotect");
  }

 private:
  uint8_t* map_ = nullptr;
  uint8_t* first_ = nullptr;
  std::size_t bytes_ = 0, usable_ = 0, mapBytes_ = 0;
};

// How a frame's rows sit in memory.
struct Layout {
  int32_t width = 0, height = 0;
  ptrdiff_t stride = 0;  // bytes; negative for bottom-up

  std::size_t spanBytes() const {
    const std::size_t magnitude = std::size_t(stride < 0 ? -stride : stride);
    return magnitude * std::size_t(height - 1) + std::size_t(width) * 4;
  }
  uint8_t* rowZero(uint8_t* first) const {
    const std::size_t magnitude = std::size_t(stride < 0 ? -stride : stride);
    return first + (stride < 0 ? magnitude * std::size_t(height - 1) : 0);
  }
};

// The per-byte loops of the harness run without coverage: their
// comparisons say nothing about the library, and tracing them was most of
// the time of a run.
#define ZELMAR_FUZZ_PLAIN __attribute__((no_sanitize("coverage")))

ZELMAR_FUZZ_PLAIN uint8_t patternByte(uint32_t seed, std::size_t i) {
  uint32_t x = seed ^ uint32_t(i) * 0x9E3779B1u;
  x ^= x >> 15;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  return uint8_t(x);
}

ZELMAR_FUZZ_PLAIN void fillPattern(uint8_t* p, std::size_t n, uint32_t seed) {
  for (std::size_t i = 0; i < n; ++i) p[i] = patternByte(seed, i);
}

// Bytes of the destination span that a successful frame writes.
struct Written {
  int32_t columns = 0, rows = 0;
};

// Offset of the first byte in the span that differs from the fill pattern
// outside the written rectangle, or -1.
ZELMAR_FUZZ_PLAIN long firstChangedOutside(const Layout& d, const Written& w, const uint8_t* first, uint32_t seed) {
  const std::size_t magnitude = std::size_t(d.stride < 0 ? -d.stride : d.stride);
  for (int32_t memRow = 0; memRow < d.height; ++memRow) {
    const int32_t y = d.stride < 0 ? d.height - 1 - memRow : memRow;
    const std::size_t base = std::size_t(memRow) * magnitude;
    const std::size_t end = memRow == d.height - 1 ? base + std::size_t(d.width) * 4 : base + magnitude;
    const std::size_t from = y < w.rows ? base + std::size_t(w.columns) * 4 : base;
    for (std::size_t i = from; i < end; ++i)
      if (first[i] != patternByte(seed, i)) return long(i);
  }
  return -1;
}

ZELMAR_FUZZ_PLAIN std::vector<uint8_t> writtenBytes(const Layout& d, const Written& w, const uint8_t* first) {
  std::vector<uint8_t> out;
  const uint8_t* row0 = d.rowZero(const_cast<uint8_t*>(first));
  for (int32_t y = 0; y < w.rows; ++y) {
    const uint8_t* r = row0 + ptrdiff_t(y) * d.stride;
    out.insert(out.end(), r, r + std::size_t(w.columns) * 4);
  }
  return out;
}

ZELMAR_FUZZ_PLAIN void fillCycled(uint8_t* p, std::size_t n, const std::vector<uint8_t>& bytes) {
  for (std::size_t i = 0; i < n; ++i) p[i] = bytes[i % bytes.size()];
}

uint32_t swapRedBlue(uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// In a letterboxed frame (rows of width pixels, tight), the index of the
// first border pixel that is not the fill colour, or -1. The picture is
// centred; an odd border puts its extra pixel or row right or below.
ZELMAR_FUZZ_PLAIN long firstWrongBorderPixel(const std::vector<uint8_t>& frame, int32_t width,
                                             int32_t height, int32_t pictureWidth,
                                             int32_t pictureHeight, uint32_t colour) {
  const int32_t top = (height - pictureHeight) / 2, left = (width - pictureWidth) / 2;
  for (int32_t y = 0; y < height; ++y) {
    const bool bandRow = y < top || y >= top + pictureHeight;
    for (int32_t x = 0; x < width; ++x) {
      if (!bandRow && x >= left && x < left + pictureWidth) continue;
      uint32_t p;
      std::memcpy(&p, &frame[(std::size_t(y) * width + x) * 4], 4);
      if (p != colour) return long(y) * width + x;
    }
  }
  return -1;
}

int32_t pickSize(FuzzedDataProvider& in) {
  static const int32_t kEdges[] = {std::numeric_limits<int32_t>::min(), -1, 0, 1, 2, 3, 4, 15, 16,
                                   17, 32767, 32768, std::numeric_limits<int32_t>::max()};
  if (in.ConsumeIntegralInRange<int>(0, 15) == 15) return in.PickValueInArray(kEdges);
  return in.ConsumeIntegralInRange<int32_t>(1, 300);
}

double pickAspect(FuzzedDataProvider& in) {
  static const double kAspects[] = {0.0, 0.5625, 0.75, 1.0, 1.5, -1.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(), 1e-300, 0.1};
  if (in.ConsumeBool()) return in.PickValueInArray(kAspects);
  return in.ConsumeFloatingPointInRange<double>(0.0, 1.0);
}

// A picture ratio: mostly none, else a common shape, an extreme one, or any.
double pickPictureAspect(FuzzedDataProvider& in) {
  static const double kRatios[] = {16.0 / 9, 4.0 / 3, 1.0,  2.39, 0.5625, 9.0 / 16,
                                   0.25,     8.0,     0.01, 100.0, 1e-300, 1e300};
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: return in.PickValueInArray(kRatios);
    case 1: return in.ConsumeFloatingPointInRange<double>(0.05, 20.0);
    default: return 0.0;
  }
}

// Row layout of one buffer: tight, padded, bottom-up, padded bottom-up.
Layout pickLayout(FuzzedDataProvider& in, int32_t width, int32_t height) {
  Layout l;
  l.width = width;
  l.height = height;
  const int kind = in.ConsumeIntegralInRange<int>(0, 3);
  const int32_t padPixels = (kind & 1) ? in.ConsumeIntegralInRange<int32_t>(1, 17) : 0;
  l.stride = (ptrdiff_t(width) + padPixels) * 4;
  if (kind & 2) l.stride = -l.stride;
  return l;
}

enum Defect {
  kNone,
  kNullScaler,
  kNullSource,
  kNullDestination,
  kShortSourceStride,
  kShortDestinationStride,
  kMisalignedSource,
  kMisalignedDestination,
  kOddSourceStride,
  kOddDestinationStride,
  kOverlap,
  kHugeSourceStride,
  kHugeDestinationStride,
  kDefectCount
};

// Option defects for zelmarCreate; each has one expected code.
enum OptionDefect {
  kOptionsFine,
  kStructSize,
  kFilterValue,
  kPictureWidthNegative,
  kPictureWidthTooWide,
  kThreadsNegative,
  kThreadsTooMany,
  kNullScalerOut,
  kArithmeticValue,
  kGeometryValue,
  kFourthByteValue,
  kPictureHeightNegative,
  kPictureHeightTooHigh,
  kPictureAspectValue,
  kPictureAspectWithSize,
  kAlphaValue,
  kOptionDefectCount
};

// The defects in fields the first release's 40 bytes do not have.
bool pastFirstLayout(int defect) {
  return defect == kGeometryValue || defect == kFourthByteValue ||
         defect == kPictureHeightNegative || defect == kPictureHeightTooHigh ||
         defect == kPictureAspectValue || defect == kPictureAspectWithSize ||
         defect == kAlphaValue;
}

ptrdiff_t hugeStride(FuzzedDataProvider& in) {
  static const ptrdiff_t kHuge[] = {std::numeric_limits<ptrdiff_t>::min(),
                                    std::numeric_limits<ptrdiff_t>::max() & ~ptrdiff_t(3),
                                    ptrdiff_t(std::numeric_limits<int32_t>::min()),
                                    ptrdiff_t(std::numeric_limits<int32_t>::max()) + 1,
                                    -ptrdiff_t(std::numeric_limits<int32_t>::max()) - 1,
                                    ptrdiff_t(1) << 40, -(ptrdiff_t(1) << 40)};
  return in.PickValueInArray(kHuge);
}

bool sizeInRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// The arithmetic byte: with the top bit clear the default form stays; else
// bit 0 picks the packed form and, without it, bit 2 picks the scalar form
// whose bilinear copy computes in floating point over the integer one.
int32_t arithmeticOfByte(uint8_t b) {
  if (!(b & 0x80) || (b & 1)) return ZELMAR_ARITHMETIC_PACKED;
  return (b & 4) ? ZELMAR_ARITHMETIC_SCALAR : ZELMAR_ARITHMETIC_SCALAR_INTEGER;
}

// The forms that must give the same bytes as option for filter (-1 for
// none): the two scalar forms differ only in the bilinear copy, and the
// nearest filter copies pixels in every form (the forms are 0 to 2).
std::array<int32_t, 2> formsAgreeingWith(int32_t option, int32_t filter) {
  if (filter == ZELMAR_FILTER_NEAREST) return {(option + 1) % 3, (option + 2) % 3};
  if (filter == ZELMAR_FILTER_BILINEAR) return {-1, -1};
  if (option == ZELMAR_ARITHMETIC_SCALAR) return {ZELMAR_ARITHMETIC_SCALAR_INTEGER, -1};
  if (option == ZELMAR_ARITHMETIC_SCALAR_INTEGER) return {ZELMAR_ARITHMETIC_SCALAR, -1};
  return {-1, -1};
}

// Taps in one direction, at least as many as the filter takes: 2 or 4
// where it does not shrink, about 2 or 4 for every source pixel or row
// under a destination one where it does (the widened tent and cubic).
int64_t tapsOf(int32_t filter, int64_t src, int64_t dst) {
  const int64_t base = filter == ZELMAR_FILTER_LINEAR ? 2 : 4;
  if (filter == ZELMAR_FILTER_FIXED_CUBIC || src <= dst) return base;
  return base * ((src + dst - 1) / dst + 1);
}

// Taps x pixels of one frame of a w x h picture in both passes: every
// source row the vertical taps take is filtered across the picture, and
// every picture pixel sums its vertical taps; a stretch copy reads a few
// pixels for each it writes.
int64_t frameWork(int32_t filter, int64_t w, int64_t h, int64_t sw, int64_t sh) {
  if (filter == ZELMAR_FILTER_NEAREST || filter == ZELMAR_FILTER_BILINEAR) return h * w * 4;
  const int64_t across = tapsOf(filter, sw, w), down = tapsOf(filter, sh, h);
  return std::min<int64_t>(sh + down, h * down) * w * across + h * w * down;
}

// The letterbox height of the first release's aspect: width x aspect / 0.75
// rows at the shape of width x height, truncated, at most height; an
// aspect outside (0, 1], NaN included, counts as 1.
int64_t oldAspectHeight(int64_t width, int64_t height, double aspect) {
  const double e = (aspect > 0 && aspect <= 1) ? aspect : 1.0;
  const double rows = std::trunc((double(width) * e) / ((double(width) / double(height)) * 0.75));
  return rows <= double(height) ? int64_t(rows) : height;
}

// The picture that valid options describe for a destination inside the
// limits. A height of -1 is the old letterbox aspect's, which only the range
// check covers.
struct ExpectedPicture {
  int64_t width = 0, height = 0;
  bool letterbox = false;
};
ExpectedPicture expectedPicture(const ZelmarOptions& o, bool firstLayout, int32_t dw, int32_t dh) {
  ExpectedPicture p;
  if (!firstLayout && o.pictureAspect != 0) {
    // The largest picture of the ratio, always centred with bands.
    const double r = o.pictureAspect;
    if (double(dw) >= dh * r) {
      p.height = dh;
      p.width = std::min<int64_t>(std::llround(dh * r), dw);
    } else {
      p.width = dw;
      p.height = std::min<int64_t>(std::llround(dw / r), dh);
    }
    p.letterbox = true;
    return p;
  }
  p.width = o.pictureWidth ? o.pictureWidth : firstLayout ? (dw & ~1) : dw;
  p.letterbox = o.letterbox != 0;
  p.height = !firstLayout && o.pictureHeight ? o.pictureHeight : p.letterbox ? -1 : dh;
  return p;
}

// What a border pixel holds for the fill colour option.
uint32_t borderPixel(uint32_t fillColour, bool firstLayout, int32_t fourthByte) {
  if (firstLayout) return swapRedBlue(fillColour);  // red in byte 0, fourth byte 0
  return (fillColour & 0xFFFFFFu) | (fourthByte == ZELMAR_FOURTH_BYTE_ENGINE ? 0u : 0xFF000000u);
}

// Index of the first pixel of frame whose fourth byte is not 0xFF, or -1.
ZELMAR_FUZZ_PLAIN long firstNotOpaque(const std::vector<uint8_t>& frame) {
  for (std::size_t i = 3; i < frame.size(); i += 4)
    if (frame[i] != 0xFF) return long(i / 4);
  return -1;
}

// Whether two frames agree in every colour byte (the fourth bytes aside).
ZELMAR_FUZZ_PLAIN bool sameColours(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3 && a[i] != b[i]) return false;
  return true;
}

// Index of the first pixel of frame that breaks the alpha rule, or -1:
// straight alpha writes transparent pixels as 0, premultiplied alpha keeps
// every colour at or below its alpha.
ZELMAR_FUZZ_PLAIN long firstAgainstAlpha(const std::vector<uint8_t>& frame, int32_t alpha) {
  for (std::size_t i = 0; i + 3 < frame.size(); i += 4) {
    const uint8_t a = frame[i + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      if (alpha == ZELMAR_ALPHA_STRAIGHT && a == 0 && frame[i + c] != 0) return long(i / 4);
      if (alpha == ZELMAR_ALPHA_PREMULTIPLIED && frame[i + c] > a) return long(i / 4);
    }
  }
  return -1;
}

ZELMAR_FUZZ_PLAIN void makeSourceOpaque(uint8_t* p, std::size_t n) {
  for (std::size_t i = 3; i < n; i += 4) p[i] = 0xFF;
}

// The first release's options as its header declared them (40 bytes with
// the tail padding), in a mapping of their own that ends at a no-access page.
struct FirstReleaseOptions {
  uint32_t structSize;
  int32_t filter;
  int32_t letterbox;
  double aspect;
  uint32_t fillColour;
  int32_t pictureWidth;
  int32_t threads;
};
static_assert(sizeof(FirstReleaseOptions) == ZELMAR_OPTIONS_SIZE_0_1, "the first layout");

// Fills the guarded 40 bytes with the exported (zelmarInitOptions), checks
// that release's defaults, then takes the caller's choices for its fields
// (arithmetic sits in what was its padding).
void fillFirstLayout(GuardedBuffer& buffer, const ZelmarOptions& chosen) {
  auto* options = reinterpret_cast<ZelmarOptions*>(buffer.first());
  std::memset(buffer.first(), 0xA5, buffer.bytes());
  (zelmarInitOptions)(options);
  FirstReleaseOptions first;
  std::memcpy(&first, buffer.first(), sizeof first);
  CHECK(first.structSize == ZELMAR_OPTIONS_SIZE_0_1, first.structSize);
  CHECK(first.filter == ZELMAR_FILTER_CUBIC && first.letterbox == 0 && first.aspect == 0.0 &&
        first.fillColour == 0 && first.pictureWidth == 0 && first.threads == 0);
  CHECK(options->arithmetic == ZELMAR_ARITHMETIC_PACKED, options->arithmetic);
  std::memcpy(buffer.first(), &chosen, ZELMAR_OPTIONS_SIZE_0_1);
}

// The formats' planes as zelmar.h's Formats table gives them.
struct PlaneShape {
  int planes = 1;  // pointers and strides the caller passes
  int channels[3] = {4, 0, 0};
  int xShift[3] = {0, 0, 0};
  int yShift[3] = {0, 0, 0};
  bool pairs = false;  // YUY2, UYVY: 4-byte pairs of pixels
  bool is32Bit() const { return channels[0] == 4 && !pairs; }
};

bool shapeOf(int32_t format, PlaneShape& s) {
  s = PlaneShape{};
  switch (format) {
    case ZELMAR_FORMAT_BGRX:
    case ZELMAR_FORMAT_BGRA:
    case ZELMAR_FORMAT_RGBX:
    case ZELMAR_FORMAT_RGBA: return true;
    case ZELMAR_FORMAT_RGB24:
    case ZELMAR_FORMAT_BGR24: s.channels[0] = 3; return true;
    case ZELMAR_FORMAT_GRAY8: s.channels[0] = 1; return true;
    case ZELMAR_FORMAT_I420:
    case ZELMAR_FORMAT_YV12:
    case ZELMAR_FORMAT_I422:
    case ZELMAR_FORMAT_I444: {
      const bool halfWidth = format != ZELMAR_FORMAT_I444;
      const bool halfHeight = format == ZELMAR_FORMAT_I420 || format == ZELMAR_FORMAT_YV12;
      s.planes = 3;
      for (int p = 0; p < 3; ++p) {
        s.channels[p] = 1;
        s.xShift[p] = p > 0 && halfWidth;
        s.yShift[p] = p > 0 && halfHeight;
      }
      return true;
    }
    case ZELMAR_FORMAT_NV12:
    case ZELMAR_FORMAT_NV21:
      s.planes = 2;
      s.channels[0] = 1, s.channels[1] = 2;
      s.xShift[1] = s.yShift[1] = 1;
      return true;
    case ZELMAR_FORMAT_YUY2:
    case ZELMAR_FORMAT_UYVY:
      s.xShift[0] = 1;
      s.pairs = true;
      return true;
    default: return false;
  }
}

int32_t halvedSize(int32_t size, int shift) { return int32_t((int64_t(size) + (1 << shift) - 1) >> shift); }

// One plane's rows in memory.
struct PlaneRows {
  std::size_t rowBytes = 0;
  int32_t rows = 0;
  ptrdiff_t stride = 0;  // bytes; negative for bottom-up

  std::size_t magnitude() const { return std::size_t(stride < 0 ? -stride : stride); }
  std::size_t spanBytes() const { return magnitude() * std::size_t(rows - 1) + rowBytes; }
  uint8_t* rowZero(uint8_t* first) const {
    return first + (stride < 0 ? magnitude() * std::size_t(rows - 1) : 0);
  }
};

PlaneRows planeRowsOf(const PlaneShape& s, int p, int32_t width, int32_t height) {
  PlaneRows r;
  r.rowBytes = std::size_t(halvedSize(width, s.xShift[p])) * std::size_t(s.channels[p]);
  r.rows = halvedSize(height, s.yShift[p]);
  r.stride = ptrdiff_t(r.rowBytes);
  return r;
}

// Tight, padded, bottom-up or padded bottom-up rows; the 32-bit formats'
// padding in whole words, the others' in any bytes.
void pickPlaneStride(FuzzedDataProvider& in, const PlaneShape& s, PlaneRows& r) {
  const int kind = in.ConsumeIntegralInRange<int>(0, 3);
  std::size_t pad = (kind & 1) ? in.ConsumeIntegralInRange<std::size_t>(1, 17) : 0;
  if (s.is32Bit()) pad *= 4;
  r.stride = ptrdiff_t(r.rowBytes + pad);
  if (kind & 2) r.stride = -r.stride;
}

// The first byte of a plane's span, outside the rows [rowFrom, rowTo) x
// bytes [from, to) of its rows, that differs from the fill pattern, or -1.
ZELMAR_FUZZ_PLAIN long firstChangedOutsideArea(const PlaneRows& r, int32_t rowFrom, int32_t rowTo,
                                               std::size_t from, std::size_t to,
                                               const uint8_t* first, uint32_t seed) {
  const std::size_t magnitude = r.magnitude();
  for (int32_t memRow = 0; memRow < r.rows; ++memRow) {
    const int32_t y = r.stride < 0 ? r.rows - 1 - memRow : memRow;
    const std::size_t base = std::size_t(memRow) * magnitude;
    const std::size_t end = memRow == r.rows - 1 ? base + r.rowBytes : base + magnitude;
    const bool inRows = y >= rowFrom && y < rowTo;
    for (std::size_t i = base; i < end; ++i) {
      if (inRows && i >= base + from && i < base + to) continue;
      if (first[i] != patternByte(seed, i)) return long(i);
    }
  }
  return -1;
}

// Defects of a frame of planes; each has one expected code.
enum PlaneDefect {
  kPlanesFine,
  kNullSourcePlane,
  kNullDestinationPlane,
  kShortSourcePlaneStride,
  kShortDestinationPlaneStride,
  kHugePlaneStride,
  kMisalignedPlane,
  kOverlappingPlanes,
  kNullPlaneArrays,
  kPlaneDefectCount
};

// The formats, chroma sitings and colour matrices, plane by plane: each
// plane in a mapping of its own fenced by no-access pages, the source
// read-only while a frame runs, strides of each plane padded or negative
// on their own. Beyond "does not crash" each input checks the code of an
// option or call a format does not take, that a refused frame changes no
// byte of any plane, that a frame writes in each plane the picture's rows
// and bytes (every row with the letterbox) and nothing else of its span,
// that the output depends neither on the destination's old bytes nor on
// the threads, that zelmarScale of a one-plane format and the row input of
// the formats that take it give zelmarScalePlanes' bytes, and that the
// calls a format does not take refuse it.
void runPlanes(FuzzedDataProvider& in, bool guardBefore) {
  int32_t dw = pickSize(in), dh = pickSize(in), sw = pickSize(in), sh = pickSize(in);
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.format = in.ConsumeIntegralInRange<int32_t>(ZELMAR_FORMAT_BGRX, ZELMAR_FORMAT_UYVY);
  options.chromaSiting = in.ConsumeIntegralInRange<int32_t>(ZELMAR_CHROMA_LEFT, ZELMAR_CHROMA_TOP_LEFT);
  options.colourMatrix =
      in.ConsumeIntegralInRange<int32_t>(ZELMAR_MATRIX_BT709, ZELMAR_MATRIX_BT2020_FULL);
  options.filter = in.ConsumeIntegralInRange<int32_t>(0, 4);
  options.letterbox = in.ConsumeBool();
  options.fillColour = in.ConsumeIntegral<uint32_t>();
  if (in.ConsumeBool() && dw > 0) options.pictureWidth = in.ConsumeIntegralInRange<int32_t>(0, dw);
  if (in.ConsumeBool() && dh > 0) options.pictureHeight = in.ConsumeIntegralInRange<int32_t>(0, dh);
  options.pictureAspect = pickPictureAspect(in);
  if (options.pictureAspect != 0) options.pictureWidth = options.pictureHeight = 0;
  const int threadPick = in.ConsumeIntegralInRange<int>(0, 7);
  options.threads = threadPick < 6 ? (threadPick & 1) : in.PickValueInArray({2, 3, 7});
  PlaneShape shape;
  CHECK(shapeOf(options.format, shape), options.format);
  // The 32-bit formats take every other option.
  if (shape.is32Bit() && in.ConsumeBool()) {
    options.geometry = in.ConsumeBool() ? ZELMAR_GEOMETRY_CENTRED : ZELMAR_GEOMETRY_ENGINE;
    options.arithmetic = arithmeticOfByte(in.ConsumeIntegral<uint8_t>());
    options.fourthByte = in.ConsumeIntegralInRange<int32_t>(ZELMAR_FOURTH_BYTE_CHANNEL,
                                                            ZELMAR_FOURTH_BYTE_OPAQUE);
    if (options.fourthByte == ZELMAR_FOURTH_BYTE_CHANNEL)
      options.alpha = in.ConsumeIntegralInRange<int32_t>(ZELMAR_ALPHA_CHANNEL,
                                                         ZELMAR_ALPHA_PREMULTIPLIED);
  }

  // One wrong option at most: a value of no format, siting or matrix, or
  // an option the format does not take.
  ZelmarError expectedOption = ZELMAR_OK;
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 1:
      options.format = in.PickValueInArray({-1, ZELMAR_FORMAT_UYVY + 1, 255,
                                            std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()});
      expectedOption = ZELMAR_ERROR_FORMAT;
      break;
    case 2:
      options.chromaSiting = in.PickValueInArray({-1, ZELMAR_CHROMA_TOP_LEFT + 1,
                                                  std::numeric_limits<int32_t>::max()});
      expectedOption = ZELMAR_ERROR_CHROMA;
      break;
    case 3:
      options.colourMatrix = in.PickValueInArray({-1, ZELMAR_MATRIX_BT2020_FULL + 1,
                                                  std::numeric_limits<int32_t>::min()});
      expectedOption = ZELMAR_ERROR_CHROMA;
      break;
    case 4:
      if (!shape.is32Bit()) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
          case 0: options.geometry = ZELMAR_GEOMETRY_ENGINE; break;
          case 1: options.arithmetic = in.PickValueInArray({ZELMAR_ARITHMETIC_SCALAR,
                                                            ZELMAR_ARITHMETIC_SCALAR_INTEGER}); break;
          case 2: options.fourthByte = in.PickValueInArray({ZELMAR_FOURTH_BYTE_ENGINE,
                                                            ZELMAR_FOURTH_BYTE_OPAQUE}); break;
          default: options.alpha = in.PickValueInArray({ZELMAR_ALPHA_STRAIGHT,
                                                        ZELMAR_ALPHA_PREMULTIPLIED}); break;
        }
        expectedOption = ZELMAR_ERROR_FORMAT;
      }
      break;
    default: break;
  }
  const bool centred = options.geometry == ZELMAR_GEOMETRY_CENTRED;
  const int64_t leastSide = centred ? 1 : 16;
  const bool destinationInLimits =
      sizeInRange(dw, leastSide, 32767) && sizeInRange(dh, leastSide, 32767);
  if (std::getenv("ZELMAR_FUZZ_VERBOSE"))
    std::fprintf(stderr,
                 "planes %dx%d <- %dx%d format %d siting %d matrix %d filter %d letterbox %d "
                 "picture %dx%d ratio %g threads %d geometry %d arithmetic %d fourth byte %d "
                 "alpha %d expected option code %d guard %s\n",
                 dw, dh, sw, sh, options.format, options.chromaSiting, options.colourMatrix,
                 options.filter, options.letterbox, options.pictureWidth, options.pictureHeight,
                 options.pictureAspect, options.threads, options.geometry, options.arithmetic,
                 options.fourthByte, options.alpha, expectedOption, guardBefore ? "before" : "after");

  uint64_t needed = 0;
  ZelmarError expectedCreate = zelmarMemoryNeeded(dw, dh, sw, sh, &options, &needed);
  if (expectedCreate == ZELMAR_OK && needed > kMaxScalerBytes) {
    options.memoryLimit = kMaxScalerBytes;
    expectedCreate = zelmarMemoryNeeded(dw, dh, sw, sh, &options, &needed);
  }
  ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(uintptr_t(0x40));  // must be overwritten
  const ZelmarError created = zelmarCreate(dw, dh, sw, sh, &options, &scaler);
  CHECK(created == expectedCreate, created, expectedCreate);
  if (created != ZELMAR_OK) CHECK(scaler == nullptr, created);
  if (expectedOption != ZELMAR_OK) {
    CHECK(created == (destinationInLimits ? expectedOption : ZELMAR_ERROR_DESTINATION_SIZE),
          created, expectedOption);
    return;
  }
  if (created != ZELMAR_OK) return;
  struct Destroy {
    ZelmarScaler* s;
    ~Destroy() { zelmarDestroy(s); }
  } destroyAtEnd{scaler};

  ZelmarPicture picture;
  CHECK(zelmarPlacePicture(dw, dh, sw, sh, &options, &picture) == ZELMAR_OK);
  if (int64_t(sw) * sh > kMaxRunPixels || int64_t(dw) * dh > kMaxRunPixels) return;
  if (frameWork(options.filter, picture.width, picture.height, sw, sh) > kMaxFrameWork) return;

  const int planes = shape.planes;
  PlaneRows src[3], dst[3];
  for (int p = 0; p < planes; ++p) {
    src[p] = planeRowsOf(shape, p, sw, sh);
    dst[p] = planeRowsOf(shape, p, dw, dh);
    pickPlaneStride(in, shape, src[p]);
    pickPlaneStride(in, shape, dst[p]);
  }
  int defect = in.ConsumeIntegralInRange<int>(0, 5) == 5
                   ? in.ConsumeIntegralInRange<int>(1, kPlaneDefectCount - 1)
                   : kPlanesFine;
  // The other formats take any address and stride, which their layouts
  // already give (padding of any bytes, mappings ending at a page).
  if (defect == kMisalignedPlane && !shape.is32Bit()) defect = kPlanesFine;
  const int defectPlane = in.ConsumeIntegralInRange<int>(0, planes - 1);
  const int otherPlane = in.ConsumeIntegralInRange<int>(0, planes - 1);
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> pixels = in.ConsumeRemainingBytes<uint8_t>();
  if (std::getenv("ZELMAR_FUZZ_VERBOSE"))
    std::fprintf(stderr, "source strides %td %td %td destination %td %td %td defect %d plane %d %d\n",
                 src[0].stride, src[1].stride, src[2].stride, dst[0].stride, dst[1].stride,
                 dst[2].stride, defect, defectPlane, otherPlane);

  // Each plane in its own fenced mapping, but for an overlap, where the
  // destination plane starts inside the source plane's.
  std::optional<GuardedBuffer> srcBuf[3], dstBuf[3];
  std::size_t overlapOffset = 0;
  for (int p = 0; p < planes; ++p) {
    std::size_t srcBytes = src[p].spanBytes();
    if (defect == kOverlappingPlanes && p == defectPlane) {
      overlapOffset = std::size_t(seed % src[p].spanBytes());
      if (shape.is32Bit()) overlapOffset &= ~std::size_t(3);
      srcBytes = std::max(srcBytes, overlapOffset + dst[otherPlane].spanBytes());
    }
    srcBuf[p].emplace(srcBytes, guardBefore);
    if (pixels.empty()) fillPattern(srcBuf[p]->first(), srcBytes, seed ^ 0x5A5A5A5Au ^ uint32_t(p));
    else fillCycled(srcBuf[p]->first(), srcBytes, pixels);
    dstBuf[p].emplace(dst[p].spanBytes(), guardBefore);
  }
  const uint8_t* srcRow0[3] = {};
  uint8_t* dstRow0[3] = {};
  ptrdiff_t srcStride[3] = {}, dstStride[3] = {};
  auto fillDestination = [&](uint32_t fillSeed) {
    for (int p = 0; p < planes; ++p)
      fillPattern(dstBuf[p]->first(), dstBuf[p]->bytes(), fillSeed + uint32_t(p));
  };
  auto resetPointers = [&] {
    for (int p = 0; p < planes; ++p) {
      srcRow0[p] = src[p].rowZero(srcBuf[p]->first());
      dstRow0[p] = dst[p].rowZero(dstBuf[p]->first());
      srcStride[p] = src[p].stride;
      dstStride[p] = dst[p].stride;
    }
  };
  resetPointers();

  if (defect != kPlanesFine) {
    ZelmarError expected = ZELMAR_OK;
    const uint8_t* const* sources = srcRow0;
    uint8_t* const* destinations = dstRow0;
    const ptrdiff_t* sourceStrides = srcStride;
    const ptrdiff_t* destinationStrides = dstStride;
    switch (defect) {
      case kNullSourcePlane: srcRow0[defectPlane] = nullptr; expected = ZELMAR_ERROR_NULL_BUFFER; break;
      case kNullDestinationPlane: dstRow0[defectPlane] = nullptr; expected = ZELMAR_ERROR_NULL_BUFFER; break;
      case kShortSourcePlaneStride:
      case kShortDestinationPlaneStride: {
        const bool source = defect == kShortSourcePlaneStride;
        const PlaneRows& r = source ? src[defectPlane] : dst[defectPlane];
        const ptrdiff_t magnitude = ptrdiff_t(r.rowBytes) - in.ConsumeIntegralInRange<int>(1, 2);
        (source ? srcStride : dstStride)[defectPlane] = r.stride < 0 ? -magnitude : magnitude;
        expected = ZELMAR_ERROR_STRIDE;
        break;
      }
      case kHugePlaneStride:
        (in.ConsumeBool() ? srcStride : dstStride)[defectPlane] = hugeStride(in);
        expected = ZELMAR_ERROR_STRIDE;
        break;
      case kMisalignedPlane:
        if (in.ConsumeBool()) srcRow0[0] += in.ConsumeIntegralInRange<int>(1, 3);
        else dstStride[0] += dstStride[0] < 0 ? -2 : 2;
        expected = ZELMAR_ERROR_ALIGNMENT;
        break;
      case kOverlappingPlanes:
        dstRow0[otherPlane] = dst[otherPlane].rowZero(srcBuf[defectPlane]->first() + overlapOffset);
        expected = ZELMAR_ERROR_OVERLAP;
        break;
      case kNullPlaneArrays:
        if (in.ConsumeBool()) sources = nullptr;
        else destinationStrides = nullptr;
        expected = ZELMAR_ERROR_NULL_BUFFER;
        break;
      default: break;
    }
    {
      fillDestination(seed);
      std::vector<std::vector<uint8_t>> before;
      for (int p = 0; p < planes; ++p)
        before.emplace_back(dstBuf[p]->first(), dstBuf[p]->first() + dstBuf[p]->bytes());
      const std::vector<uint8_t> sharedBefore(
          srcBuf[defectPlane]->first(), srcBuf[defectPlane]->first() + srcBuf[defectPlane]->bytes());
      for (int p = 0; p < planes; ++p) srcBuf[p]->readOnly(defect != kOverlappingPlanes);
      const ZelmarError got =
          zelmarScalePlanes(scaler, sources, sourceStrides, destinations, destinationStrides);
      for (int p = 0; p < planes; ++p) srcBuf[p]->readOnly(false);
      CHECK(got == expected, got, expected);
      for (int p = 0; p < planes; ++p)
        CHECK(std::memcmp(before[std::size_t(p)].data(), dstBuf[p]->first(), dstBuf[p]->bytes()) == 0, p);
      CHECK(std::memcmp(sharedBefore.data(), srcBuf[defectPlane]->first(), sharedBefore.size()) == 0);
      if (defect == kOverlappingPlanes) return;  // the source was written over for the overlap
      resetPointers();
    }
    // A refusal leaves the scaler usable: an ordinary frame follows.
  }

  // What a frame writes in each plane: every row with the letterbox (or a
  // picture ratio), else the picture's rows and bytes.
  const bool wholeFrame = options.letterbox || options.pictureAspect != 0;
  struct Area {
    int32_t rowFrom, rowTo;
    std::size_t from, to;
  } area[3];
  for (int p = 0; p < planes; ++p) {
    if (wholeFrame) {
      area[p] = {0, dst[p].rows, 0, dst[p].rowBytes};
      continue;
    }
    const int xs = shape.xShift[p], ys = shape.yShift[p];
    const std::size_t bytes = shape.pairs ? 4 : std::size_t(shape.channels[p]);
    area[p] = {picture.top >> ys, halvedSize(picture.top + picture.height, ys),
               std::size_t(picture.left >> xs) * bytes,
               std::size_t(halvedSize(picture.left + picture.width, xs)) * bytes};
  }
  // Pairs of an odd width: the offset in each row of the last pair's
  // second Y, which is neither read nor written; 0 for none.
  const std::size_t unwrittenY =
      shape.pairs && (dw & 1)
          ? dst[0].rowBytes - 4 + (options.format == ZELMAR_FORMAT_YUY2 ? 2 : 3)
          : 0;
  // The bytes of plane p's area, but that second Y.
  auto areaBytes = [&](int p) {
    std::vector<uint8_t> out;
    const uint8_t* row0 = dst[p].rowZero(dstBuf[p]->first());
    for (int32_t y = area[p].rowFrom; y < area[p].rowTo; ++y) {
      const uint8_t* row = row0 + ptrdiff_t(y) * dst[p].stride;
      for (std::size_t i = area[p].from; i < area[p].to; ++i)
        out.push_back(unwrittenY && i == unwrittenY ? 0 : row[i]);
    }
    return out;
  };
  auto frame = [&](ZelmarScaler* s, uint32_t fillSeed) {
    fillDestination(fillSeed);
    for (int p = 0; p < planes; ++p) srcBuf[p]->readOnly(true);
    const ZelmarError got = zelmarScalePlanes(s, srcRow0, srcStride, dstRow0, dstStride);
    for (int p = 0; p < planes; ++p) srcBuf[p]->readOnly(false);
    CHECK(got == ZELMAR_OK, got);
    std::vector<std::vector<uint8_t>> out;
    for (int p = 0; p < planes; ++p) {
      const long changed =
          firstChangedOutsideArea(dst[p], area[p].rowFrom, area[p].rowTo, area[p].from,
                                  area[p].to, dstBuf[p]->first(), fillSeed + uint32_t(p));
      if (changed >= 0) fail("a byte outside a plane's picture changed", p, changed);
      out.push_back(areaBytes(p));
    }
    if (unwrittenY && area[0].to > unwrittenY) {
      const uint8_t* row0 = dst[0].rowZero(dstBuf[0]->first());
      for (int32_t y = area[0].rowFrom; y < area[0].rowTo; ++y) {
        const uint8_t* at = row0 + ptrdiff_t(y) * dst[0].stride + unwrittenY;
        if (*at != patternByte(fillSeed, std::size_t(at - dstBuf[0]->first())))
          fail("the last pair's second Y of an odd width was written", y);
      }
    }
    return out;
  };
  const auto reference = frame(scaler, seed * 2654435761u + 1);
  if (frame(scaler, ~seed) != reference) fail("a second frame of planes differs from the first");
  if (options.threads > 1) {
    ZelmarOptions single = options;
    single.threads = 0;
    ZelmarScaler* one = nullptr;
    CHECK(zelmarCreate(dw, dh, sw, sh, &single, &one) == ZELMAR_OK);
    const bool same = frame(one, seed + 7) == reference;
    zelmarDestroy(one);
    if (!same) fail("threads change the planes", options.threads);
  }

  // The calls of one plane: zelmarScale takes the formats of one plane,
  // the row input those but the pairs; the others are refused unwritten.
  fillDestination(seed + 11);
  const ZelmarError single = zelmarScale(scaler, srcRow0[0], srcStride[0], dstRow0[0], dstStride[0]);
  CHECK(single == (planes == 1 ? ZELMAR_OK : ZELMAR_ERROR_FORMAT), single);
  if (single == ZELMAR_OK) {
    if (areaBytes(0) != reference[0]) fail("zelmarScale differs from zelmarScalePlanes");
  } else {
    CHECK(firstChangedOutsideArea(dst[0], 0, 0, 0, 0, dstBuf[0]->first(), seed + 11) < 0);
  }
  fillDestination(seed + 12);
  const ZelmarError begun = zelmarBeginRows(scaler, dstRow0[0], dstStride[0]);
  const bool rowsTaken = planes == 1 && !shape.pairs;
  CHECK(begun == (rowsTaken ? ZELMAR_OK : ZELMAR_ERROR_FORMAT), begun);
  if (!rowsTaken) {
    CHECK(firstChangedOutsideArea(dst[0], 0, 0, 0, 0, dstBuf[0]->first(), seed + 12) < 0);
    return;
  }
  const int32_t chunk = 1 + int32_t(seed % 5);
  for (int32_t r = 0; r < sh; r += chunk) {
    const int32_t count = std::min(chunk, sh - r);
    const ZelmarError got =
        zelmarPushRows(scaler, srcRow0[0] + ptrdiff_t(r) * srcStride[0], srcStride[0], count, nullptr);
    CHECK(got == ZELMAR_OK, got, r);
  }
  if (areaBytes(0) != reference[0]) fail("the row input differs from zelmarScalePlanes", chunk);
}

void runOriginal(FuzzedDataProvider& in);

void runOne(FuzzedDataProvider& in) {
  const uint8_t control = in.ConsumeIntegral<uint8_t>();
  if ((control >> 5) == 3) {  // one input in eight
    runOriginal(in);
    return;
  }
  // ZELMAR_FUZZ_GUARD=before or =after pins the guard side for a whole run.
  static const char* const pinnedGuard = std::getenv("ZELMAR_FUZZ_GUARD");
  const bool guardBefore = pinnedGuard ? std::strcmp(pinnedGuard, "before") == 0 : (control & 1);
  if ((control >> 5) == 5) {  // one input in eight
    runPlanes(in, guardBefore);
    return;
  }
  const bool large = (control >> 1 & 15) == 5;  // one in sixteen inputs

  const int32_t arithmetic = arithmeticOfByte(in.ConsumeIntegral<uint8_t>());

  int32_t dw, dh, sw, sh;
  if (large) {
    static const int32_t kLarge[][4] = {{4000, 16, 16, 16},  {16, 4000, 16, 16}, {16, 16, 4000, 16},
                                        {16, 16, 16, 4000},  {4000, 16, 300, 7}, {300, 1000, 16, 300},
                                        {16, 16, 4000, 100}, {4001, 17, 2000, 9}};
    const auto& s = kLarge[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kLarge) - 1)];
    dw = s[0], dh = s[1], sw = s[2], sh = s[3];
  } else {
    dw = pickSize(in), dh = pickSize(in), sw = pickSize(in), sh = pickSize(in);
  }

  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = in.ConsumeIntegralInRange<int32_t>(0, 4);
  options.arithmetic = arithmetic;
  options.letterbox = in.ConsumeBool();
  options.aspect = pickAspect(in);
  options.fillColour = in.ConsumeIntegral<uint32_t>();
  if (in.ConsumeBool() && dw > 0) options.pictureWidth = in.ConsumeIntegralInRange<int32_t>(0, dw);
  // Mostly the caller's thread; sometimes bands on worker threads.
  const int threadPick = in.ConsumeIntegralInRange<int>(0, 7);
  options.threads = threadPick < 6 ? (threadPick & 1)
                                   : in.PickValueInArray({2, 3, 4, 7, ZELMAR_MAX_THREADS});
  options.geometry = in.ConsumeBool() ? ZELMAR_GEOMETRY_CENTRED : ZELMAR_GEOMETRY_ENGINE;
  options.fourthByte = in.ConsumeIntegralInRange<int32_t>(ZELMAR_FOURTH_BYTE_CHANNEL,
                                                          ZELMAR_FOURTH_BYTE_OPAQUE);
  // Straight and premultiplied alpha read a fourth byte that is a channel.
  const int32_t alphaPick = in.ConsumeIntegralInRange<int32_t>(0, 3);
  if (options.fourthByte == ZELMAR_FOURTH_BYTE_CHANNEL && alphaPick < 3) options.alpha = alphaPick;
  if (in.ConsumeBool() && dh > 0) options.pictureHeight = in.ConsumeIntegralInRange<int32_t>(0, dh);
  options.pictureAspect = pickPictureAspect(in);
  if (options.pictureAspect != 0) options.pictureWidth = options.pictureHeight = 0;
  const bool firstLayoutPick = in.ConsumeIntegralInRange<int>(0, 7) == 7;
  const bool opaqueSource = in.ConsumeIntegralInRange<int>(0, 3) == 3;
  const bool passNullOptions = in.ConsumeIntegralInRange<int>(0, 15) == 15;
  const bool firstLayout = firstLayoutPick && !passNullOptions;
  if (firstLayout) options.structSize = ZELMAR_OPTIONS_SIZE_0_1;

  const int optionDefect =
      in.ConsumeIntegralInRange<int>(0, 7) == 7 ? in.ConsumeIntegralInRange<int>(1, kOptionDefectCount - 1)
                                                 : kOptionsFine;
  ZelmarError expectedOptionCode = ZELMAR_OK;
  switch (optionDefect) {
    case kStructSize:
      options.structSize = in.PickValueInArray({0u, 1u, uint32_t(sizeof(ZelmarOptions) - 4),
                                                uint32_t(sizeof(ZelmarOptions) + 8), 0xFFFFFFFFu});
      expectedOptionCode = ZELMAR_ERROR_OPTIONS;
      break;
    case kFilterValue:
      options.filter = in.PickValueInArray({-1, 5, 6, 255, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()});
      expectedOptionCode = ZELMAR_ERROR_FILTER;
      break;
    case kPictureWidthNegative:
      options.pictureWidth = in.PickValueInArray({-1, -2, std::numeric_limits<int32_t>::min()});
      expectedOptionCode = ZELMAR_ERROR_PICTURE_SIZE;
      break;
    case kPictureWidthTooWide:
      if (dw < std::numeric_limits<int32_t>::max()) {
        options.pictureWidth = dw + 1 + in.ConsumeIntegralInRange<int32_t>(0, 3);
        if (options.pictureWidth < 0) options.pictureWidth = std::numeric_limits<int32_t>::max();
        expectedOptionCode = ZELMAR_ERROR_PICTURE_SIZE;
      }
      break;
    case kThreadsNegative:
      options.threads = in.PickValueInArray({-1, std::numeric_limits<int32_t>::min()});
      expectedOptionCode = ZELMAR_ERROR_THREADS;
      break;
    case kThreadsTooMany:
      options.threads = in.PickValueInArray({ZELMAR_MAX_THREADS + 1, 1000,
                                             std::numeric_limits<int32_t>::max()});
      expectedOptionCode = ZELMAR_ERROR_THREADS;
      break;
    case kNullScalerOut:
      expectedOptionCode = ZELMAR_ERROR_NULL_ARGUMENT;
      break;
    case kArithmeticValue:
      options.arithmetic = in.PickValueInArray({-1, 3, 4, 255, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()});
      expectedOptionCode = ZELMAR_ERROR_ARITHMETIC;
      break;
    case kGeometryValue:
      options.geometry = in.PickValueInArray({-1, 2, 3, std::numeric_limits<int32_t>::min(),
                                              std::numeric_limits<int32_t>::max()});
      expectedOptionCode = ZELMAR_ERROR_GEOMETRY;
      break;
    case kFourthByteValue:
      options.fourthByte = in.PickValueInArray({-1, 3, 4, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()});
      expectedOptionCode = ZELMAR_ERROR_FOURTH_BYTE;
      break;
    case kPictureHeightNegative:
      options.pictureHeight = in.PickValueInArray({-1, -2, std::numeric_limits<int32_t>::min()});
      expectedOptionCode = ZELMAR_ERROR_PICTURE_SIZE;
      break;
    case kPictureHeightTooHigh:
      if (dh < std::numeric_limits<int32_t>::max()) {
        options.pictureHeight = dh + 1 + in.ConsumeIntegralInRange<int32_t>(0, 3);
        if (options.pictureHeight < 0) options.pictureHeight = std::numeric_limits<int32_t>::max();
        expectedOptionCode = ZELMAR_ERROR_PICTURE_SIZE;
      }
      break;
    case kPictureAspectValue:
      options.pictureAspect =
          in.PickValueInArray({-1.0, -1e-300, -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               -std::numeric_limits<double>::quiet_NaN()});
      expectedOptionCode = ZELMAR_ERROR_PICTURE_SIZE;
      break;
    case kPictureAspectWithSize:
      // A ratio and a size of the picture at once; each valid alone.
      if (options.pictureAspect == 0) options.pictureAspect = 16.0 / 9;
      if (in.ConsumeBool())
        options.pictureWidth = dw > 0 ? in.ConsumeIntegralInRange<int32_t>(1, dw) : 1;
      else
        options.pictureHeight = dh > 0 ? in.ConsumeIntegralInRange<int32_t>(1, dh) : 1;
      expectedOptionCode = ZELMAR_ERROR_PICTURE_SIZE;
      break;
    case kAlphaValue:
      // A value of no rule, or an alpha rule with a fourth byte that is not
      // a channel.
      if (in.ConsumeBool()) {
        options.alpha = in.PickValueInArray({-1, 3, 4, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()});
      } else {
        options.alpha = in.PickValueInArray({ZELMAR_ALPHA_STRAIGHT, ZELMAR_ALPHA_PREMULTIPLIED});
        options.fourthByte = in.PickValueInArray({ZELMAR_FOURTH_BYTE_ENGINE, ZELMAR_FOURTH_BYTE_OPAQUE});
      }
      expectedOptionCode = ZELMAR_ERROR_ALPHA;
      break;
    default:
      break;
  }
  if (passNullOptions && optionDefect != kNullScalerOut) {
    zelmarInitOptions(&options);
    expectedOptionCode = ZELMAR_OK;
  }
  // The first layout ends before these fields: a wrong value there is never
  // read, and the options are those of the first release's rules.
  if (firstLayout && pastFirstLayout(optionDefect)) expectedOptionCode = ZELMAR_OK;

  // The options as zelmarCreate sees them: the first layout in 40 bytes
  // that end at a no-access page, read without a byte past them.
  std::optional<GuardedBuffer> firstLayoutBytes;
  const ZelmarOptions* passed = passNullOptions ? nullptr : &options;
  if (firstLayout) {
    firstLayoutBytes.emplace(ZELMAR_OPTIONS_SIZE_0_1, false);
    fillFirstLayout(*firstLayoutBytes, options);
    passed = reinterpret_cast<const ZelmarOptions*>(firstLayoutBytes->first());
  }
  // What the first layout leaves to that release's rules.
  const int32_t geometry = firstLayout ? ZELMAR_GEOMETRY_ENGINE : options.geometry;
  const int32_t fourthByte = firstLayout ? ZELMAR_FOURTH_BYTE_ENGINE : options.fourthByte;
  const int32_t alpha = firstLayout ? ZELMAR_ALPHA_CHANNEL : options.alpha;

  if (std::getenv("ZELMAR_FUZZ_VERBOSE"))
    std::fprintf(stderr,
                 "create %dx%d <- %dx%d filter %d letterbox %d aspect %g fill %08x picture %dx%d "
                 "ratio %g threads %d arithmetic %d geometry %d fourth byte %d alpha %d structSize %u "
                 "first layout %d nullOptions %d optionDefect %d opaque source %d guard %s\n",
                 dw, dh, sw, sh, options.filter, options.letterbox, options.aspect,
                 options.fillColour, options.pictureWidth, options.pictureHeight,
                 options.pictureAspect, options.threads, options.arithmetic, options.geometry,
                 options.fourthByte, options.alpha, options.structSize, firstLayout, passNullOptions,
                 optionDefect, opaqueSource, guardBefore ? "before" : "after");
  // What the scaler will cost, known before it exists, with the code
  // zelmarCreate will return. Options of this layout then get a limit from
  // the input: none, the figure itself, one byte short of the caller's
  // thread alone, room for some of the threads' bands, or one byte; and
  // always one where the figure passes kMaxScalerBytes.
  uint64_t needed = 0;
  ZelmarError expectedCreate = zelmarMemoryNeeded(dw, dh, sw, sh, passed, &needed);
  CHECK(expectedCreate == ZELMAR_OK || expectedCreate == ZELMAR_ERROR_MEMORY_LIMIT ? needed > 0 : needed == 0,
        expectedCreate);
  const bool limitField = passed == &options;
  uint64_t aloneBytes = 0;  // the scaler on the caller's thread alone
  if (expectedCreate == ZELMAR_OK && limitField) {
    ZelmarOptions alone = options;
    alone.threads = 0;
    CHECK(zelmarMemoryNeeded(dw, dh, sw, sh, &alone, &aloneBytes) == ZELMAR_OK);
    CHECK(aloneBytes <= needed, long(aloneBytes), long(needed));
    uint64_t limit = 0;
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
      case 1: limit = needed; break;
      case 2: limit = aloneBytes - 1; break;
      case 3: limit = aloneBytes + in.ConsumeIntegralInRange<uint64_t>(0, needed - aloneBytes); break;
      case 4: limit = 1; break;
      default: break;
    }
    if (limit == 0 && needed > kMaxScalerBytes) limit = kMaxScalerBytes;
    options.memoryLimit = limit;
    uint64_t limited = 0;
    expectedCreate = zelmarMemoryNeeded(dw, dh, sw, sh, &options, &limited);
    if (limit && aloneBytes > limit) {
      CHECK(expectedCreate == ZELMAR_ERROR_MEMORY_LIMIT && limited == aloneBytes, expectedCreate);
    } else {
      // As many bands as fit, each with the same row buffers.
      CHECK(expectedCreate == ZELMAR_OK && limited >= aloneBytes && limited <= needed, expectedCreate);
      if (limit) CHECK(limited <= limit, long(limited), long(limit));
    }
  } else if (expectedCreate == ZELMAR_OK && needed > kMaxScalerBytes) {
    return;  // too large to make without a limit
  }
  if (std::getenv("ZELMAR_FUZZ_VERBOSE"))
    std::fprintf(stderr, "memory needed %llu, alone %llu, limit %llu, expected code %d\n",
                 static_cast<unsigned long long>(needed), static_cast<unsigned long long>(aloneBytes),
                 static_cast<unsigned long long>(limitField ? options.memoryLimit : 0), expectedCreate);

  ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(uintptr_t(0x40));  // must be overwritten
  const ZelmarError created =
      zelmarCreate(dw, dh, sw, sh, passed, optionDefect == kNullScalerOut ? nullptr : &scaler);
  if (optionDefect == kNullScalerOut) {
    CHECK(created == ZELMAR_ERROR_NULL_ARGUMENT, created);
    return;
  }
  if (created != ZELMAR_OK) CHECK(scaler == nullptr, created);
  CHECK(created == expectedCreate, created, expectedCreate);
  if (created == ZELMAR_ERROR_MEMORY_LIMIT) return;
  // The centred geometry takes every size from 1 pixel; the engine geometry
  // (and an invalid geometry's check) keeps the smallest side of 16 and its
  // filters' smallest sources.
  const bool centred = geometry == ZELMAR_GEOMETRY_CENTRED;
  const int64_t leastSide = centred ? 1 : 16;
  const bool destinationInLimits =
      sizeInRange(dw, leastSide, 32767) && sizeInRange(dh, leastSide, 32767);
  if (expectedOptionCode == ZELMAR_ERROR_OPTIONS) {
    // The layout is read before anything else.
    CHECK(created == ZELMAR_ERROR_OPTIONS, created);
    return;
  }
  if (expectedOptionCode != ZELMAR_OK) {
    // The option is wrong whatever the sizes; only a destination outside
    // the limits is reported first.
    CHECK(created == (destinationInLimits ? expectedOptionCode : ZELMAR_ERROR_DESTINATION_SIZE),
          created, expectedOptionCode);
    return;
  }

  // Options are fine from here on: the sizes alone decide.
  const ExpectedPicture picture = expectedPicture(options, firstLayout, dw, dh);
  const bool heightKnown = picture.height >= 0;
  const bool pictureInRange = sizeInRange(picture.width, leastSide, 32767) &&
                              (!heightKnown || sizeInRange(picture.height, leastSide, 32767));
  const bool sourceInRange = sizeInRange(sw, 1, 32767) && sizeInRange(sh, 1, 32767);
  const int64_t comfortable = centred ? 1 : 3;
  const bool sourceComfortable =
      sizeInRange(sw, comfortable, 32767) && sizeInRange(sh, comfortable, 32767);
  if (!destinationInLimits) {
    CHECK(created == ZELMAR_ERROR_DESTINATION_SIZE, created);
  } else if (!pictureInRange) {
    CHECK(created == ZELMAR_ERROR_DESTINATION_SIZE, created, picture.width);
  } else if (heightKnown && !sourceInRange) {
    CHECK(created == ZELMAR_ERROR_SOURCE_SIZE, created);
  } else if (heightKnown && sourceComfortable && created != ZELMAR_OK) {
    fail("a create inside the limits was refused", created);
  } else if (created != ZELMAR_OK) {
    // A source of 1 or 2 pixels, or a letterbox height of the old aspect.
    CHECK(created == ZELMAR_ERROR_SOURCE_SIZE || created == ZELMAR_ERROR_DESTINATION_SIZE, created);
  }
  if (created != ZELMAR_OK) return;

  struct Destroy {
    ZelmarScaler* s;
    ~Destroy() { zelmarDestroy(s); }
  } destroyAtEnd{scaler};

  // The picture a frame must write: its size as the options give it, which
  // the frames below check by where they write and what they leave.
  const int64_t pictureWidth = picture.width;
  const int64_t pictureHeight =
      heightKnown ? picture.height : oldAspectHeight(picture.width, dh, options.aspect);
  CHECK(sizeInRange(pictureHeight, leastSide, dh), long(pictureHeight), dh);

  if (int64_t(sw) * sh > kMaxRunPixels || int64_t(dw) * dh > kMaxRunPixels) return;
  if (frameWork(options.filter, pictureWidth, pictureHeight, sw, sh) > kMaxFrameWork) return;

  const Layout src = pickLayout(in, sw, sh);
  const Layout dst = pickLayout(in, dw, dh);
  const int defect = in.ConsumeIntegralInRange<int>(0, 5) == 5
                         ? in.ConsumeIntegralInRange<int>(1, kDefectCount - 1)
                         : kNone;
  // A defective call passes the buffers of the good layouts with one
  // argument spoiled.
  const void* badSource = nullptr;
  void* badDestination = nullptr;
  ptrdiff_t badSourceStride = src.stride, badDestinationStride = dst.stride;
  ZelmarError expected = ZELMAR_OK;
  auto shortStride = [&](const Layout& l) {
    const ptrdiff_t magnitude =
        std::max<ptrdiff_t>(0, ptrdiff_t(l.width) * 4 - 4 * in.ConsumeIntegralInRange<int>(1, 2));
    return l.stride < 0 ? -magnitude : magnitude;
  };
  int32_t sourceShift = 0, destinationShift = 0;
  switch (defect) {
    case kNullScaler: expected = ZELMAR_ERROR_NULL_ARGUMENT; break;
    case kNullSource:
    case kNullDestination: expected = ZELMAR_ERROR_NULL_BUFFER; break;
    case kShortSourceStride: badSourceStride = shortStride(src); expected = ZELMAR_ERROR_STRIDE; break;
    case kShortDestinationStride: badDestinationStride = shortStride(dst); expected = ZELMAR_ERROR_STRIDE; break;
    case kMisalignedSource: sourceShift = in.ConsumeIntegralInRange<int32_t>(1, 3); expected = ZELMAR_ERROR_ALIGNMENT; break;
    case kMisalignedDestination: destinationShift = in.ConsumeIntegralInRange<int32_t>(1, 3); expected = ZELMAR_ERROR_ALIGNMENT; break;
    case kOddSourceStride: badSourceStride += src.stride < 0 ? -2 : 2; expected = ZELMAR_ERROR_ALIGNMENT; break;
    case kOddDestinationStride: badDestinationStride += dst.stride < 0 ? -2 : 2; expected = ZELMAR_ERROR_ALIGNMENT; break;
    case kOverlap: expected = ZELMAR_ERROR_OVERLAP; break;
    case kHugeSourceStride: badSourceStride = hugeStride(in); expected = ZELMAR_ERROR_STRIDE; break;
    case kHugeDestinationStride: badDestinationStride = hugeStride(in); expected = ZELMAR_ERROR_STRIDE; break;
    default: break;
  }
  if (std::getenv("ZELMAR_FUZZ_VERBOSE"))
    std::fprintf(stderr, "frame strides %td %td defect %d\n", src.stride, dst.stride, defect);
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  const uint32_t overlapWord = in.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> pixels = in.ConsumeRemainingBytes<uint8_t>();

  if (defect == kOverlap) {
    // Both frames in one mapping; the destination starts inside the source.
    const std::size_t srcBytes = src.spanBytes(), dstBytes = dst.spanBytes();
    const std::size_t offset = std::size_t(overlapWord % (srcBytes / 4)) * 4;
    GuardedBuffer both(std::max(srcBytes, offset + dstBytes), guardBefore);
    fillPattern(both.first(), both.bytes(), seed);
    const std::vector<uint8_t> before(both.first(), both.first() + both.bytes());
    const ZelmarError got = zelmarScale(scaler, src.rowZero(both.first()), src.stride,
                                        dst.rowZero(both.first() + offset), dst.stride);
    CHECK(got == ZELMAR_ERROR_OVERLAP, got);
    CHECK(std::memcmp(before.data(), both.first(), both.bytes()) == 0);
    return;
  }

  GuardedBuffer srcBuf(src.spanBytes(), guardBefore);
  GuardedBuffer dstBuf(dst.spanBytes(), guardBefore);
  // Source pixels: the input's own bytes, cycled; a pattern when it has none.
  if (pixels.empty()) {
    fillPattern(srcBuf.first(), srcBuf.bytes(), seed ^ 0x5A5A5A5Au);
  } else {
    fillCycled(srcBuf.first(), srcBuf.bytes(), pixels);
  }
  if (opaqueSource) makeSourceOpaque(srcBuf.first(), srcBuf.bytes());
  srcBuf.readOnly(true);

  const uint8_t* srcRow0 = src.rowZero(srcBuf.first());
  uint8_t* dstRow0 = dst.rowZero(dstBuf.first());
  auto scaleInto = [&](uint32_t fillSeed) {
    fillPattern(dstBuf.first(), dstBuf.bytes(), fillSeed);
    return zelmarScale(scaler, srcRow0, src.stride, dstRow0, dst.stride);
  };

  if (defect != kNone) {
    fillPattern(dstBuf.first(), dstBuf.bytes(), seed);
    const std::vector<uint8_t> before(dstBuf.first(), dstBuf.first() + dstBuf.bytes());
    badSource = defect == kNullSource ? nullptr : srcRow0 + sourceShift;
    badDestination = defect == kNullDestination ? nullptr : dstRow0 + destinationShift;
    const ZelmarError got = zelmarScale(defect == kNullScaler ? nullptr : scaler, badSource,
                                        badSourceStride, badDestination, badDestinationStride);
    CHECK(got == expected, got, expected);
    CHECK(std::memcmp(before.data(), dstBuf.first(), dstBuf.bytes()) == 0);
    // The refusal must leave the scaler usable: an ordinary frame follows.
  }

  // With the letterbox the whole destination is written; otherwise the
  // picture at the top left, and nothing right of or below it.
  Written w;
  w.columns = picture.letterbox ? dw : int32_t(pictureWidth);
  w.rows = picture.letterbox ? dh : int32_t(pictureHeight);

  const uint32_t firstSeed = seed * 2654435761u + 1;
  CHECK(scaleInto(firstSeed) == ZELMAR_OK);
  const long changed = firstChangedOutside(dst, w, dstBuf.first(), firstSeed);
  if (changed >= 0) fail("a byte outside the picture changed", changed);
  const std::vector<uint8_t> reference = writtenBytes(dst, w, dstBuf.first());

  if (picture.letterbox) {
    const long bad =
        firstWrongBorderPixel(reference, dw, dh, int32_t(pictureWidth), int32_t(pictureHeight),
                              borderPixel(options.fillColour, firstLayout, fourthByte));
    if (bad >= 0) fail("letterbox border pixel", bad % dw, bad / dw);
  }
  // A filtered fourth byte of 0xFF stays 0xFF wherever the weights of a
  // phase sum to one: in the centred geometry every table's phases do, at
  // every ratio. In the engine geometry the cubic truncates in the scalar
  // form and at the packed rows' edges, where the phases whose weights sum
  // to 16383 take 1 off any constant byte, and the widened kernels' phases
  // sum to one only within the rounding of each of their taps: past 256:1
  // (thousands of taps) a flat byte can come out a level or two lower.
  const bool widened = options.filter == ZELMAR_FILTER_LINEAR || options.filter == ZELMAR_FILTER_CUBIC;
  const bool engineSumsToOne = !widened || (int64_t(sw) <= 256 * pictureWidth &&
                                            int64_t(sh) <= 256 * pictureHeight);
  const bool engineKeepsOpacity =
      engineSumsToOne && (options.filter == ZELMAR_FILTER_NEAREST ||
                          options.filter == ZELMAR_FILTER_BILINEAR ||
                          options.filter == ZELMAR_FILTER_LINEAR);
  const bool opaqueKept = opaqueSource && fourthByte == ZELMAR_FOURTH_BYTE_CHANNEL &&
                          (geometry == ZELMAR_GEOMETRY_CENTRED || engineKeepsOpacity);
  if (fourthByte == ZELMAR_FOURTH_BYTE_OPAQUE || opaqueKept) {
    const long bad = firstNotOpaque(reference);
    if (bad >= 0) fail("a written pixel is not opaque", bad % w.columns, bad / w.columns);
  }
  if (const long bad = firstAgainstAlpha(reference, alpha); bad >= 0)
    fail("a written pixel breaks the alpha rule", bad % w.columns, bad / w.columns);

  // Another frame of the same sizes on these buffers, the destination filled
  // afresh: the bytes it wrote.
  auto frameOf = [&](ZelmarScaler* other, uint32_t fillSeed) {
    fillPattern(dstBuf.first(), dstBuf.bytes(), fillSeed);
    const ZelmarError got = zelmarScale(other, srcRow0, src.stride, dstRow0, dst.stride);
    CHECK(got == ZELMAR_OK, got);
    return writtenBytes(dst, w, dstBuf.first());
  };
  auto sameAsReference = [&](ZelmarScaler* other, uint32_t fillSeed) {
    return frameOf(other, fillSeed) == reference;
  };
  // A scaler of these sizes with the options changed; the first layout's
  // stay in 40 bytes (what lies past them in `options` is never read). A
  // limit fitted to this scaler need not fit the twin (another fourth byte
  // can leave the copy of equal sizes for a filter's row buffers), so the
  // twin gets the harness's own bound, as the forced kernel sets do.
  auto createTwin = [&](const ZelmarOptions& twin) {
    ZelmarOptions bounded = twin;
    bounded.memoryLimit = kMaxScalerBytes;
    ZelmarScaler* other = nullptr;
    const ZelmarError got = zelmarCreate(dw, dh, sw, sh, &bounded, &other);
    CHECK(got == ZELMAR_OK, got);
    return other;
  };

  // Whatever the destination held, the next frame of the same scaler is the
  // same; and whichever packed set runs, the bytes are those the fastest set
  // made. Each available set, portable first, runs in a scaler of its own
  // with the same options.
  uint32_t fillSeed = ~seed;
  if (!sameAsReference(scaler, fillSeed++)) fail("a second frame differs from the first");
  const std::vector<const zelmar::PackedKernels*> sets = zelmar::availablePackedKernels();
  CHECK(!sets.empty() && sets.front() == &zelmar::portablePackedKernels());
  // The sets' row plans differ in size: a scaler of another set gets the
  // harness's own bound, which a frame's work bound keeps it far below.
  ZelmarOptions forcedOptions = options;
  forcedOptions.memoryLimit = kMaxScalerBytes;
  for (const zelmar::PackedKernels* set : sets) {
    ZelmarScaler* forced = nullptr;
    CHECK(zelmar::createScaler(dw, dh, sw, sh, limitField ? &forcedOptions : passed, set, &forced) ==
          ZELMAR_OK);
    const bool same = sameAsReference(forced, fillSeed++);
    zelmarDestroy(forced);
    if (!same) {
      fail(set == sets.front() ? "the portable set differs from the fastest"
                               : "a packed set differs from the portable one");
    }
  }

  // Forms that must agree with this one, each in a scaler of its own.
  for (const int32_t form : formsAgreeingWith(options.arithmetic, options.filter)) {
    if (form < 0) continue;
    ZelmarOptions twin = options;
    twin.arithmetic = form;
    twin.threads = 0;
    ZelmarScaler* other = createTwin(twin);
    const bool same = sameAsReference(other, fillSeed++);
    zelmarDestroy(other);
    if (!same) fail("arithmetic forms that must agree differ", options.arithmetic, form);
  }

  // The fourth-byte choice changes no colour byte (of the channel rule: the
  // other alpha rules take no other fourth byte).
  if (!firstLayout && alpha == ZELMAR_ALPHA_CHANNEL) {
    for (const int32_t other : {ZELMAR_FOURTH_BYTE_CHANNEL, ZELMAR_FOURTH_BYTE_ENGINE,
                                ZELMAR_FOURTH_BYTE_OPAQUE}) {
      if (other == fourthByte) continue;
      ZelmarOptions twin = options;
      twin.fourthByte = other;
      twin.threads = 0;
      ZelmarScaler* otherScaler = createTwin(twin);
      const bool same = sameColours(frameOf(otherScaler, fillSeed++), reference);
      zelmarDestroy(otherScaler);
      if (!same) fail("the fourth-byte choice changes the colours", fourthByte, other);
    }
  }

  // Bands on worker threads give the bytes of one thread.
  if (options.threads > 1) {
    ZelmarOptions single = options;
    single.threads = 0;
    ZelmarScaler* one = createTwin(single);
    const bool same = sameAsReference(one, seed + 7);
    zelmarDestroy(one);
    if (!same) fail("threads change the output", options.threads);
  }

  // The row input gives the frame call's bytes, its rows in calls of 1 to 8.
  {
    fillPattern(dstBuf.first(), dstBuf.bytes(), fillSeed++);
    CHECK(zelmarBeginRows(scaler, dstRow0, dst.stride) == ZELMAR_OK);
    const int32_t chunk = 1 + int32_t(seed % 8);
    int32_t made = 0;
    for (int32_t r = 0; r < sh; r += chunk) {
      const int32_t count = std::min(chunk, sh - r);
      const ZelmarError got = zelmarPushRows(scaler, srcRow0 + std::ptrdiff_t(r) * src.stride,
                                             src.stride, count, &made);
      CHECK(got == ZELMAR_OK, got, r);
    }
    CHECK(made >= 1, made);
    if (writtenBytes(dst, w, dstBuf.first()) != reference)
      fail("the row input differs from the frame call", chunk);
  }
  srcBuf.readOnly(false);
}

// The three original functions: one process-wide context, tight rows, the
// cubic filter, the engine geometry and fourth byte, and an even picture
// width. A frame they make must be the frame of a reentrant scaler with the
// options that say so, or with the first release's default options; a
// refused start must make every frame refuse without writing.
void runOriginal(FuzzedDataProvider& in) {
  const bool guardBefore = in.ConsumeBool();
  const int32_t dw = pickSize(in), dh = pickSize(in), sw = pickSize(in), sh = pickSize(in);
  const bool firstLayout = in.ConsumeBool();
  const uint32_t seed = in.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> pixels = in.ConsumeRemainingBytes<uint8_t>();

  std::optional<GuardedBuffer> firstLayoutBytes;
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.geometry = ZELMAR_GEOMETRY_ENGINE;
  options.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
  options.pictureWidth = dw > 0 ? dw & ~1 : 0;
  const ZelmarOptions* passed = &options;
  if (firstLayout) {
    ZelmarOptions defaults;
    (zelmarInitOptions)(&defaults);
    firstLayoutBytes.emplace(ZELMAR_OPTIONS_SIZE_0_1, false);
    fillFirstLayout(*firstLayoutBytes, defaults);
    passed = reinterpret_cast<const ZelmarOptions*>(firstLayoutBytes->first());
  }

  // zelmarStart takes no limit: sizes whose scaler passes the harness's
  // bound are not started.
  uint64_t needed = 0;
  if (zelmarMemoryNeeded(dw, dh, sw, sh, passed, &needed) == ZELMAR_OK && needed > kMaxScalerBytes)
    return;
  ZelmarScaler* scaler = nullptr;
  const ZelmarError created = zelmarCreate(dw, dh, sw, sh, passed, &scaler);
  const bool runnable = sw > 0 && sh > 0 && dw > 0 && dh > 0 && int64_t(sw) * sh <= kMaxRunPixels &&
                        int64_t(dw) * dh <= kMaxRunPixels &&
                        (created != ZELMAR_OK ||
                         frameWork(ZELMAR_FILTER_CUBIC, dw & ~1, dh, sw, sh) <= kMaxFrameWork);
  zelmarStart(dw, dh, sw, sh);
  if (!runnable) {
    // Sizes no buffer here can hold, or frames of too much work: only a
    // refusal may be checked, with one-page buffers that fault if anything
    // is written or read after all.
    if (created != ZELMAR_OK) {
      GuardedBuffer a(4, guardBefore), b(4, guardBefore);
      CHECK(zelmarResize(a.first(), b.first()) == ZELMAR_RESIZE_NOT_READY);
    }
    zelmarStop();
    zelmarDestroy(scaler);
    return;
  }

  const Layout src{sw, sh, ptrdiff_t(sw) * 4}, dst{dw, dh, ptrdiff_t(dw) * 4};
  GuardedBuffer srcBuf(src.spanBytes(), guardBefore), dstBuf(dst.spanBytes(), guardBefore);
  if (pixels.empty()) fillPattern(srcBuf.first(), srcBuf.bytes(), seed ^ 0x5A5A5A5Au);
  else fillCycled(srcBuf.first(), srcBuf.bytes(), pixels);
  srcBuf.readOnly(true);

  fillPattern(dstBuf.first(), dstBuf.bytes(), seed);
  CHECK(zelmarResize(nullptr, dstBuf.first()) == ZELMAR_RESIZE_NOT_READY);
  CHECK(zelmarResize(srcBuf.first(), nullptr) == ZELMAR_RESIZE_NOT_READY);
  const int32_t result = zelmarResize(srcBuf.first(), dstBuf.first());
  if (created != ZELMAR_OK) {
    CHECK(result == ZELMAR_RESIZE_NOT_READY, result);
  } else {
    CHECK(result == ZELMAR_RESIZE_OK, result);
  }
  // The picture is the even part of the width; the odd last column is kept.
  const Written w{result == ZELMAR_RESIZE_OK ? dw & ~1 : 0, result == ZELMAR_RESIZE_OK ? dh : 0};
  const long changed = firstChangedOutside(dst, w, dstBuf.first(), seed);
  if (changed >= 0) fail("the original API wrote outside its picture", changed);

  if (result == ZELMAR_RESIZE_OK) {
    const std::vector<uint8_t> original = writtenBytes(dst, w, dstBuf.first());
    fillPattern(dstBuf.first(), dstBuf.bytes(), ~seed);
    CHECK(zelmarScale(scaler, srcBuf.first(), src.stride, dstBuf.first(), dst.stride) == ZELMAR_OK);
    if (firstChangedOutside(dst, w, dstBuf.first(), ~seed) >= 0)
      fail("the engine geometry scaler wrote outside the even width", firstLayout);
    if (writtenBytes(dst, w, dstBuf.first()) != original)
      fail("original API differs from the engine geometry scaler", firstLayout);
  }
  zelmarStop();
  fillPattern(dstBuf.first(), dstBuf.bytes(), seed);
  CHECK(zelmarResize(srcBuf.first(), dstBuf.first()) == ZELMAR_RESIZE_NOT_READY);
  CHECK(firstChangedOutside(dst, Written{}, dstBuf.first(), seed) < 0);
  zelmarDestroy(scaler);
  srcBuf.readOnly(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  runOne(in);
  return 0;
}
