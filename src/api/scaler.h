// SPDX-License-Identifier: MIT
// The scaler object behind the reentrant API's opaque handle.
#pragma once

#include <cstdint>
#include <vector>

#include "api/worker_pool.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "zelmar/zelmar.h"

// One engine, and with several threads the row buffers and workers of the
// further bands: band 0 of every frame uses the engine's own row buffers,
// band k the buffers bandRows[k - 1], each made at creation.
struct ZelmarScaler {
  zelmar::ResizeEngine engine;
  int32_t destinationWidth = 0;
  int32_t destinationHeight = 0;
  int32_t bands = 1;
  std::vector<zelmar::RowBuffers> bandRows;
  zelmar::WorkerPool workers;
  // The frame being made, read by the bands.
  zelmar::SourceView source;
  zelmar::DestinationView picture;
  // The frame of the row input: the walk of its picture rows and the source
  // rows pushed so far; -1 when no such frame is under way.
  zelmar::DestinationView rowsDestination;
  zelmar::RowWalk rowWalk;
  int32_t rowsPushed = -1;
};

namespace zelmar {

// zelmarCreate with the packed kernel set given (null: the fastest set this
// CPU runs), so that tests and fuzzers can reach every set through the whole
// API. The set changes no byte of the output.
ZelmarError createScaler(int32_t dstWidth, int32_t dstHeight, int32_t srcWidth, int32_t srcHeight,
                         const ZelmarOptions* options, const PackedKernels* kernels,
                         ZelmarScaler** scaler);

}  // namespace zelmar
