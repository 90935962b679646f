#include "options/scale_settings.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "errors.h"

namespace zelmar::cli {

std::vector<OptionSpec> scaleOptionSpecs() {
  return {{"filter", true}, {"geometry", true}, {"letterbox", true}, {"fill", true},
          {"threads", true}};
}

int32_t defaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return int32_t(std::clamp<unsigned>(cores, 1, ZELMAR_MAX_THREADS));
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

// Only for messages: the library places the picture itself. This is its
// rule (full height when the destination is at least as wide as the aspect,
// else full width, the other side rounded to nearest), so that a refused
// picture can be named by its size.
Size pictureSizeFor(Size destination, const ScaleSettings& settings) {
  if (!settings.letterbox) return destination;
  const double ratio = settings.aspect;
  if (double(destination.width) >= destination.height * ratio)
    return {
        int32_t(std::min<long long>(std::llround(destination.height * ratio), destination.width)),
        destination.height};
  return {destination.width, int32_t(std::min<long long>(std::llround(destination.width / ratio),
                                                         destination.height))};
}

zelmar::Options optionsFor(const ScaleSettings& settings, int32_t threads) {
  zelmar::Options options;
  options.filter(static_cast<zelmar::Filter>(settings.filter))
      .geometry(settings.geometry)
      .fourthByte(settings.fourthByte)
      .threads(threads);
  if (settings.letterbox) options.pictureAspect(settings.aspect).letterbox(settings.fillColour);
  return options;
}

bool accepted(Size destination, Size source, const zelmar::Options& options) {
  try {
    zelmar::Scaler({destination.width, destination.height}, {source.width, source.height},
                   options);
    return true;
  } catch (const zelmar::Error&) {
    return false;
  }
}

// The smallest source side the library takes in one direction, with the
// other side as large as the destination's (a direction that is not shrunk
// never limits a source that large). 0 when that direction is not at fault.
int32_t smallestSide(Size destination, Size source, const zelmar::Options& options, bool width) {
  auto with = [&](int32_t side) {
    return width ? Size{side, destination.height} : Size{destination.width, side};
  };
  const int32_t given = width ? source.width : source.height;
  if (accepted(destination, with(given), options)) return 0;
  for (int32_t side = given + 1; side <= 64; ++side)
    if (accepted(destination, with(side), options)) return side;
  return 0;
}

// "the cubic filter needs a source at least 3 pixels wide; this one is 2",
// found by asking the library, so that it stays true to its limits.
std::string sourceLimit(Size destination, Size source, const ScaleSettings& settings) {
  const zelmar::Options options = optionsFor(settings, 1);
  const int32_t width = smallestSide(destination, source, options, true);
  const int32_t height = smallestSide(destination, source, options, false);
  const std::string filter = std::string("the ") + filterName(settings.filter) + " filter";
  if (width && height)
    return filter + " needs a source at least " + std::to_string(width) + " pixels wide and " +
           std::to_string(height) + " high; this one is " + sizeText(source);
  if (width)
    return filter + " needs a source at least " + std::to_string(width) +
           " pixels wide; this one is " + std::to_string(source.width);
  if (height)
    return filter + " needs a source at least " + std::to_string(height) +
           " pixels high; this one is " + std::to_string(source.height);
  return "the library refuses this source size with " + filter;
}

}  // namespace

zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names, int32_t threads) {
  // Opaque pictures have no fourth byte in their files, so it shows only in
  // stream's raw frames. There the 0 orders keep what the command has
  // always given (carried through the middle of each row, 0 at the
  // picture's left and right edges and in the bands) and the alpha orders
  // filter it like the colours, as resize does a picture's premultiplied
  // alpha.
  try {
    return zelmar::Scaler({destination.width, destination.height}, {source.width, source.height},
                          optionsFor(settings, threads));
  } catch (const zelmar::Error& e) {
    switch (e.code()) {
      case ZELMAR_ERROR_SOURCE_SIZE:
        throw Refusal(names.source + " to " + sizeText(destination) + ": " +
                      sourceLimit(destination, source, settings));
      case ZELMAR_ERROR_DESTINATION_SIZE:
      case ZELMAR_ERROR_PICTURE_SIZE:
        if (settings.letterbox)
          throw Refusal(names.destination + " with --letterbox " + settings.aspectText +
                        ": the picture would be " +
                        sizeText(pictureSizeFor(destination, settings)) + "; " + e.what());
        throw Refusal(names.destination + ": " + e.what());
      case ZELMAR_ERROR_OUT_OF_MEMORY:
        throw Failure(names.source + " to " + sizeText(destination) +
                      ": out of memory preparing the scaler");
      default:
        throw Failure(names.source + " to " + sizeText(destination) +
                      ": cannot prepare the scaler: " + e.what());
    }
  }
}

}  // namespace zelmar::cli
