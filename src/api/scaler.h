// The scaler object behind the reentrant API's opaque handle.
#pragma once

#include <vector>

#include "api/worker_pool.h"
#include "engine/engine.h"
#include "image/image.h"
#include "zelmar/zelmar.h"

// One engine and the two Images that describe the current frame's buffers.
// With several threads, band 0 of every frame uses the engine's own row
// buffers and band k the buffers bandRows[k - 1], each made at creation.
struct ZelmarScaler {
  zelmar::ResizeEngine engine;
  zelmar::Image source{nullptr, 0, 0, 32};
  zelmar::Image destination{nullptr, 0, 0, 32};
  int32_t bands = 1;
  std::vector<zelmar::RowBuffers> bandRows;
  zelmar::WorkerPool workers;
  // The frame being made, for the bands.
  zelmar::FrameLayout layout;
};
