// SPDX-License-Identifier: MIT
// The scaler object behind the reentrant API's opaque handle.
#pragma once

#include <cstdint>
#include <vector>

#include "api/formats.h"
#include "api/worker_pool.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "zelmar/zelmar.h"

// An engine for each plane its format scales, and with several threads the
// row buffers and workers of the further bands: band 0 of every frame uses
// each engine's own row buffers, band k the buffers bandRows[p][k - 1],
// each made at creation. Band k of a frame is band k of every plane, on one
// thread.
struct ZelmarScaler {
  zelmar::FormatLayout layout;
  zelmar::ResizeEngine engines[zelmar::kMaxPlanes];
  std::vector<zelmar::RowBuffers> bandRows[zelmar::kMaxPlanes];
  int32_t destinationWidth = 0;
  int32_t destinationHeight = 0;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  int32_t bands = 1;
  zelmar::WorkerPool workers;
  // The frame being made, read by the bands: each scaled plane's source and
  // destination (for pixel pairs, the planes apart, viewed at creation).
  zelmar::SourceView source[zelmar::kMaxPlanes];
  zelmar::DestinationView destination[zelmar::kMaxPlanes];
  zelmar::DestinationView picture[zelmar::kMaxPlanes];
  // The formats of pixel pairs (YUY2, UYVY): the frame's planes apart, the
  // source's split into them before the planes are scaled and the
  // destination's joined from them after. The caller's buffers of the
  // frame being made.
  zelmar::OwnedArray<uint8_t> pairPlanes;
  const uint8_t* pairSource = nullptr;
  std::ptrdiff_t pairSourceStride = 0;
  uint8_t* pairDestination = nullptr;
  std::ptrdiff_t pairDestinationStride = 0;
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
