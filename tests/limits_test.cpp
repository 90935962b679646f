// SPDX-License-Identifier: MIT
// The largest frames the engine accepts, run for real, and the sizes one
// beyond them refused. Positions are 16.16 in 32 bits and byte offsets can
// pass 2^32, so these are where an overflow would show.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zelmar/zelmar.h"

namespace {

constexpr int32_t kMax = 32767;

// A source whose red byte ramps 0..255 from left to right, blue from top to
// bottom, green constant and the fourth byte 0. The output's red and blue
// must follow the ramp at the place each destination pixel maps to. At a
// 2048:1 shrink each phase's weights sum to 16384 only within the tap count
// (about 8192), so a pixel may come out brighter or darker as a whole; the
// constant green byte measures that gain, and red and blue are compared
// after it.
uint32_t rampPixel(int32_t x, int32_t y, int32_t w, int32_t h) {
  const uint32_t red = w > 1 ? uint32_t(std::lround(255.0 * x / (w - 1))) : 0;
  const uint32_t blue = h > 1 ? uint32_t(std::lround(255.0 * y / (h - 1))) : 0;
  return red << 16 | 0x80u << 8 | blue;
}

// Ramp value at destination index i along one axis: the source position of
// the pixel's centre. The filters place pixels in slightly different ways
// (corner or centre alignment, a sample at the start of the span), so the
// tolerance allows one source step plus one destination span.
struct Axis {
  int32_t src, dst;
  double expected(int32_t i) const {
    if (src == 1) return 0;
    double c = (i + 0.5) * src / dst - 0.5;
    c = std::min(std::max(c, 0.0), double(src - 1));
    return 255.0 * c / (src - 1);
  }
  double tolerance() const {
    if (src == 1) return 0;
    return 255.0 / (src - 1) * (std::max(double(src) / dst, 1.0) + 1.0) + 2.0;
  }
};

struct LimitCase {
  int32_t dw, dh, sw, sh;
};

std::string describe(const LimitCase& c, int32_t filter,
                     int32_t geometry = ZELMAR_GEOMETRY_CENTRED) {
  return std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
         std::to_string(c.dh) + " filter " + std::to_string(filter) +
         (geometry == ZELMAR_GEOMETRY_ENGINE ? " engine geometry" : " centred");
}

// Runs one frame with the picture as wide as the destination (the default,
// odd widths included) and checks it against the ramp. Returns the create
// code; fails the test on a wrong pixel.
ZelmarError runRamp(const LimitCase& c, int32_t filter, int32_t geometry) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = filter;
  o.geometry = geometry;
  ZelmarScaler* scaler = nullptr;
  const ZelmarError e = zelmarCreate(c.dw, c.dh, c.sw, c.sh, &o, &scaler);
  if (e != ZELMAR_OK) {
    EXPECT_EQ(scaler, nullptr);
    return e;
  }
  std::vector<uint32_t> src(std::size_t(c.sw) * c.sh);
  for (int32_t y = 0; y < c.sh; ++y)
    for (int32_t x = 0; x < c.sw; ++x) src[std::size_t(y) * c.sw + x] = rampPixel(x, y, c.sw, c.sh);
  std::vector<uint32_t> dst(std::size_t(c.dw) * c.dh, 0xDEADBEEFu);
  EXPECT_EQ(zelmarScale(scaler, src.data(), ptrdiff_t(c.sw) * 4, dst.data(), ptrdiff_t(c.dw) * 4),
            ZELMAR_OK);
  zelmarDestroy(scaler);

