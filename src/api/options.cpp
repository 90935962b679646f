/*
 * Turns a caller's options structure, whose byte size tells its layout, into the engine's
 * configuration. Filling writes defaults cut to the caller's size; reading lays the caller's bytes
 * over full defaults, so fields a shorter layout lacks already hold a value. The copy is then
 * checked, the picture is placed in the destination, and the enumerated values are mapped to
 * engine types. The order matters, because placing and mapping rely on ranges checked before them.
 */
#include "api/options.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/frame.h"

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

bool firstLayout(const ZelmarOptions& o) { return o.structSize == kFirstLayoutSize; }

bool knownLayout(std::size_t size) {
  // Sizes must match exactly: one that falls between two layouts is refused, not rounded down.
  return size == sizeof(ZelmarOptions) || size == kSecondLayoutSize || size == kFirstLayoutSize;
}

ZelmarOptions defaultsOfSize(std::size_t size) {
  // Value initialisation zeroes the fields not set below, which leaves the picture size, thread
  // count and memory limit at 0.
  ZelmarOptions o{};
  o.structSize = uint32_t(size);
  o.filter = ZELMAR_FILTER_CUBIC;
  o.arithmetic = ZELMAR_ARITHMETIC_PACKED;
  o.geometry = ZELMAR_GEOMETRY_CENTRED;
  o.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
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

// The first failing test decides the code returned. A new enumerator outside the ends named here
// is refused until its test is widened.
ZelmarError checkValues(const ZelmarOptions& o) {
  if (o.filter < ZELMAR_FILTER_NEAREST || o.filter > ZELMAR_FILTER_CUBIC) return ZELMAR_ERROR_FILTER;
  if (o.threads < 0 || o.threads > ZELMAR_MAX_THREADS) return ZELMAR_ERROR_THREADS;
  if (o.arithmetic < ZELMAR_ARITHMETIC_PACKED || o.arithmetic > ZELMAR_ARITHMETIC_SCALAR_INTEGER)
    return ZELMAR_ERROR_ARITHMETIC;
  if (o.geometry != ZELMAR_GEOMETRY_CENTRED && o.geometry != ZELMAR_GEOMETRY_ENGINE)
    return ZELMAR_ERROR_GEOMETRY;
  if (o.fourthByte < ZELMAR_FOURTH_BYTE_CHANNEL || o.fourthByte > ZELMAR_FOURTH_BYTE_OPAQUE)
    return ZELMAR_ERROR_FOURTH_BYTE;
  return ZELMAR_OK;
}

// The largest picture of width / height ratio inside the destination.
void pictureOfAspect(double ratio, int32_t dstWidth, int32_t dstHeight, int32_t& width,
                     int32_t& height) {
  // For a ratio of 1.5, a 1000 x 500 destination gives 500 * 1.5 = 750, which fits, so the picture
  // is 750 x 500; a 600 x 500 one is too narrow, so it is 600 x 400. The branch taken keeps the
  // result within the destination, so an extreme ratio cannot overflow the integer, but it can
  // give a side of 0.
  if (double(dstWidth) >= dstHeight * ratio) {
    height = dstHeight;
    width = int32_t(std::min<long long>(std::llround(dstHeight * ratio), dstWidth));
  } else {
    width = dstWidth;
    height = int32_t(std::min<long long>(std::llround(dstWidth / ratio), dstHeight));
  }
}

// The picture's size in the engine's terms, or the problem with it.
ZelmarError placePicture(const ZelmarOptions& o, int32_t dstWidth, int32_t dstHeight,
                         EngineConfig& config) {
  if (o.pictureWidth < 0 || o.pictureWidth > dstWidth) return ZELMAR_ERROR_PICTURE_SIZE;
  config.letterbox = o.letterbox != 0;
  config.height = dstHeight;
  // Returns before the picture height and aspect are looked at, since this layout has no such
  // fields.
  if (firstLayout(o)) {
    // The first release filled only an even width unless told otherwise.
    config.width = o.pictureWidth ? o.pictureWidth : dstWidth & ~1;
    config.aspect = o.aspect;
    return ZELMAR_OK;
  }
  if (o.pictureHeight < 0 || o.pictureHeight > dstHeight) return ZELMAR_ERROR_PICTURE_SIZE;
  if (o.pictureAspect != 0) {
    // The test is negated so that a NaN, which compares unequal to 0 and so gets here, is refused
    // too.
    if (!(o.pictureAspect > 0 && std::isfinite(o.pictureAspect)) || o.pictureWidth ||
        o.pictureHeight)
      return ZELMAR_ERROR_PICTURE_SIZE;
    pictureOfAspect(o.pictureAspect, dstWidth, dstHeight, config.width, config.pictureHeight);
    config.letterbox = true;  // a picture of a shape is centred, with bands around it
    // A side that rounds to nothing must not read as "the whole destination".
    if (config.width < kMinActiveSize || config.pictureHeight < kMinActiveSize)
      return ZELMAR_ERROR_DESTINATION_SIZE;
    return ZELMAR_OK;
  }
  config.width = o.pictureWidth ? o.pictureWidth : dstWidth;
  config.pictureHeight = o.pictureHeight;
  config.aspect = o.aspect;  // the letterbox height when no picture height is given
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
    // Only the leading size field may be read until the layout is known.
    std::memcpy(&size, options, sizeof size);
    if (!knownLayout(size)) return ZELMAR_ERROR_OPTIONS;
    std::memcpy(&o, options, size);  // no byte past the caller's structure
  }
  // Done before placePicture, whose ratio arithmetic and even-width masking count on a positive,
  // bounded destination.
  if (dstWidth < kMinActiveSize || dstHeight < kMinActiveSize || dstWidth > kMaxActiveSize ||
      dstHeight > kMaxActiveSize)
    return ZELMAR_ERROR_DESTINATION_SIZE;
  if (firstLayout(o)) {
    // What the first release did, for the fields it did not have.
    o.geometry = ZELMAR_GEOMETRY_ENGINE;
    o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
  }
  if (ZelmarError e = checkValues(o)) return e;

  EngineConfig& config = settings.engine;
  if (ZelmarError e = placePicture(o, dstWidth, dstHeight, config)) return e;
  config.mode = FilterMode(o.filter);
  // The engine keeps red in byte 0; the first release took the colour so.
  config.fillColour = firstLayout(o) ? o.fillColour : swapRedBlue(o.fillColour & 0xFFFFFFu);
  config.sourceWidth = srcWidth;
  config.sourceHeight = srcHeight;
  config.arithmetic = arithmeticOf(o.arithmetic);
  config.geometry = o.geometry == ZELMAR_GEOMETRY_ENGINE ? SamplingGeometry::Engine : SamplingGeometry::Centred;
  config.fourthByte = fourthByteOf(o.fourthByte);
  settings.threads = o.threads;
  settings.memoryLimit = o.memoryLimit;  // 0, no limit, in the layouts before it

  // The filter has to serve the rows really drawn, so the height is the one given or derived from
  // the aspect, else the letterbox's, else the full destination's.
  const int32_t height = config.pictureHeight ? config.pictureHeight
                         : config.letterbox ? letterboxHeight(config.width, dstHeight, config.aspect)
                                            : dstHeight;
  switch (checkSizes(config.mode, config.width, height, srcWidth, srcHeight)) {
    case SizeProblem::None: return ZELMAR_OK;
    case SizeProblem::SourceSize: return ZELMAR_ERROR_SOURCE_SIZE;
    default: return ZELMAR_ERROR_DESTINATION_SIZE;
  }
}

}  // namespace zelmar
