// SPDX-License-Identifier: MIT
// The arguments of zelmar.Scaler(...) as Python gives them: sizes of any
// integer type, a factor where the destination size is not given, and
// keyword options checked by name, so that a misspelt or foreign one (an
// OpenCV or PIL name) gets an error that names it and the accepted ones.
#pragma once

#include <pybind11/pybind11.h>

#include "frame_view.h"
#include "scaler_options.h"

namespace zelmar_python {

struct ScalerArguments {
  Size source;
  Size destination;
  ScalerSettings settings;
};

// The keyword names Scaler takes, in the order its documentation gives them.
pybind11::tuple scalerKeywords();

ScalerArguments parseScalerArguments(const pybind11::args& args, const pybind11::kwargs& kwargs);

}  // namespace zelmar_python
