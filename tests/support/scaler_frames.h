// SPDX-License-Identifier: MIT
// Frames made through the reentrant API for the tests that compare them with
// the reference model: the options that ask a scaler for what a model frame
// describes, a scaler that destroys itself, and one frame into a buffer of
// any row layout.
#pragma once

#include <cstdint>
#include <memory>

#include "model/reference_model.h"
#include "support/model_frames.h"
#include "zelmar/zelmar.h"

namespace zelmar {
struct PackedKernels;
}

namespace zelmar::test_support {

struct ScalerDeleter {
  void operator()(ZelmarScaler* scaler) const { zelmarDestroy(scaler); }
};
using OwnedScaler = std::unique_ptr<ZelmarScaler, ScalerDeleter>;

// The ZELMAR_FILTER_ value of a model filter.
int32_t filterOption(reference::Filter filter);

// The model's arithmetic for a ZELMAR_ARITHMETIC_ value.
reference::Arithmetic modelArithmetic(int32_t arithmeticOption);

// Options for the frame that settings describe: the filter, the picture
// (its width and height given, centred with bands when letterboxed), the
// fill colour as 0xRRGGBB, the geometry, the fourth byte and alpha, with the
// arithmetic and thread count given.
ZelmarOptions optionsFor(const reference::FrameSettings& settings, int32_t arithmeticOption,
                         int32_t threads = 0);

// A scaler of these sizes and options running the packed kernel set given
// (null: the fastest this CPU runs); null when refused, with the code in
// *code when asked for.
OwnedScaler makeScaler(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight,
                       const ZelmarOptions& options, const PackedKernels* kernels = nullptr,
                       ZelmarError* code = nullptr);

// One frame from source into destination, through their own strides.
ZelmarError scaleFrame(ZelmarScaler* scaler, const Frame& source, Frame& destination);

}  // namespace zelmar::test_support
