// SPDX-License-Identifier: MIT
// Python keyword options of zelmar.Scaler turned into ZelmarOptions.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "frame_view.h"
#include "zelmar/zelmar.h"

namespace zelmar_python {

// How the colour bytes of the caller's pixels are ordered ("bgra" and "bgr"
// alike, "rgba" and "rgb"). The filters treat the bytes alike; only the
// letterbox fill depends on it.
enum class ByteOrder { Bgra, Rgba };

// The options as the caller gave them, kept for repr() and the properties.
struct ScalerSettings {
  std::string filter = "cubic";
  std::string geometry = "centred";
  std::string fourthByte = "channel";
  std::string alpha = "channel";
  std::string order = "bgra";
  std::string chromaSiting = "left";
  std::string matrix = "bt709";
  pybind11::object letterbox = pybind11::none();
  long long fill = 0;  // 0xRRGGBB
  int threads = 0;
};

// Checks every name and value (TypeError / ValueError naming the argument
// and the accepted values) and fills the C options; sizes and thread counts
// are left to zelmarCreate, whose message is then the error's.
ZelmarOptions toZelmarOptions(const ScalerSettings& settings);

// The options of the C scaler for frames of one kind: the format, and for
// the formats other than 32-bit ones the fourth byte and alpha options they
// do not take left at their defaults (such frames have no fourth byte).
ZelmarOptions optionsForKind(const ScalerSettings& settings, FrameKind kind);

ByteOrder byteOrderOf(const std::string& order);

}  // namespace zelmar_python
