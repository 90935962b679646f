// SPDX-License-Identifier: MIT
// Straight and premultiplied alpha through whole frames: every filter, both
// geometries, every arithmetic form, kernel set and a thread count against
// the per-pixel model; the red shape on transparent black, whose edges keep
// their colour with straight alpha where the channel rule darkens them; and
// the row input, whose calls must give the frame call's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernels/packed_kernels.h"
#include "model/reference_model.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

namespace {

using reference::Alpha;
using reference::Filter;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;

constexpr Filter kEveryFilter[] = {Filter::Nearest, Filter::Bilinear, Filter::FixedCubic,
                                   Filter::Linear, Filter::Cubic};
const char* const kFilterNames[] = {"nearest", "bilinear", "fixed-cubic", "linear", "cubic"};

struct Sizes {
  int32_t sw, sh, dw, dh;
};

uint32_t pixelOf(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

// A source as straight-alpha pictures have them: a third of the pixels
// transparent (with colour left in them, as editors leave it), a third
// opaque, the rest of any alpha; or, for premultiplied alpha, colours that
// do not pass their alpha.
Frame alphaSource(int32_t width, int32_t height, Alpha alpha, uint32_t seed) {
  Frame f(width, height, width + 3, 0);
  std::mt19937 rng(seed);
  for (uint32_t& p : f.storage()) {
    const uint32_t v = uint32_t(rng());
    const uint32_t pick = rng() % 3;
    const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : v >> 24;
    p = (v & 0x00FFFFFFu) | a << 24;
    if (alpha == Alpha::Premultiplied)
      p = pixelOf((v & 0xFF) * a / 255, (v >> 8 & 0xFF) * a / 255, (v >> 16 & 0xFF) * a / 255, a);
  }
  return f;
}

std::string describe(Filter filter, const Sizes& z, Alpha alpha, reference::Geometry geometry,
                     int32_t arithmetic, const zelmar::PackedKernels* set, int32_t threads,
                     bool letterbox) {
  return std::string(kFilterNames[int(filter)]) + " " + std::to_string(z.sw) + "x" +
         std::to_string(z.sh) + " -> " + std::to_string(z.dw) + "x" + std::to_string(z.dh) +
         (alpha == Alpha::Straight ? " straight" : " premultiplied") +
         (geometry == reference::Geometry::Centred ? " centred" : " engine") + " arithmetic " +
         std::to_string(arithmetic) + " " + set->name + " threads " + std::to_string(threads) +
         (letterbox ? " letterboxed" : "");
}

// Every filter with both alpha rules against the model, in every arithmetic
// form and kernel set, on the caller's thread and on three; the centred
// geometry from one pixel up and the engine geometry at its sizes, a
// letterboxed picture among them.
TEST(AlphaFrames, EveryFilterFormAndKernelSetMatchesTheModel) {
  const Sizes centred[] = {{23, 17, 61, 45}, {61, 45, 23, 17}, {40, 30, 40, 30}, {64, 48, 32, 24},
                           {30, 50, 45, 20}, {1, 1, 9, 5},     {9, 5, 1, 1},     {1, 13, 7, 1},
                           {3, 2, 3, 7},     {97, 3, 31, 9}};
  const Sizes engine[] = {{23, 17, 61, 45}, {61, 45, 23, 17}, {64, 48, 32, 24}, {40, 30, 40, 30}};
  int32_t frames = 0;
  for (reference::Geometry geometry : {reference::Geometry::Centred, reference::Geometry::Engine}) {
    const bool isCentred = geometry == reference::Geometry::Centred;
    const std::vector<Sizes> sizes = isCentred ? std::vector<Sizes>(std::begin(centred), std::end(centred))
                                               : std::vector<Sizes>(std::begin(engine), std::end(engine));
    for (const Sizes& z : sizes)
      for (Alpha alpha : {Alpha::Straight, Alpha::Premultiplied}) {
        const Frame source =
            alphaSource(z.sw, z.sh, alpha, uint32_t(z.sw * 7919 + z.sh * 31 + z.dw + int(alpha)));
        for (Filter filter : kEveryFilter)
          for (int32_t arithmetic = ZELMAR_ARITHMETIC_PACKED;
               arithmetic <= ZELMAR_ARITHMETIC_SCALAR_INTEGER; ++arithmetic)
            for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels())
              for (int32_t threads : {1, 3}) {
                // A letterboxed picture in one case of each: bands left opaque.
                const bool letterbox = z.dw == 61 && threads == 3;
                reference::FrameSettings s;
                s.filter = filter;
                s.activeWidth = z.dw;
                s.activeHeight = letterbox ? z.dh - 10 : z.dh;
                s.letterbox = letterbox;
                s.fillColour = 0x123456u;
                s.geometry = geometry;
                s.fourthByte = reference::FourthByte::Channel;
                s.alpha = alpha;
                s.arithmetic = zelmar::test_support::modelArithmetic(arithmetic);
                const ZelmarOptions o = zelmar::test_support::optionsFor(s, arithmetic, threads);
                const std::string what =
                    describe(filter, z, alpha, geometry, arithmetic, set, threads, letterbox);
                ZelmarError code = ZELMAR_OK;
                const auto scaler =
                    zelmar::test_support::makeScaler(z.dw, z.dh, z.sw, z.sh, o, set, &code);
                ASSERT_TRUE(scaler) << what << ": refused with " << code;
                Frame out(z.dw, z.dh, z.dw + 2, kFrameCanary);
                ASSERT_EQ(zelmar::test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK);
                const Frame want = zelmar::test_support::modelFrame(
                    s, source, Frame(z.dw, z.dh, z.dw + 2, kFrameCanary));
                ASSERT_TRUE(zelmar::test_support::sameFrame(want, out)) << what;
                ++frames;
              }
      }
  }
  EXPECT_GT(frames, 1000);
}

// --- The red shape ----------------------------------------------------------

constexpr uint32_t kRed = 0xFFFF0000u;  // (255, 0, 0) opaque: red in byte 2
constexpr uint32_t kClear = 0;          // transparent black

// A red disc on transparent black, with a square hole, so that the edges
// run every way.
Frame redShape(int32_t width, int32_t height) {
  Frame f(width, height, width, kClear);
  const double cx = width / 2.0, cy = height / 2.0, r = 0.4 * std::min(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const bool hole = std::abs(dx) < r / 4 && std::abs(dy) < r / 4;
      if (dx * dx + dy * dy < r * r && !hole) f.row(y)[x] = kRed;
    }
  return f;
}

Frame scaled(const Frame& source, int32_t dw, int32_t dh, Filter filter, int32_t alpha) {
  reference::FrameSettings s;
  s.filter = filter;
  s.activeWidth = dw;
  s.activeHeight = dh;
  s.geometry = reference::Geometry::Centred;
  s.fourthByte = reference::FourthByte::Channel;
  ZelmarOptions o = zelmar::test_support::optionsFor(s, ZELMAR_ARITHMETIC_PACKED);
  o.alpha = alpha;
  const auto scaler =
      zelmar::test_support::makeScaler(dw, dh, source.width(), source.height(), o);
  Frame out(dw, dh, dw, kFrameCanary);
  EXPECT_TRUE(scaler);
  if (scaler) {
    EXPECT_EQ(zelmar::test_support::scaleFrame(scaler.get(), source, out), ZELMAR_OK);
  }
  return out;
}

// Premultiplied, the red shape's red and alpha are the same picture, so any
// filter's weights in double precision give red' = alpha' at every pixel:
// the double-precision reference is (255, 0, 0) wherever alpha is above 0.
// Straight alpha gives exactly that, with the channel rule's alpha, and 0
// in every byte where alpha is 0. The channel rule's edges are as dark as
// they are transparent: red = alpha, (17, 0, 0, 17) and the like, a fringe
// of up to 255 - alpha levels over white.
TEST(AlphaFrames, RedShapeKeepsItsColourAtEveryEdge) {
  const Frame shape = redShape(48, 40);
  const Sizes sizes[] = {{48, 40, 17, 13}, {48, 40, 144, 100}, {48, 40, 31, 90}, {48, 40, 5, 4}};
  for (Filter filter : kEveryFilter) {
    int32_t edges = 0, darkened = 0;
    for (const Sizes& z : sizes) {
      const std::string what = std::string(kFilterNames[int(filter)]) + " " +
                               std::to_string(z.dw) + "x" + std::to_string(z.dh);
      const Frame straight = scaled(shape, z.dw, z.dh, filter, ZELMAR_ALPHA_STRAIGHT);
      const Frame channel = scaled(shape, z.dw, z.dh, filter, ZELMAR_ALPHA_CHANNEL);
      for (int32_t y = 0; y < z.dh; ++y)
        for (int32_t x = 0; x < z.dw; ++x) {
          const uint32_t s = straight.row(y)[x], c = channel.row(y)[x];
          const uint32_t a = s >> 24;
          ASSERT_EQ(a, c >> 24) << what << " alpha at " << x << "," << y;
          if (a == 0) {
            ASSERT_EQ(s, 0u) << what << " at " << x << "," << y;
            continue;
          }
          ASSERT_EQ(s & 0xFFFFFFu, 0xFF0000u) << what << " colour at " << x << "," << y;
          if (a == 255) continue;
          ++edges;
          const uint32_t channelRed = c >> 16 & 0xFF;
          EXPECT_EQ(c & 0xFFFFu, 0u) << what;
          if (channelRed < 255) ++darkened;
          EXPECT_LE(channelRed, std::min<uint32_t>(255, a + 1)) << what << " at " << x << "," << y;
        }
    }
    // Every filter but the nearest makes edge pixels, and the channel rule
    // darkens them; the nearest copies whole pixels.
    if (filter == Filter::Nearest) {
      EXPECT_EQ(edges, 0);
    } else {
      EXPECT_GT(edges, 20) << kFilterNames[int(filter)];
      EXPECT_EQ(darkened, edges) << kFilterNames[int(filter)];
    }
  }
}

// --- The row input ----------------------------------------------------------

// Rows pushed one, three and seven at a time give the frame call's bytes:
// the bilinear copy keeps premultiplied rows from one call to the next, the
// separable filters premultiply each row as it arrives.
TEST(AlphaFrames, RowInputGivesTheFrameCallsBytes) {
  const Sizes sizes[] = {{31, 23, 70, 50}, {70, 50, 31, 23}, {40, 41, 40, 90}};
  for (const Sizes& z : sizes)
    for (Filter filter : kEveryFilter)
      for (int32_t alpha : {ZELMAR_ALPHA_STRAIGHT, ZELMAR_ALPHA_PREMULTIPLIED})
        for (int32_t chunk : {1, 3, 7}) {
          reference::FrameSettings s;
          s.filter = filter;
          s.activeWidth = z.dw;
          s.activeHeight = z.dh;
          s.geometry = reference::Geometry::Centred;
          s.fourthByte = reference::FourthByte::Channel;
          ZelmarOptions o = zelmar::test_support::optionsFor(s, ZELMAR_ARITHMETIC_PACKED);
          o.alpha = alpha;
          const auto scaler = zelmar::test_support::makeScaler(z.dw, z.dh, z.sw, z.sh, o);
          ASSERT_TRUE(scaler);
          const Frame source = alphaSource(z.sw, z.sh, Alpha::Straight, uint32_t(z.sw + chunk));
          Frame frame(z.dw, z.dh, z.dw, kFrameCanary), rows(z.dw, z.dh, z.dw, kFrameCanary);
          ASSERT_EQ(zelmar::test_support::scaleFrame(scaler.get(), source, frame), ZELMAR_OK);
          ASSERT_EQ(zelmarBeginRows(scaler.get(), rows.origin(), rows.strideBytes()), ZELMAR_OK);
          for (int32_t r = 0; r < z.sh; r += chunk) {
            // Each call's rows in a buffer of their own.
            const int32_t count = std::min(chunk, z.sh - r);
            std::vector<uint32_t> part;
            for (int32_t i = 0; i < count; ++i)
              part.insert(part.end(), source.row(r + i), source.row(r + i) + z.sw);
            ASSERT_EQ(zelmarPushRows(scaler.get(), part.data(), z.sw * 4, count, nullptr),
                      ZELMAR_OK);
          }
          EXPECT_TRUE(zelmar::test_support::sameFrame(frame, rows))
              << kFilterNames[int(filter)] << " alpha " << alpha << " rows of " << chunk;
        }
}

}  // namespace
