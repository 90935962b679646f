// The scaling options both commands share (--filter, --geometry,
// --letterbox, --fill) and the scaler made from them.
#pragma once

#include <string>
#include <vector>

#include <zelmar/zelmar.hpp>

#include "args.h"

namespace zelmar::cli {

struct ScaleSettings {
  int32_t filter = ZELMAR_FILTER_CUBIC;
  zelmar::Geometry geometry = zelmar::Geometry::Centred;
  bool letterbox = false;
  std::string aspectText;   // as given, for messages
  double aspect = 0;        // picture width / height
  uint32_t fillColour = 0;  // 0xRRGGBB
  // The command's fourth byte: filtered like the colours where it is a
  // picture's alpha, else as the command has always left it.
  zelmar::FourthByte fourthByte = zelmar::FourthByte::Engine;
};

// The option specs of the settings, to add to a command's own.
std::vector<OptionSpec> scaleOptionSpecs();
ScaleSettings scaleSettingsFrom(const ParsedArgs& args);  // throws UsageError

// How the arguments of a scaler are named in messages, and whether a
// refused source size is the user's argument (a usage error) or the
// content of a file (a failure).
struct ScalerNames {
  std::string destination;  // "--size 640x480"
  std::string source;       // "photo.png (2x2)" or "--from 2x2"
  bool sourceIsArgument = false;
};

// Makes the scaler, or throws UsageError / Failure with the library's own
// reason for refusing the sizes.
zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names);

}  // namespace zelmar::cli
