// SPDX-License-Identifier: MIT
#include "api/options.h"

#include <cstring>

#include "api/picture.h"

namespace zelmar {

namespace {

constexpr std::size_t kFirstLayoutSize = ZELMAR_OPTIONS_SIZE_0_1;
// Shorter layouts are copied as a byte prefix of ZelmarOptions, so moving or inserting an earlier
// field would make old callers' values land in the wrong members.
static_assert(offsetof(ZelmarOptions, geometry) == kFirstLayoutSize,
              "the first release's fields come first, unmoved");

// The second release's options ended after pictureAspect.
constexpr std::size_t kSecondLayoutSize = ZELMAR_OPTIONS_SIZE_0_2;
static_assert(offsetof(ZelmarOptions, memoryLimit) == kSecondLayoutSize,
              "the second release's fields come next, unmoved");
// The third release's ended after memoryLimit.
constexpr std::size_t kThirdLayoutSize = ZELMAR_OPTIONS_SIZE_0_3;
static_assert(offsetof(ZelmarOptions, alpha) == kThirdLayoutSize,
              "the third release's fields come next, unmoved");

// The fourth release's ended after alpha, in 80 bytes with padding, which
// format now takes.
constexpr std::size_t kFourthLayoutSize = ZELMAR_OPTIONS_SIZE_0_4;
static_assert(offsetof(ZelmarOptions, format) == kFourthLayoutSize - 4,
              "format takes the fourth release's padding");

bool firstLayout(const ZelmarOptions& o) { return o.structSize == kFirstLayoutSize; }

// Bytes 0 and 2 exchanged, byte 3 dropped.
uint32_t swapRedBlue(uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

bool knownLayout(std::size_t size) {
  return size == sizeof(ZelmarOptions) || size == kFourthLayoutSize || size == kThirdLayoutSize || size == kSecondLayoutSize ||
         size == kFirstLayoutSize;
}

ZelmarOptions defaultsOfSize(std::size_t size) {
  ZelmarOptions o{};
  o.structSize = uint32_t(size);
  o.filter = ZELMAR_FILTER_CUBIC;
  o.arithmetic = ZELMAR_ARITHMETIC_PACKED;
  o.geometry = ZELMAR_GEOMETRY_CENTRED;
  o.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
  o.alpha = ZELMAR_ALPHA_CHANNEL;
  o.format = ZELMAR_FORMAT_BGRX;
  o.chromaSiting = ZELMAR_CHROMA_LEFT;
  o.colourMatrix = ZELMAR_MATRIX_BT709;
  return o;
}

ArithmeticForms arithmeticOf(int32_t option) {
  switch (option) {
    case ZELMAR_ARITHMETIC_SCALAR: return {FilterForm::Scalar, BlendForm::ScalarFloat};
    case ZELMAR_ARITHMETIC_SCALAR_INTEGER: return {FilterForm::Scalar, BlendForm::ScalarInteger};
    // An unknown value would land here as well, so checkValues has to run first.
    default: return {FilterForm::Packed, BlendForm::Packed};
  }
}

FourthByteRule fourthByteOf(int32_t option) {
  switch (option) {
    case ZELMAR_FOURTH_BYTE_ENGINE: return FourthByteRule::Engine;
    case ZELMAR_FOURTH_BYTE_OPAQUE: return FourthByteRule::Opaque;
    default: return FourthByteRule::Channel;
  }
}

AlphaRule alphaOf(int32_t option) {
  switch (option) {
    case ZELMAR_ALPHA_STRAIGHT: return AlphaRule::Straight;
    case ZELMAR_ALPHA_PREMULTIPLIED: return AlphaRule::Premultiplied;
    default: return AlphaRule::Channel;
  }
}

ZelmarError checkValues(const ZelmarOptions& o) {
  if (o.filter < ZELMAR_FILTER_NEAREST || o.filter > ZELMAR_FILTER_CUBIC) return ZELMAR_ERROR_FILTER;
  if (o.threads < 0 || o.threads > ZELMAR_MAX_THREADS) return ZELMAR_ERROR_THREADS;
  if (o.arithmetic < ZELMAR_ARITHMETIC_PACKED || o.arithmetic > ZELMAR_ARITHMETIC_SCALAR_INTEGER)
    return ZELMAR_ERROR_ARITHMETIC;
  if (o.geometry != ZELMAR_GEOMETRY_CENTRED && o.geometry != ZELMAR_GEOMETRY_ENGINE)
    return ZELMAR_ERROR_GEOMETRY;
  if (o.fourthByte < ZELMAR_FOURTH_BYTE_CHANNEL || o.fourthByte > ZELMAR_FOURTH_BYTE_OPAQUE)
    return ZELMAR_ERROR_FOURTH_BYTE;
  // Straight and premultiplied alpha read the fourth byte as alpha, which
  // the other fourth-byte rules overwrite or leave unfiltered.
  if (o.alpha < ZELMAR_ALPHA_CHANNEL || o.alpha > ZELMAR_ALPHA_PREMULTIPLIED ||
      (o.alpha != ZELMAR_ALPHA_CHANNEL && o.fourthByte != ZELMAR_FOURTH_BYTE_CHANNEL))
    return ZELMAR_ERROR_ALPHA;
  FormatLayout layout;
  if (!formatLayout(o.format, layout)) return ZELMAR_ERROR_FORMAT;
  // Every byte of the other formats is a channel, scaled in the centred
  // geometry with the packed arithmetic.
  if (layout.plane[0].channels != 4 &&
      (o.geometry != ZELMAR_GEOMETRY_CENTRED || o.arithmetic != ZELMAR_ARITHMETIC_PACKED ||
       o.fourthByte != ZELMAR_FOURTH_BYTE_CHANNEL || o.alpha != ZELMAR_ALPHA_CHANNEL))
    return ZELMAR_ERROR_FORMAT;
  if (o.chromaSiting < ZELMAR_CHROMA_LEFT || o.chromaSiting > ZELMAR_CHROMA_TOP_LEFT ||
      o.colourMatrix < ZELMAR_MATRIX_BT709 || o.colourMatrix > ZELMAR_MATRIX_BT2020_FULL)
    return ZELMAR_ERROR_CHROMA;
  return ZELMAR_OK;
}

}  // namespace

void fillDefaultOptions(ZelmarOptions* options, std::size_t size) {
  if (!options || size < sizeof(uint32_t)) return;
  if (!knownLayout(size)) {
    // A structSize of 0 matches no layout, so readOptions later answers ZELMAR_ERROR_OPTIONS for
    // this structure.
    const uint32_t unknown = 0;
    std::memcpy(options, &unknown, sizeof unknown);
    return;
  }
  const ZelmarOptions defaults = defaultsOfSize(size);
  std::memcpy(options, &defaults, size);
}

ZelmarError readOptions(const ZelmarOptions* options, int32_t dstWidth, int32_t dstHeight,
                        int32_t srcWidth, int32_t srcHeight, ScalerSettings& settings) {
  ZelmarOptions o = defaultsOfSize(sizeof(ZelmarOptions));
  if (options) {
    uint32_t size;
    std::memcpy(&size, options, sizeof size);
    if (!knownLayout(size)) return ZELMAR_ERROR_OPTIONS;
    std::memcpy(&o, options, size);  // no byte past the caller's structure
    if (size == kFourthLayoutSize) {
      // Its padding is not a format.
      const ZelmarOptions defaults = defaultsOfSize(sizeof(ZelmarOptions));
      o.format = defaults.format;
      o.chromaSiting = defaults.chromaSiting;
      o.colourMatrix = defaults.colourMatrix;
    }
  }
  if (firstLayout(o)) {
    // What the first release did, for the fields it did not have.
    o.geometry = ZELMAR_GEOMETRY_ENGINE;
    o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
  }
  // A destination out of range is refused first; its picture is still
  // placed, for callers that ask where it would be. Every geometry but the
  // centred one keeps the engine's smallest side.
  const SamplingGeometry geometry =
      o.geometry == ZELMAR_GEOMETRY_CENTRED ? SamplingGeometry::Centred : SamplingGeometry::Engine;
  const int32_t leastSide = minimumPictureSize(geometry);
  const bool destinationRefused = dstWidth < leastSide || dstHeight < leastSide ||
                                  dstWidth > kMaxActiveSize || dstHeight > kMaxActiveSize;
  if (destinationRefused && (dstWidth < 1 || dstHeight < 1)) return ZELMAR_ERROR_DESTINATION_SIZE;
  if (ZelmarError e = checkValues(o)) return destinationRefused ? ZELMAR_ERROR_DESTINATION_SIZE : e;

  EngineConfig& config = settings.engine;
  config.mode = FilterMode(o.filter);
  PicturePlacement placement;
  config.geometry = geometry;
  const ZelmarError placed =
      placePicture(o, firstLayout(o), leastSide, dstWidth, dstHeight, placement);
  settings.placed = placed == ZELMAR_OK || placed == ZELMAR_ERROR_DESTINATION_SIZE;
  formatLayout(o.format, settings.layout);
  config.picture = onChromaGrid(settings.layout, placement.rect, dstWidth, dstHeight);
  settings.chromaSiting = o.chromaSiting;
  settings.colourMatrix = o.colourMatrix;
  if (destinationRefused) return ZELMAR_ERROR_DESTINATION_SIZE;
  if (placed) return placed;
  config.letterbox = placement.bands;
  // 0xRRGGBB is the pixel's own value for the colour; the first release
  // took it with red in byte 0.
  config.fillColour = firstLayout(o) ? swapRedBlue(o.fillColour) : o.fillColour & 0xFFFFFFu;
  config.sourceWidth = srcWidth;
  config.sourceHeight = srcHeight;
  config.arithmetic = arithmeticOf(o.arithmetic);
  config.fourthByte = fourthByteOf(o.fourthByte);
  config.alpha = alphaOf(o.alpha);  // channel in the layouts before it
  settings.threads = o.threads;
  settings.memoryLimit = o.memoryLimit;  // 0, no limit, in the layouts before it

  config.channels = settings.layout.plane[0].channels;
  switch (checkSizes(config.mode, geometry, config.picture.width, config.picture.height, srcWidth,
                     srcHeight)) {
    case SizeProblem::None: return ZELMAR_OK;
    case SizeProblem::SourceSize: return ZELMAR_ERROR_SOURCE_SIZE;
    default: return ZELMAR_ERROR_DESTINATION_SIZE;
  }
}

EngineConfig planeConfig(const ScalerSettings& settings, int32_t p) {
  const FormatLayout& layout = settings.layout;
  const PlaneLayout& plane = layout.plane[p];
  EngineConfig config = settings.engine;
  config.picture = planePicture(layout, p, settings.engine.picture);
  config.sourceWidth = planeSize(settings.engine.sourceWidth, plane.xShift);
  config.sourceHeight = planeSize(settings.engine.sourceHeight, plane.yShift);
  config.channels = plane.channels;
  config.fillColour = planeFill(layout, p, settings.engine.fillColour, settings.colourMatrix);
  config.horizontalSiting = horizontalSitingOf(layout, p, settings.chromaSiting);
  config.verticalSiting = verticalSitingOf(layout, p, settings.chromaSiting);
  return config;
}

}  // namespace zelmar
