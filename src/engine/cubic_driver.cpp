// The fixed cubic driver of filter mode 2: the 4-tap cubic in both
// directions at any ratio, with four horizontally filtered rows in rotation.
#include <algorithm>

#include "engine/engine.h"

namespace zelmar {

void runCubicDriver(const ResizeEngine& engine, const Image& source, const Image& destination,
                    uint32_t* destinationStart, int32_t hStep, int32_t vStep) {
  runCubicRows(engine, engine.rowBlock, source, destination, destinationStart, hStep, vStep, 0,
               engine.activeHeight);
}

void runCubicRows(const ResizeEngine& engine, uint32_t* rowBlock, const Image& source,
                  const Image& destination, uint32_t* destinationStart, int32_t hStep,
                  int32_t vStep, int32_t firstRow, int32_t endRow) {
  const PackedKernels& packed = *engine.packed;
  const int32_t width = engine.activeWidth;
  const int32_t srcW = source.width, lastRow = source.height - 1;
  const int32_t hStart = startPhase(hStep);
  const RowRanges ranges = cubicRowRanges(width, srcW, hStart, hStep);

  uint32_t* buffers[4];
  for (int32_t k = 0; k < 4; ++k) buffers[k] = rowBlock + std::ptrdiff_t(k) * width;
  auto filterRow = [&](uint32_t* out, int32_t row) {
    cubicRow(out, source.row(std::min(row, lastRow)), ranges.middle, ranges.left, ranges.right,
             hStart, hStep, engine.cubicTable, srcW, packed, engine.rowPlan());
  };

  // Buffers 0 to 3 hold rows n - 1 to n + 2 of the first row's position; the
  // row above row 0 stands for row 0 (from row 0: rows 0, 0, 1, 2).
  const int64_t firstPosition = startPhase(vStep) + int64_t(firstRow) * vStep;
  int32_t n = int32_t(firstPosition >> 16);  // whole part of the vertical position
  int32_t u = int32_t(firstPosition & 0xFFFF);
  for (int32_t k = 0; k < 4; ++k) filterRow(buffers[k], std::max(n - 1 + k, 0));

  int32_t rotation = 0;  // buffer of the oldest row, overwritten next
  for (int32_t y = firstRow; y < endRow;) {
    // The rows made before the next source row is taken share the four
    // buffers: one call makes them all.
    uint32_t* rows[kMaxColumnRows];
    int32_t phases[kMaxColumnRows];
    int32_t count = 0;
    do {
      rows[count] = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destinationStart) +
                                                std::ptrdiff_t(y + count) * destination.stride);
      phases[count++] = u >> 8 & 0xFF;
      u += vStep;
    } while (count < kMaxColumnRows && y + count < endRow && u < 0x10000);
    cubicColumnRows(rows, phases, count, buffers[rotation], buffers[(rotation + 1) & 3],
                    buffers[(rotation + 2) & 3], buffers[(rotation + 3) & 3], width,
                    engine.cubicTable, packed);
    y += count;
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
