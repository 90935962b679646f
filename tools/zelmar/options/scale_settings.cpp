// SPDX-License-Identifier: MIT
#include "options/scale_settings.h"

#include <sched.h>

#include <algorithm>
#include <thread>

#include "errors.h"

namespace zelmar::cli {

std::vector<OptionSpec> scaleOptionSpecs() {
  return {{"filter", true}, {"geometry", true}, {"letterbox", true}, {"fill", true},
          {"threads", true}};
}

int32_t defaultThreads() {
  unsigned cpus = 0;
#ifdef CPU_COUNT
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cpus = unsigned(CPU_COUNT(&allowed));
#endif
  if (cpus == 0) cpus = std::thread::hardware_concurrency();
  return int32_t(std::clamp<unsigned>(cpus, 1, ZELMAR_MAX_THREADS));
}

namespace {

int32_t parseThreads(const std::string& text) {
  const bool digits = !text.empty() && text.size() <= 3 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int value = digits ? std::stoi(text) : 0;
  if (value < 1 || value > ZELMAR_MAX_THREADS)
    throw UsageError("--threads '" + text + "': expected a count from 1 to " +
                     std::to_string(ZELMAR_MAX_THREADS));
  return value;
}

}  // namespace

ScaleSettings scaleSettingsFrom(const ParsedArgs& args) {
  ScaleSettings settings;
  if (const std::string* filter = args.value("filter")) settings.filter = parseFilter(*filter);
  if (const std::string* geometry = args.value("geometry"))
    settings.geometry = parseGeometry(*geometry);
  if (const std::string* aspect = args.value("letterbox")) {
    settings.letterbox = true;
    settings.aspectText = *aspect;
    settings.aspect = parseAspect(*aspect);
  }
  if (const std::string* fill = args.value("fill")) {
    settings.fillColour = parseColour(*fill);
    if (!settings.letterbox) throw UsageError("--fill " + *fill + ": only used with --letterbox");
  }
  const std::string* threads = args.value("threads");
  settings.threads = threads ? parseThreads(*threads) : defaultThreads();
  settings.threadsGiven = threads != nullptr;
  return settings;
}

int32_t threadsFor(Size destination, Size source, const ScaleSettings& settings, int32_t available) {
  if (settings.threadsGiven) return available;
  const int64_t pixels = std::max(int64_t(destination.width) * destination.height,
                                  int64_t(source.width) * source.height);
  return int32_t(std::clamp<int64_t>(pixels / kPixelsPerThread, 1, available));
}

namespace {

zelmar::Options optionsFor(const ScaleSettings& settings, int32_t threads) {
  zelmar::Options options;
  options.filter(static_cast<zelmar::Filter>(settings.filter))
      .geometry(settings.geometry)
      .fourthByte(settings.fourthByte)
      .alpha(settings.alpha)
      .threads(threads);
  if (settings.letterbox) options.pictureAspect(settings.aspect).letterbox(settings.fillColour);
  options.format(static_cast<zelmar::Format>(settings.format))
      .chromaSiting(static_cast<zelmar::ChromaSiting>(settings.chromaSiting))
      .colourMatrix(static_cast<zelmar::ColourMatrix>(settings.colourMatrix));
  return options;
}

ZelmarOptions formatOptionsFor(const ScaleSettings& settings, int32_t threads) {
  return optionsFor(settings, threads).c();
}

const char* geometryName(zelmar::Geometry geometry) {
  return geometry == zelmar::Geometry::Engine ? "engine" : "centred";
}

// The picture sides the library takes (zelmar.h, ZELMAR_ERROR_DESTINATION_SIZE).
int32_t smallestPictureSide(zelmar::Geometry geometry) {
  return geometry == zelmar::Geometry::Engine ? 16 : 1;
}
constexpr int32_t kLargestPictureSide = 32767;

// "the cubic filter in the engine geometry needs a source at least 3 pixels
// wide; this one is 2", from the smallest source the library says its
// filter takes for the picture.
std::string sourceLimit(Size source, const ZelmarPicture& picture, const ScaleSettings& settings) {
  const int32_t width = source.width < picture.minSourceWidth ? picture.minSourceWidth : 0;
  const int32_t height = source.height < picture.minSourceHeight ? picture.minSourceHeight : 0;
  const std::string filter = std::string("the ") + filterName(settings.filter) + " filter in the " +
                             geometryName(settings.geometry) + " geometry";
  if (width && height)
    return filter + " needs a source at least " + std::to_string(width) + " pixels wide and " +
           std::to_string(height) + " high; this one is " + sizeText(source);
  if (width)
    return filter + " needs a source at least " + std::to_string(width) +
           " pixels wide; this one is " + std::to_string(source.width);
  if (height)
    return filter + " needs a source at least " + std::to_string(height) +
           " pixels high; this one is " + std::to_string(source.height);
  return filter + " takes no source of " + sizeText(source) + " for a picture of " +
         sizeText({picture.width, picture.height});
}

// "the picture would be 8x8; the engine geometry needs 16 to 32767 pixels
// on each side of it (the centred geometry takes 1 to 32767)"
std::string pictureLimit(Size picture, const ScaleSettings& settings) {
  const int32_t smallest = smallestPictureSide(settings.geometry);
  std::string text = "the picture would be " + sizeText(picture) + "; the " +
                     geometryName(settings.geometry) + " geometry needs " +
                     std::to_string(smallest) + " to " + std::to_string(kLargestPictureSide) +
                     " pixels on each side of it";
  if (settings.geometry == zelmar::Geometry::Engine)
    text += " (the centred geometry takes 1 to " + std::to_string(kLargestPictureSide) + ")";
  return text;
}

// The refusal of sizes the library will not scale between, naming the sizes,
// the limit broken and the geometry, with the facts the library gives about
// where the picture would go.
Refusal sizeRefusal(Size destination, Size source, const ScaleSettings& settings,
                    const ScalerNames& names, const zelmar::Error& error) {
  const ZelmarOptions options = formatOptionsFor(settings, 1);
  ZelmarPicture picture{};
  zelmarPlacePicture(destination.width, destination.height, source.width, source.height, &options,
                     &picture);
  if (error.code() == ZELMAR_ERROR_SOURCE_SIZE)
    return Refusal(names.source + " to " + sizeText(destination) + ": " +
                   sourceLimit(source, picture, settings));
  // A placed picture has at least one side of the destination's; all zeros
  // means the library could not place it.
  const bool placed = picture.width > 0 || picture.height > 0;
  const std::string letterbox =
      settings.letterbox ? " with --letterbox " + settings.aspectText : std::string();
  if (error.code() == ZELMAR_ERROR_DESTINATION_SIZE)
    return Refusal(names.destination + letterbox + ": " +
                   pictureLimit(placed ? Size{picture.width, picture.height} : destination,
                                settings));
  if (settings.letterbox)
    return Refusal(names.destination + letterbox + ": a picture of aspect " +
                   settings.aspectText + " has no size from " +
                   std::to_string(smallestPictureSide(settings.geometry)) + " to " +
                   std::to_string(kLargestPictureSide) + " pixels a side inside " +
                   sizeText(destination) + " in the " + geometryName(settings.geometry) +
                   " geometry");
  return Refusal(names.destination + ": the library refuses a picture of " +
                 sizeText(destination) + " from " + sizeText(source) + " in the " +
                 geometryName(settings.geometry) + " geometry (" + error.what() + ")");
}

[[noreturn]] void throwScalerError(Size destination, Size source, const ScaleSettings& settings,
                                   const ScalerNames& names, const zelmar::Error& e) {
  switch (e.code()) {
    case ZELMAR_ERROR_SOURCE_SIZE:
    case ZELMAR_ERROR_DESTINATION_SIZE:
    case ZELMAR_ERROR_PICTURE_SIZE:
      throw sizeRefusal(destination, source, settings, names, e);
    case ZELMAR_ERROR_OUT_OF_MEMORY:
      throw Failure(names.source + " to " + sizeText(destination) +
                    ": out of memory preparing the scaler");
    default:
      throw Failure(names.source + " to " + sizeText(destination) +
                    ": cannot prepare the scaler: " + e.what());
  }
}

}  // namespace

zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names, int32_t threads) {
  // Opaque pictures have no fourth byte in their files, so it shows only in
  // stream's raw frames. There the 0 orders keep what the command has
  // always given (carried through the middle of each row, 0 at the
  // picture's left and right edges and in the bands) and the alpha orders
  // filter it like the colours; resize scales a picture's alpha as straight
  // alpha.
  try {
    return zelmar::Scaler({destination.width, destination.height}, {source.width, source.height},
                          optionsFor(settings, threads));
  } catch (const zelmar::Error& e) {
    throwScalerError(destination, source, settings, names, e);
  }
}

PlaneScaler makePlaneScaler(Size destination, Size source, const ScaleSettings& settings,
                            const ScalerNames& names, int32_t threads) {
  const ZelmarOptions options = formatOptionsFor(settings, threads);
  ZelmarScaler* scaler = nullptr;
  const ZelmarError e = zelmarCreate(destination.width, destination.height, source.width,
                                     source.height, &options, &scaler);
  if (e != ZELMAR_OK) throwScalerError(destination, source, settings, names, zelmar::Error(e));
  return PlaneScaler(scaler);
}

}  // namespace zelmar::cli
