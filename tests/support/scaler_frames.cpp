// SPDX-License-Identifier: MIT
#include "support/scaler_frames.h"

#include "api/scaler.h"

namespace zelmar::test_support {

namespace {

// Translates the reference model's settings into the library's options, so that one FrameSettings
// can drive both sides of a comparison. A test passes the result of optionsFor to makeScaler and
// then runs scaleFrame on the scaler it gets. Arithmetic goes the other way: the test picks a
// library option and modelArithmetic finds the model's forms for it.
int32_t fourthByteOption(reference::FourthByte fourthByte) {
  switch (fourthByte) {
    case reference::FourthByte::Engine: return ZELMAR_FOURTH_BYTE_ENGINE;
    case reference::FourthByte::Opaque: return ZELMAR_FOURTH_BYTE_OPAQUE;
    case reference::FourthByte::Channel: break;
  }
  return ZELMAR_FOURTH_BYTE_CHANNEL;
}

int32_t alphaOption(reference::Alpha alpha) {
  switch (alpha) {
    case reference::Alpha::Straight: return ZELMAR_ALPHA_STRAIGHT;
    case reference::Alpha::Premultiplied: return ZELMAR_ALPHA_PREMULTIPLIED;
    case reference::Alpha::Channel: break;
  }
  return ZELMAR_ALPHA_CHANNEL;
}

}  // namespace

// Cubic leaves the switch for the final return, so a value outside the enum would also come out as
// cubic.
int32_t filterOption(reference::Filter filter) {
  switch (filter) {
    case reference::Filter::Nearest: return ZELMAR_FILTER_NEAREST;
    case reference::Filter::Bilinear: return ZELMAR_FILTER_BILINEAR;
    case reference::Filter::FixedCubic: return ZELMAR_FILTER_FIXED_CUBIC;
    case reference::Filter::Linear: return ZELMAR_FILTER_LINEAR;
    case reference::Filter::Cubic: break;
  }
  return ZELMAR_FILTER_CUBIC;
}

reference::Arithmetic modelArithmetic(int32_t arithmeticOption) {
  reference::Arithmetic a;
  switch (arithmeticOption) {
    case ZELMAR_ARITHMETIC_SCALAR:
      a.filters = reference::FilterArithmetic::Scalar;
      a.blends = reference::BlendArithmetic::ScalarFloat;
      break;
    case ZELMAR_ARITHMETIC_SCALAR_INTEGER:
      a.filters = reference::FilterArithmetic::Scalar;
      a.blends = reference::BlendArithmetic::ScalarInteger;
      break;
    // The packed option, like an unknown value, keeps the forms that a default-constructed
    // reference::Arithmetic has.
    default: break;
  }
  return a;
}

ZelmarOptions optionsFor(const reference::FrameSettings& settings, int32_t arithmeticOption,
                         int32_t threads) {
  ZelmarOptions o;
  // This has to come before the assignments: it sets the defaults, which remain in fields not
  // assigned below.
  zelmarInitOptions(&o);
  o.filter = filterOption(settings.filter);
  o.pictureWidth = settings.activeWidth;
  o.pictureHeight = settings.activeHeight;
  o.letterbox = settings.letterbox;
  // The model keeps red in byte 0, the options take 0xRRGGBB.
  const uint32_t c = settings.fillColour;
  // Swaps bytes 0 and 2 and drops the fourth: 0x00332211 becomes 0x110000 | 0x2200 | 0x33 =
  // 0x112233.
  o.fillColour = (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
  o.geometry = settings.geometry == reference::Geometry::Centred ? ZELMAR_GEOMETRY_CENTRED
                                                                  : ZELMAR_GEOMETRY_ENGINE;
  o.fourthByte = fourthByteOption(settings.fourthByte);
  o.alpha = alphaOption(settings.alpha);
  // Taken from the argument and not from settings, so the caller must keep the model's arithmetic
  // in step through modelArithmetic.
  o.arithmetic = arithmeticOption;
  o.threads = threads;
  return o;
}

OwnedScaler makeScaler(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight,
                       const ZelmarOptions& options, const PackedKernels* kernels,
                       ZelmarError* code) {
  ZelmarScaler* scaler = nullptr;
  const ZelmarError e =
      createScaler(dstWidth, dstHeight, srcWidth, srcHeight, &options, kernels, &scaler);
  if (code) *code = e;
  // On failure the owner is empty and the reason is found only in code, which may be null if the
  // caller does not need it.
  return OwnedScaler(e == ZELMAR_OK ? scaler : nullptr);
}

ZelmarError scaleFrame(ZelmarScaler* scaler, const Frame& source, Frame& destination) {
  // Frame counts strides in pixels and the library in bytes: a bottom-up frame 5 wide passes -20,
  // with origin() at row 0, the last row in memory.
  return zelmarScale(scaler, source.origin(), source.strideBytes(), destination.origin(),
                     destination.strideBytes());
}

}  // namespace zelmar::test_support
