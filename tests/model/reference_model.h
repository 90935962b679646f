// SPDX-License-Identifier: MIT
// A per-pixel reference of one whole resized frame, for the tests.
//
// It shares no code with the library: every destination pixel is computed
// from its own 16.16 (or 32.32) source position with the most direct loop
// possible, the weight tables are rebuilt here from their formulas, and
// there is no ring, rotation or range bookkeeping to get wrong in the same
// way as the drivers. A frame that matches it therefore checks the drivers'
// row bookkeeping, the range split and every kernel at once.
//
// Its types are its own, not the library's: a test states what it expects
// in these terms and maps them onto whatever it drives. The definitions are
// in reference_model.cpp, part of the test-support library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference {

enum class Filter {
  Nearest,     // point-sampled stretch
  Bilinear,    // bilinear stretch: 16 levels (engine geometry), 14-bit rounded (centred)
  FixedCubic,  // 4-tap cubic both ways, never widened
  Linear,      // linear; a widened tent in a direction that shrinks
  Cubic,       // cubic; a widened cubic in a direction that shrinks
};

// How the cubic, widened and half-size filters compute.
enum class FilterArithmetic {
  Packed,  // sums rounded, the fourth byte filtered (but at the cubic and widened rows' edges)
  Scalar,  // the fixed cubic truncates, the fourth byte is 0
};

// How the linear filter and the engine geometry's bilinear stretch compute
// (the centred bilinear has one form, every byte blended).
enum class BlendArithmetic {
  Packed,         // the fourth byte blended too
  ScalarFloat,    // bilinear: the floating-point form, which loses up to 3 of blue
  ScalarInteger,  // bilinear: exact quotients; the linear filter as ScalarFloat
};

struct Arithmetic {
  FilterArithmetic filters = FilterArithmetic::Packed;
  BlendArithmetic blends = BlendArithmetic::Packed;
};

struct SourceView {
  const uint32_t* pixels = nullptr;  // row 0
  int32_t width = 0;
  int32_t height = 0;
  std::ptrdiff_t stride = 0;  // in pixels, row to row; negative for rows upward in memory
};

struct DestinationView {
  uint32_t* pixels = nullptr;  // row 0
  int32_t width = 0;           // of the whole destination, borders included
  int32_t height = 0;
  std::ptrdiff_t stride = 0;  // in pixels, row to row; negative for rows upward in memory
};

// Where destination pixels sample the source.
enum class Geometry {
  // Rows start at 0 when enlarging and half the step's fraction in
  // otherwise (widened rows and every vertical position at 0); the fixed
  // cubic spreads its enlargements end to end; the bilinear stretch puts
  // the end pixels on the end samples; exact 2:1 shrinks take the half-size
  // kernels in the packed form; the widened horizontal cubic has a = -1.
  Engine,
  // Pixel i at (i + 1/2) x source / destination - 1/2 in every filter but
  // the nearest (the step truncated, the start rounded down), indices
  // outside the source clamped to its edge, the widened cubic a = -0.75
  // both ways, and no half-size kernels.
  Centred,
};

// What the fourth byte of each written pixel holds.
enum class FourthByte {
  Engine,   // what the arithmetic leaves: 0 at the edges of the cubic and widened
            // rows, in the scalar forms (but in plain copies of a source pixel
            // and the centred bilinear, which blends every byte) and in the
            // letterbox border
  Channel,  // computed exactly as the colour bytes are, everywhere; 0xFF in the border
  Opaque,   // 0xFF, colour bytes as with Engine
};

// What the fourth byte means to the colours, with FourthByte::Channel.
enum class Alpha {
  Channel,        // nothing: the frame as FourthByte::Channel makes it
  // Straight alpha: each colour premultiplied, round(c x a / 255); the
  // channel frame of that; each colour of it divided back, min(255,
  // round(c x 255 / a)) with halves up, and pixels of alpha 0 all 0. Where
  // every picture pixel is a copy of a source pixel (the nearest filter,
  // and equal sizes in the centred geometry) the channel frame of the
  // source itself, its transparent pixels 0.
  Straight,
  Premultiplied,  // the channel frame, each colour then min(c, a)
};

// Where a plane's samples sit, in one direction of the centred geometry:
// destination pixel i at (i + 1/2) x source / destination - 1/2, or for
// chroma on the first luma sample of each pair at (i + 1/4) x source /
// destination - 1/4 (the point-sampled copy takes the pixel nearest it).
enum class Siting { Centre, CoSited };

// What the frame is made with.
struct FrameSettings {
  Filter filter = Filter::Cubic;
  int32_t activeWidth = 0;  // the picture
  int32_t activeHeight = 0;
  bool letterbox = false;   // the picture centred, the rest filled
  uint32_t fillColour = 0;  // red in byte 0, blue in byte 2
  Arithmetic arithmetic;
  Geometry geometry = Geometry::Engine;
  FourthByte fourthByte = FourthByte::Engine;
  Alpha alpha = Alpha::Channel;
  Siting across = Siting::Centre;  // the centred geometry's, or the nearest filter's
  Siting down = Siting::Centre;
};

// Writes into destination exactly what one frame should write: the
// letterbox border (when on) and the picture area. Every other pixel of the
// destination keeps its value, so a destination prefilled with a canary
// gives the complete expected buffer.
void renderFrame(const FrameSettings& settings, const SourceView& source,
                 const DestinationView& destination);

// The active height that a letterbox setup of width x height with this
// aspect gives.
int32_t letterboxHeight(int32_t width, int32_t height, double aspect);

// Pieces of the model exposed so that tests can check the model itself
// against hand-worked values.

// Start fraction of a 16.16 step (the engine geometry).
int32_t startFraction(int32_t step);

// Where the centred geometry samples one direction: destination pixel k at
// start + k * step, in 16.16 for the separable filters and 32.32 for the
// bilinear stretch.
struct CentredAxis {
  int64_t start = 0;
  int64_t step = 0;
};
CentredAxis centredAxis16(int32_t src, int32_t dst, Siting siting = Siting::Centre);
CentredAxis centredAxis32(int32_t src, int32_t dst, Siting siting = Siting::Centre);

// The fixed cubic weights, a = -0.75: phase f at [4f .. 4f + 3].
// With exactSum (the centred geometry) every phase sums to 16384: what the
// even spread of the shortfall leaves goes one unit each to the largest
// weights, the first of equal ones.
std::vector<int32_t> cubicWeights(bool exactSum = false);

enum class Widened { Tent, CubicHorizontal, CubicVertical };
// Taps per phase of a shrink from src to act with the linear or the cubic filter.
int32_t widenedTapCount(Filter filter, int32_t src, int32_t act);
// The normalised weights of a widened kernel: phase f at [taps f .. taps f + taps - 1],
// tap j weighting source sample n + 1 - taps/2 + j. The shortfall of each
// phase's sum below 16384 is spread evenly over its taps; with exactSum (the
// centred geometry) what that leaves over then goes one unit each to the
// largest weights, the first of equal ones, so that every phase sums to 16384.
std::vector<int32_t> widenedWeights(Widened kind, int32_t src, int32_t act, int32_t taps,
                                    bool exactSum = false);

}  // namespace reference
