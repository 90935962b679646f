#include "scale_settings.h"

#include <algorithm>
#include <cmath>

#include "errors.h"

namespace zelmar::cli {

std::vector<OptionSpec> scaleOptionSpecs() {
  return {{"filter", true}, {"geometry", true}, {"letterbox", true}, {"fill", true}};
}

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
  return settings;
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

}  // namespace

zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names) {
  zelmar::Options options;
  options.filter(static_cast<zelmar::Filter>(settings.filter)).geometry(settings.geometry);
  // Without alpha the fourth byte shows only in stream's raw frames. There
  // it stays what the command has always given: carried through the middle
  // of each row, 0 at the picture's left and right edges and in the bands.
  // A picture's premultiplied alpha takes the channel rule.
  options.fourthByte(settings.fourthByte);
  if (settings.letterbox) options.pictureAspect(settings.aspect).letterbox(settings.fillColour);
  try {
    return zelmar::Scaler({destination.width, destination.height}, {source.width, source.height},
                          options);
  } catch (const zelmar::Error& e) {
    const std::string filter = std::string(" with the ") + filterName(settings.filter) + " filter";
    switch (e.code()) {
      case ZELMAR_ERROR_SOURCE_SIZE:
        if (names.sourceIsArgument) throw UsageError(names.source + ": " + e.what() + filter);
        throw Failure(names.source + ": " + e.what() + filter + " to " + sizeText(destination));
      case ZELMAR_ERROR_DESTINATION_SIZE:
      case ZELMAR_ERROR_PICTURE_SIZE:
        if (settings.letterbox)
          throw UsageError(names.destination + " with --letterbox " + settings.aspectText +
                           ": the picture would be " +
                           sizeText(pictureSizeFor(destination, settings)) + "; " + e.what());
        throw UsageError(names.destination + ": " + e.what());
      default:
        throw Failure(std::string("cannot prepare the scaler: ") + e.what());
    }
  }
}

}  // namespace zelmar::cli
