// SPDX-License-Identifier: MIT
// Whole GRAY8 and NV12 frames on every kernel set against the portable set,
// over widths from one pixel to a few hundred, enlarging and shrinking:
// where a row's edge ranges, widened to the kernels' eights, meet each
// other or the middle range's groups, and where the groups end before the
// row does. The filters whose rows are sums of taps: the fixed cubic, the
// linear and the cubic.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "api/scaler.h"
#include "kernels/packed_kernels.h"
#include "zelmar/zelmar.h"

namespace {

struct Frame {
  std::vector<std::vector<uint8_t>> planes;
  std::vector<ptrdiff_t> strides;
};

// Planes of width x height: one of bytes, or luma and interleaved chroma.
Frame frameOf(int32_t format, int32_t width, int32_t height, std::mt19937* rng) {
  Frame f;
  const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  std::vector<std::pair<int32_t, int32_t>> shapes = {{width, height}};
  if (format == ZELMAR_FORMAT_NV12) shapes.push_back({2 * cw, ch});
  for (const auto& shape : shapes) {
    std::vector<uint8_t> plane(size_t(shape.first) * size_t(shape.second));
    for (uint8_t& b : plane) b = rng ? uint8_t((*rng)()) : 0;
    f.planes.push_back(std::move(plane));
    f.strides.push_back(shape.first);
  }
  return f;
}

// The frame the kernel set makes, or no planes when the scaler is refused.
Frame scaled(const zelmar::PackedKernels* kernels, int32_t format, int32_t filter, int32_t dw,
             int32_t dh, int32_t sw, int32_t sh, const Frame& source) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.format = format;
  options.threads = 1;
  ZelmarScaler* scaler = nullptr;
  if (zelmar::createScaler(dw, dh, sw, sh, &options, kernels, &scaler) != ZELMAR_OK) return {};
  Frame out = frameOf(format, dw, dh, nullptr);
  std::vector<const uint8_t*> in;
  std::vector<uint8_t*> to;
  for (const auto& p : source.planes) in.push_back(p.data());
  for (auto& p : out.planes) to.push_back(p.data());
  const ZelmarError e = zelmarScalePlanes(scaler, in.data(), source.strides.data(), to.data(),
                                          out.strides.data());
  zelmarDestroy(scaler);
  EXPECT_EQ(e, ZELMAR_OK);
  return out;
}

TEST(ByteRowsFrames, EveryKernelSetGivesThePortableBytesAtEveryWidth) {
  std::mt19937 rng(11);
  const zelmar::PackedKernels& portable = zelmar::portablePackedKernels();
  // Destination widths for each source width: enlargements, shrinks up to
  // 5:1 and the exact 2:1 and 3:1.
  const int32_t sourceWidths[] = {1, 2, 3, 7, 16, 23, 40, 64, 97, 190, 600};
  const int32_t filters[] = {ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_FILTER_LINEAR, ZELMAR_FILTER_CUBIC};
  for (int32_t format : {ZELMAR_FORMAT_GRAY8, ZELMAR_FORMAT_NV12})
    for (int32_t sw : sourceWidths) {
      std::vector<int32_t> widths = {sw * 2, sw * 3 + 1, (sw + 1) / 2, (sw + 2) / 3, sw / 5 + 1};
      for (int32_t w = 1; w <= 40; w += 3) widths.push_back(w);
      const Frame source = frameOf(format, sw, 9, &rng);
      for (int32_t filter : filters)
        for (int32_t dw : widths) {
          const Frame want = scaled(&portable, format, filter, dw, 5, sw, 9, source);
          for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels()) {
            const Frame got = scaled(set, format, filter, dw, 5, sw, 9, source);
            ASSERT_EQ(got.planes, want.planes)
                << set->name << " format " << format << " filter " << filter << " " << sw
                << " to " << dw;
          }
        }
    }
}

}  // namespace