  const Axis across{c.sw, c.dw}, down{c.sh, c.dh};
  int bad = 0;
  for (int32_t y = 0; y < c.dh && bad < 5; ++y) {
    for (int32_t x = 0; x < c.dw && bad < 5; ++x) {
      const uint32_t p = dst[std::size_t(y) * c.dw + x];
      const double red = p >> 16 & 0xFF, blue = p & 0xFF;
      const double gain = double(p >> 8 & 0xFF) / 0x80;
      const double quantum = 3;  // green's own rounding, carried into the gain
      const bool ok = (p >> 24) == 0 && gain > 0.45 && gain < 1.55 &&
                      std::fabs(red - std::min(255.0, gain * across.expected(x))) <=
                          gain * across.tolerance() + quantum &&
                      std::fabs(blue - std::min(255.0, gain * down.expected(y))) <=
                          gain * down.tolerance() + quantum;
      if (!ok) {
        ++bad;
        ADD_FAILURE() << describe(c, filter, geometry) << ": pixel (" << x << ", " << y << ") = " << std::hex
                      << p << std::dec << ", expected red ~" << across.expected(x) << " blue ~"
                      << down.expected(y);
      }
    }
  }
  return e;
}

// Every mode serves these: a source or a picture at the largest size in one
// direction, 16 in the other.
const LimitCase kLargest[] = {
    {16, 16, kMax, 16},  // shrink 2048:1 across
    {16, 16, 16, kMax},  // shrink 2048:1 down
    {kMax, 16, 16, 16},  // enlarge across to the largest picture
    {16, kMax, 16, 16},  // enlarge down to the largest picture
    {kMax, 16, kMax, 16},
    {16, kMax, 16, kMax},
    {kMax, 16, 3, 3},    // the smallest source the cubic enlarges
};

TEST(Limits, LargestSizesRunInEveryModeAndGeometry) {
  for (const int32_t geometry : {ZELMAR_GEOMETRY_CENTRED, ZELMAR_GEOMETRY_ENGINE})
    for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter)
      for (const LimitCase& c : kLargest)
        EXPECT_EQ(runRamp(c, filter, geometry), ZELMAR_OK) << describe(c, filter, geometry);
}

