// SPDX-License-Identifier: MIT
// The options of the reentrant API: their defaults for each layout a release
// has used, and a caller's options read, checked and put in the engine's
// terms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/formats.h"
#include "engine/engine.h"
#include "zelmar/zelmar.h"

namespace zelmar {

// Fills size bytes at options with the defaults of the layout of that size,
// or only a structSize of 0 when no release used that size.
void fillDefaultOptions(ZelmarOptions* options, std::size_t size);

// What a scaler is made with.
struct ScalerSettings {
  // The frame's: its picture, sizes and fill colour (as 0xRRGGBB) in the
  // first plane's terms; planeConfig gives each scaled plane's.
  EngineConfig engine;
  FormatLayout layout;
  int32_t chromaSiting = ZELMAR_CHROMA_LEFT;
  int32_t colourMatrix = ZELMAR_MATRIX_BT709;
  int32_t threads = 0;
  uint64_t memoryLimit = 0;  // bytes; 0: none
  // engine.picture holds where the picture goes: set when readOptions
  // succeeds, and also when it refuses a picture or a source of the wrong
  // size.
  bool placed = false;
};

// Reads options (null: the defaults) for a scaler of these sizes. Only
// structSize bytes are read, and fields a layout lacks take the values that
// give its release's behaviour. ZELMAR_OK, or the first problem found:
// the layout, the destination size, then each option in turn, then sizes
// the filter cannot serve.
ZelmarError readOptions(const ZelmarOptions* options, int32_t dstWidth, int32_t dstHeight,
                        int32_t srcWidth, int32_t srcHeight, ScalerSettings& settings);

// The engine config of scaled plane p of settings that readOptions passed:
// the plane's sizes, picture, siting, bytes a pixel and fill.
EngineConfig planeConfig(const ScalerSettings& settings, int32_t p);

}  // namespace zelmar
