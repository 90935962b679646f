#include "scale_settings.h"

#include <cmath>

#include "errors.h"

namespace zelmar::cli {

std::vector<OptionSpec> scaleOptionSpecs() {
  return {{"filter", true}, {"letterbox", true}, {"fill", true}};
}

ScaleSettings scaleSettingsFrom(const ParsedArgs& args) {
  ScaleSettings settings;
  if (const std::string* filter = args.value("filter")) settings.filter = parseFilter(*filter);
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

// The engine's letterbox always spans the picture width it is given and
// makes the picture engineAspect x height / 0.75 rows high (its aspect is
// relative to a 4:3 frame), centring both ways. So a picture wider than the
// destination's shape gets the full width and a height from the aspect, and
// a narrower one the full height (any aspect above 1 means that) and a
// narrower width.
PictureArea pictureAreaFor(Size destination, const ScaleSettings& settings) {
  PictureArea area{destination.width, destination.height, 0};
  if (!settings.letterbox) return area;
  const double frameAspect = double(destination.width) / destination.height;
  if (settings.aspect < frameAspect) {
    area.width = int32_t(std::lround(destination.height * settings.aspect));
    area.engineAspect = 2.0;
  } else {
    area.height = int32_t(std::lround(destination.width / settings.aspect));
    // Half a row above the wanted height, so the engine's truncation lands
    // on it despite rounding in its division.
    area.engineAspect = 0.75 * (area.height + 0.5) / destination.height;
    if (area.engineAspect > 1) area.engineAspect = 1;
  }
  return area;
}

zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names) {
  const PictureArea area = pictureAreaFor(destination, settings);
  zelmar::Options options;
  options.filter(static_cast<zelmar::Filter>(settings.filter));
  options.geometry(zelmar::Geometry::Engine).fourthByte(zelmar::FourthByte::Engine);
  options.pictureWidth(area.width);
  const uint32_t c = settings.fillColour;  // red in byte 0; the option takes 0xRRGGBB
  if (settings.letterbox)
    options.engineAspect(area.engineAspect).letterbox((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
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
      case ZELMAR_ERROR_PICTURE_WIDTH:
        if (settings.letterbox)
          throw UsageError(names.destination + " with --letterbox " + settings.aspectText +
                           ": the picture would be " + std::to_string(area.width) + "x" +
                           std::to_string(area.height) + "; " + e.what());
        throw UsageError(names.destination + ": " + e.what());
      default:
        throw Failure(std::string("cannot prepare the scaler: ") + e.what());
    }
  }
}

}  // namespace zelmar::cli
