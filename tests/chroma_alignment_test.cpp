// SPDX-License-Identifier: MIT
// Luma and chroma of one frame still line up after scaling. The source is a
// ramp, sampled at each plane's own sites (chroma on the left or top luma
// sample of its pair, or between the two, as the siting says), so chroma
// edges lie exactly on luma ones; the linear and cubic filters reproduce a
// ramp away from the frame's edges, so every scaled chroma sample must
// equal the scaled luma at the chroma sample's own site. A chroma plane
// sampled a quarter of a chroma pixel off its site misses by two levels or
// more in every case here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "zelmar/zelmar.h"

namespace {

// Levels per source luma pixel: even, so that every site, whole or half
// way between pixels, has a whole value.
constexpr double kSlope = 8;
double ramp(double lumaPosition) { return 20 + kSlope * lumaPosition; }
uint8_t rampByte(double lumaPosition) { return uint8_t(std::lround(ramp(lumaPosition))); }

struct Case {
  int32_t format;  // I420 or NV12
  int32_t siting;
  int32_t filter;
  bool vertical;  // the ramp runs down the rows, else along them
  int srcSize, dstSize;
};

// Where chroma sample j of a halved direction sits, in luma pixels.
double chromaSite(int j, bool coSited) { return coSited ? 2.0 * j : 2.0 * j + 0.5; }

void checkAlignment(const Case& c) {
  SCOPED_TRACE(testing::Message() << "format " << c.format << " siting " << c.siting << " filter "
                                  << c.filter << (c.vertical ? " down " : " across ")
                                  << c.srcSize << " -> " << c.dstSize);
  // The ramp's direction has the sizes under test; the other stays 8.
  const int srcW = c.vertical ? 8 : c.srcSize, srcH = c.vertical ? c.srcSize : 8;
  const int dstW = c.vertical ? 8 : c.dstSize, dstH = c.vertical ? c.dstSize : 8;
  const bool coSited = c.vertical ? c.siting == ZELMAR_CHROMA_TOP_LEFT
                                  : c.siting != ZELMAR_CHROMA_CENTRE;
  const bool nv12 = c.format == ZELMAR_FORMAT_NV12;

  // Source planes: Y, and U V (apart, or interleaved for NV12), V falling
  // where U rises.
  const int srcCW = srcW / 2, srcCH = srcH / 2, dstCW = dstW / 2, dstCH = dstH / 2;
  std::vector<uint8_t> y(std::size_t(srcW) * srcH), u(std::size_t(srcCW) * srcCH),
      v(std::size_t(srcCW) * srcCH);
  for (int r = 0; r < srcH; ++r)
    for (int x = 0; x < srcW; ++x) y[std::size_t(r) * srcW + x] = rampByte(c.vertical ? r : x);
  for (int r = 0; r < srcCH; ++r)
    for (int x = 0; x < srcCW; ++x) {
      const double site = chromaSite(c.vertical ? r : x, coSited);
      u[std::size_t(r) * srcCW + x] = rampByte(site);
      v[std::size_t(r) * srcCW + x] = uint8_t(255 - rampByte(site));
    }
  std::vector<uint8_t> uv(std::size_t(srcCW) * srcCH * 2);
  for (std::size_t i = 0; i < u.size(); ++i) uv[2 * i] = u[i], uv[2 * i + 1] = v[i];

  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.format = c.format;
  options.filter = c.filter;
  options.chromaSiting = c.siting;
  ZelmarScaler* scaler = nullptr;
  ASSERT_EQ(zelmarCreate(dstW, dstH, srcW, srcH, &options, &scaler), ZELMAR_OK);
  std::vector<uint8_t> outY(std::size_t(dstW) * dstH), outU(std::size_t(dstCW) * dstCH),
      outV(outU.size()), outUV(outU.size() * 2);
  ZelmarError e;
  if (nv12) {
    const uint8_t* src[] = {y.data(), uv.data()};
    const ptrdiff_t srcStride[] = {srcW, 2 * srcCW};
    uint8_t* dst[] = {outY.data(), outUV.data()};
    const ptrdiff_t dstStride[] = {dstW, 2 * dstCW};
    e = zelmarScalePlanes(scaler, src, srcStride, dst, dstStride);
    for (std::size_t i = 0; i < outU.size(); ++i) outU[i] = outUV[2 * i], outV[i] = outUV[2 * i + 1];
  } else {
    const uint8_t* src[] = {y.data(), u.data(), v.data()};
    const ptrdiff_t srcStride[] = {srcW, srcCW, srcCW};
    uint8_t* dst[] = {outY.data(), outU.data(), outV.data()};
    const ptrdiff_t dstStride[] = {dstW, dstCW, dstCW};
    e = zelmarScalePlanes(scaler, src, srcStride, dst, dstStride);
  }
  zelmarDestroy(scaler);
  ASSERT_EQ(e, ZELMAR_OK);

  // The scaled luma at output luma position X (between pixels, their mean).
  auto lumaAt = [&](double X) {
    const int lower = int(std::floor(X));
    const double f = X - lower;
    auto at = [&](int i) { return double(c.vertical ? outY[std::size_t(i) * dstW] : outY[i]); };
    return f == 0 ? at(lower) : at(lower) * (1 - f) + at(lower + 1) * f;
  };
  // Away from the edges, where the kernels' taps clamp: two source luma
  // pixels in, scaled.
  const int margin = int(std::ceil(3.0 * c.dstSize / c.srcSize)) + 1;
  int checked = 0;
  for (int k = 0; k < (c.vertical ? dstCH : dstCW); ++k) {
    const double site = chromaSite(k, coSited);
    if (site < margin || site > c.dstSize - 1 - margin) continue;
    const double want = lumaAt(site);
    // Rounding of luma and chroma; the linear blend truncates, which lowers
    // U and luma alike but V against them.
    const double tolerance = c.filter == ZELMAR_FILTER_LINEAR ? 1.5 : 1.0;
    const std::size_t at = c.vertical ? std::size_t(k) * dstCW : std::size_t(k);
    EXPECT_NEAR(outU[at], want, tolerance) << "U at chroma " << k;
    EXPECT_NEAR(outV[at], 255 - want, tolerance) << "V at chroma " << k;
    ++checked;
  }
  EXPECT_GT(checked, 2);
}

TEST(ChromaAlignment, ScaledChromaSitsOnScaledLuma) {
  const int sizes[][2] = {{24, 48}, {24, 72}, {28, 14}, {24, 40}, {28, 18}};
  for (int32_t format : {ZELMAR_FORMAT_I420, ZELMAR_FORMAT_NV12})
    for (int32_t siting : {ZELMAR_CHROMA_LEFT, ZELMAR_CHROMA_CENTRE, ZELMAR_CHROMA_TOP_LEFT})
      for (int32_t filter : {ZELMAR_FILTER_LINEAR, ZELMAR_FILTER_CUBIC, ZELMAR_FILTER_BILINEAR})
        for (bool vertical : {false, true})
          for (const auto& s : sizes) checkAlignment({format, siting, filter, vertical, s[0], s[1]});
}

}  // namespace
