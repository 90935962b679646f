// A per-pixel reference of one whole resized frame, for the tests.
//
// It shares no code with the library: every destination pixel is computed
// from its own 16.16 (or 32.32) source position with the most direct loop
// possible, the weight tables are rebuilt here from their formulas, and
// there is no ring, rotation or range bookkeeping to get wrong in the same
// way as the drivers. A frame that matches it therefore checks the drivers'
// row bookkeeping, the range split and every kernel at once.
//
// The implementation is in reference_model.cpp. The test program is built
// from tests/*_test.cpp only, so a test file includes that .cpp itself; all
// of its definitions are inline, so any number of test files may do so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace reference {

// The three process-wide switches, as the frame should see them.
struct Switches {
  bool simd = true;      // packed cubic, tap and half-size kernels
  bool blitSimd = true;  // packed linear kernels and bilinear stretch
  bool blitFpu = true;   // floating-point bilinear stretch when blitSimd is off
};

struct SourceView {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  std::ptrdiff_t stride = 0;  // in pixels, row to row
};

struct DestinationView {
  uint32_t* pixels = nullptr;
  int32_t width = 0;  // of the whole destination Image
  int32_t height = 0;
  std::ptrdiff_t stride = 0;  // in pixels, row to row
};

// What the engine was set up with.
struct FrameSettings {
  int32_t mode = 4;  // filter mode 0..4
  int32_t activeWidth = 0;
  int32_t activeHeight = 0;
  bool letterbox = false;
  uint32_t fillColour = 0;  // red in byte 0, blue in byte 2
  Switches switches;
};

// Writes into destination exactly what one frame should write: the
// letterbox border (when on) and the picture area. Every other pixel of the
// destination keeps its value, so a destination prefilled with a canary
// gives the complete expected buffer.
inline void renderFrame(const FrameSettings& settings, const SourceView& source,
                 const DestinationView& destination);

// The active height that a letterbox setup of width x height with this
// aspect gives.
inline int32_t letterboxHeight(int32_t width, int32_t height, double aspect);

// Pieces of the model exposed so that tests can check the model itself
// against hand-worked values.

// Start fraction of a 16.16 step.
inline int32_t startFraction(int32_t step);

// The fixed cubic weights, a = -0.75: phase f at [4f .. 4f + 3].
inline std::vector<int32_t> cubicWeights();

enum class Widened { Tent, CubicHorizontal, CubicVertical };
// Taps per phase of a shrink from src to act in filter mode 3 or 4.
inline int32_t widenedTapCount(int32_t mode, int32_t src, int32_t act);
// The normalised weights of a widened kernel: phase f at [taps f .. taps f + taps - 1],
// tap j weighting source sample n + 1 - taps/2 + j.
inline std::vector<int32_t> widenedWeights(Widened kind, int32_t src, int32_t act, int32_t taps);

}  // namespace reference
