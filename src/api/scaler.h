// The scaler object behind the reentrant API's opaque handle.
#pragma once

#include "engine/engine.h"
#include "image/image.h"
#include "zelmar/zelmar.h"

// One engine and the two Images that describe the current frame's buffers.
struct ZelmarScaler {
  zelmar::ResizeEngine engine;
  zelmar::Image source{nullptr, 0, 0, 32};
  zelmar::Image destination{nullptr, 0, 0, 32};
};
