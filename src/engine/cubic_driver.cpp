// The fixed cubic driver of filter mode 2: the 4-tap cubic in both
// directions at any ratio, with four horizontally filtered rows in rotation.
#include <algorithm>

#include "engine/engine.h"

namespace zelmar {

void runCubicDriver(const ResizeEngine& engine, const Image& source, const Image& destination,
                    uint32_t* destinationStart, int32_t hStep, int32_t vStep) {
  const PackedKernels& packed = *engine.packed;
  const int32_t width = engine.activeWidth;
  const int32_t srcW = source.width, lastRow = source.height - 1;
  const int32_t hStart = startPhase(hStep);
  const RowRanges ranges = cubicRowRanges(width, srcW, hStart, hStep);

  uint32_t* buffers[4];
  for (int32_t k = 0; k < 4; ++k) buffers[k] = engine.rowBlock + std::ptrdiff_t(k) * width;
  auto filterRow = [&](uint32_t* out, int32_t row) {
    cubicRow(out, source.row(std::min(row, lastRow)), ranges.middle, ranges.left, ranges.right,
             hStart, hStep, engine.cubicTable, srcW, packed);
  };

  // Rows n - 1 to n + 2 for n = 0; the row above row 0 stands for row 0.
  filterRow(buffers[0], 0);
  filterRow(buffers[1], 0);
  filterRow(buffers[2], 1);
  filterRow(buffers[3], 2);

  int32_t rotation = 0;  // buffer of the oldest row, overwritten next
  int32_t n = 0;         // whole part of the vertical position
  int32_t u = startPhase(vStep);
  auto* out = reinterpret_cast<uint8_t*>(destinationStart);
  for (int32_t y = 0; y < engine.activeHeight; ++y, out += destination.stride) {
    cubicColumn(reinterpret_cast<uint32_t*>(out), buffers[rotation], buffers[(rotation + 1) & 3],
                buffers[(rotation + 2) & 3], buffers[(rotation + 3) & 3], width,
                engine.cubicTable, u >> 8 & 0xFF, packed);
    u += vStep;
    if (u < 0x10000) continue;
    const int32_t m = u >> 16;
    u &= 0xFFFF;
    n += m;
    // Only the last four of the rows crossed are needed; the rest are skipped.
    for (int32_t row = n + 3 - std::min(m, 4); row <= n + 2; ++row) {
      filterRow(buffers[rotation], row);
      rotation = (rotation + 1) & 3;
    }
  }
}

}  // namespace zelmar