TEST(Limits, OneBeyondIsRefused) {
  struct Refused {
    LimitCase sizes;
    int32_t pictureWidth;
    ZelmarError code;
    int32_t geometry = ZELMAR_GEOMETRY_CENTRED;
  };
  constexpr int32_t kEngine = ZELMAR_GEOMETRY_ENGINE;
  const Refused cases[] = {
      {{kMax + 1, 16, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE},
      {{kMax + 1, 16, 16, 16}, kMax + 1, ZELMAR_ERROR_DESTINATION_SIZE},
      {{16, kMax + 1, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE},
      {{16, 16, kMax + 1, 16}, 0, ZELMAR_ERROR_SOURCE_SIZE},
      {{16, 16, 16, kMax + 1}, 0, ZELMAR_ERROR_SOURCE_SIZE},
      {{kMax, kMax, kMax + 1, kMax + 1}, 0, ZELMAR_ERROR_SOURCE_SIZE},
      {{INT32_MAX, 16, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE},
      {{16, 16, INT32_MAX, INT32_MAX}, 0, ZELMAR_ERROR_SOURCE_SIZE},
      {{16, 16, INT32_MIN, 16}, 0, ZELMAR_ERROR_SOURCE_SIZE},
      // The centred geometry takes every picture from 1 pixel; 0 is one
      // below it.
      {{0, 16, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE},
      {{16, 0, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE},
      {{1, 1, 16, 16}, 0, ZELMAR_OK},
      {{16, 16, 0, 16}, 0, ZELMAR_ERROR_SOURCE_SIZE},
      {{16, 16, 1, 1}, 0, ZELMAR_OK},
      // 15 is one below the engine geometry's smallest picture.
      {{15, 16, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE, kEngine},
      {{16, 15, 16, 16}, 0, ZELMAR_ERROR_DESTINATION_SIZE, kEngine},
      {{17, 16, 16, 16}, 0, ZELMAR_OK, kEngine},  // an odd picture width is served
      {{17, 16, 16, 16}, 15, ZELMAR_ERROR_DESTINATION_SIZE, kEngine},
      {{17, 16, 16, 16}, 15, ZELMAR_OK},
  };
  for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter) {
    for (const Refused& r : cases) {
      ZelmarOptions o;
      zelmarInitOptions(&o);
      o.filter = filter;
      o.geometry = r.geometry;
      o.pictureWidth = r.pictureWidth;
      ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(&o);
      const ZelmarError e =
          zelmarCreate(r.sizes.dw, r.sizes.dh, r.sizes.sw, r.sizes.sh, &o, &scaler);
      EXPECT_EQ(e, r.code) << describe(r.sizes, filter) << " picture " << r.pictureWidth
                           << (r.geometry == kEngine ? " engine geometry" : " centred");
      if (e != ZELMAR_OK) EXPECT_EQ(scaler, nullptr);
      else zelmarDestroy(scaler);
    }
  }
}

// Address space reserved without backing; only the pages touched cost memory.
class Reservation {
 public:
  explicit Reservation(std::size_t bytes) : bytes_(bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
  }
  ~Reservation() {
    if (base_) munmap(base_, bytes_);
  }
  uint8_t* base() const { return base_; }

 private:
  uint8_t* base_;
  std::size_t bytes_;
};

// Rows just under 2 GiB apart: the frame spans more than 2^32 bytes, so a
// row offset computed in 32 bits would land on the wrong row (or outside the
// mapping). The output must equal that of tight rows.
TEST(Limits, LargestStridesSpanMoreThanFourGigabytes) {
  const ptrdiff_t stride = ptrdiff_t(INT32_MAX) & ~ptrdiff_t(3);
  const int32_t sw = 40, sh = 20, dw = 48, dh = 18;
  const std::size_t span = std::size_t(stride) * (sh - 1) + std::size_t(sw) * 4;
  const std::size_t dstSpan = std::size_t(stride) * (dh - 1) + std::size_t(dw) * 4;
  Reservation srcMap(span), dstMap(dstSpan);
  if (!srcMap.base() || !dstMap.base()) GTEST_SKIP() << "cannot reserve the address space";

  std::vector<uint32_t> tight(std::size_t(sw) * sh);
  for (std::size_t i = 0; i < tight.size(); ++i) tight[i] = uint32_t(i * 2654435761u) & 0x00FFFFFFu;

  for (int32_t geometry : {ZELMAR_GEOMETRY_CENTRED, ZELMAR_GEOMETRY_ENGINE}) {
    for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter) {
      ZelmarOptions o;
      zelmarInitOptions(&o);
      o.filter = filter;
      o.geometry = geometry;
      ZelmarScaler* scaler = nullptr;
      ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, &o, &scaler), ZELMAR_OK);
      std::vector<uint32_t> expected(std::size_t(dw) * dh);
      ASSERT_EQ(zelmarScale(scaler, tight.data(), sw * 4, expected.data(), dw * 4), ZELMAR_OK);

      for (const bool bottomUp : {false, true}) {
        const ptrdiff_t s = bottomUp ? -stride : stride;
        uint8_t* srcRow0 = srcMap.base() + (bottomUp ? std::size_t(stride) * (sh - 1) : 0);
        uint8_t* dstRow0 = dstMap.base() + (bottomUp ? std::size_t(stride) * (dh - 1) : 0);
        for (int32_t y = 0; y < sh; ++y)
          std::memcpy(srcRow0 + ptrdiff_t(y) * s, tight.data() + std::size_t(y) * sw, std::size_t(sw) * 4);
        ASSERT_EQ(zelmarScale(scaler, srcRow0, s, dstRow0, s), ZELMAR_OK);
        for (int32_t y = 0; y < dh; ++y) {
          const uint8_t* row = dstRow0 + ptrdiff_t(y) * s;
          ASSERT_EQ(std::memcmp(row, expected.data() + std::size_t(y) * dw, std::size_t(dw) * 4), 0)
              << "filter " << filter << " geometry " << geometry << " row " << y
              << (bottomUp ? " bottom-up" : "");
        }
      }
      zelmarDestroy(scaler);
    }
  }
}

}  // namespace
