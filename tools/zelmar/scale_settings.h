// The scaling options both commands share (--filter, --letterbox, --fill)
// and the scaler made from them.
#pragma once

#include <string>
#include <vector>

#include <zelmar/zelmar.hpp>

#include "args.h"

namespace zelmar::cli {

struct ScaleSettings {
  int32_t filter = ZELMAR_FILTER_CUBIC;
  bool letterbox = false;
  std::string aspectText;   // as given, for messages
  double aspect = 0;        // picture width / height
  uint32_t fillColour = 0;  // red in byte 0
};

// The option specs of the settings, to add to a command's own.
std::vector<OptionSpec> scaleOptionSpecs();
ScaleSettings scaleSettingsFrom(const ParsedArgs& args);  // throws UsageError

// Where the picture lies in the destination.
struct PictureArea {
  int32_t width = 0;   // the engine's picture width, centred when letterboxed
  int32_t height = 0;  // the picture height the engine gives for engineAspect
  double engineAspect = 0;
};
// The largest area of the settings' aspect that fits the destination
// (the whole destination without the letterbox).
PictureArea pictureAreaFor(Size destination, const ScaleSettings& settings);

// How the arguments of a scaler are named in messages, and whether a
// refused source size is the user's argument (a usage error) or the
// content of a file (a failure).
struct ScalerNames {
  std::string destination;  // "--size 640x480"
  std::string source;       // "photo.png (2x2)" or "--from 2x2"
  bool sourceIsArgument = false;
};

// Makes the scaler, or throws UsageError / Failure with the engine's own
// reason for refusing the sizes.
zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names);

}  // namespace zelmar::cli
