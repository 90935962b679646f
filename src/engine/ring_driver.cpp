// The separable ring driver of filter modes 3 and 4: every source row is
// filtered horizontally once into a ring of vTapCount rows, and every
// destination row is one vertical combination of the ring's window.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/switches.h"

namespace zelmar {

namespace {

// Ceiling of a / b for b > 0 and any sign of a.
int64_t ceilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The pixels at or past `limit` (16.16) form the right range.
int32_t countFrom(int32_t width, int64_t limit, int32_t start, int32_t step) {
  if (start + int64_t(width - 1) * step < limit) return 0;
  const int64_t first = ceilDiv(limit - start, step);  // first pixel at or past limit
  return int32_t(width - (first > 0 ? first : 0));
}

RowRanges withMiddle(int32_t width, int32_t left, int32_t right) {
  RowRanges r;
  r.left = left;
  r.right = right;
  r.middle = width - left - right;
  return r;
}

// 1 (mode 4) or 2 (mode 3) hands an exact 2:1 shrink to the half-size kernels.
int32_t halfSizeSelector(int32_t mode, int32_t step) {
  if (step != 0x20000) return 0;
  return mode == kFilterCubic ? 1 : mode == kFilterLinear ? 2 : 0;
}

void copyRow(uint32_t* to, const uint32_t* from, int32_t count) {
  std::memcpy(to, from, std::size_t(count) * sizeof(uint32_t));
}

}  // namespace

int32_t startPhase(int32_t step) {
  if (step < 0x10000) return 0;
  int32_t fraction = step & 0xFFFF;
  if (fraction == 0) fraction = 0x10000;
  return fraction / 2;
}

RowRanges cubicRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step) {
  int64_t left = (int64_t(step) - start + 65535) / step;  // positions below 1.0
  if (left > width) left = width;
  const int32_t right = countFrom(width, int64_t(srcWidth - 2) * 65536, start, step);
  return withMiddle(width, int32_t(left), right);
}

RowRanges linearRowRanges(int32_t width, int32_t srcWidth, int32_t start, int32_t step) {
  return withMiddle(width, 0, countFrom(width, int64_t(srcWidth - 1) * 65536, start, step));
}

RowRanges tapRowRanges(int32_t width, int32_t taps, int32_t step) {
  // Pixels whose first tap, floor(x) + 1 - taps/2, lies before pixel 0; by
  // symmetry as many at the right end have their last tap past the row.
  const int32_t edge = int32_t((int64_t(taps - 2) / 2 * 65536 + step - 1) / step);
  return withMiddle(width, edge, edge);
}

int32_t runRingDriver(const ResizeEngine& engine, const Image& source, const Image& destination,
                      uint32_t* destinationStart) {
  runRingRows(engine, engine.ringRows, source, destination, destinationStart, 0,
              engine.activeHeight);
  return 0;
}

void runRingRows(const ResizeEngine& engine, uint32_t* const* ring, const Image& source,
                 const Image& destination, uint32_t* destinationStart, int32_t firstRow,
                 int32_t endRow) {
  const PackedKernels& packed = *engine.packed;
  const int32_t mode = engine.filterMode;
  const int32_t width = engine.activeWidth;
  const int32_t srcW = source.width, srcH = source.height;
  const int32_t n = engine.vTapCount;

  const int32_t hStep = ringStep(srcW, width);
  const int32_t vStep = ringStep(srcH, engine.activeHeight);
  const int32_t hSelector = halfSizeSelector(mode, hStep);
  const int32_t vSelector = halfSizeSelector(mode, vStep);
  const int32_t hStart = engine.hTapTable ? 0 : startPhase(hStep);
  const RowRanges ranges = engine.hTapTable ? tapRowRanges(width, engine.hTapCount, hStep)
                           : mode == kFilterCubic ? cubicRowRanges(width, srcW, hStart, hStep)
                                                  : linearRowRanges(width, srcW, hStart, hStep);

  auto filterRow = [&](uint32_t* out, const uint32_t* in) {
    if (engine.hTapTable)
      tapRow(out, in, engine.hTapTable, engine.hTapCount, ranges.middle, ranges.left,
             ranges.right, srcW, hStart, hStep, hSelector, packed, engine.rowPlan());
    else if (mode == kFilterCubic)
      cubicRow(out, in, ranges.middle, ranges.left, ranges.right, hStart, hStep,
               engine.cubicTable, srcW, packed, engine.rowPlan());
    else
      linearRow(out, in, ranges.middle, ranges.left, ranges.right, hStart, hStep, packed);
  };

  // Fill: window entry j holds source row whole + 1 - n/2 + j, a row above
  // the top standing for row 0 and one below the bottom for the last row.
  // From row 0 that is n/2 copies of row 0, then rows 1 to n/2. Each source
  // row is filtered once; its repeats are copies.
  const int64_t firstPosition = int64_t(firstRow) * vStep;
  const int32_t whole = int32_t(firstPosition >> 16);
  int32_t fraction = int32_t(firstPosition & 0xFFFF);
  for (int32_t j = 0, previous = -1; j < n; ++j) {
    const int32_t r = std::clamp(whole + 1 - n / 2 + j, 0, srcH - 1);
    if (r == previous)
      copyRow(ring[j], ring[j - 1], width);
    else
      filterRow(ring[j], source.row(r));
    previous = r;
  }
  int32_t rowsTaken = whole + n / 2 + 1;
  int32_t head = 0;  // slot of the oldest row, overwritten next

  auto rowAt = [&](int32_t y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destinationStart) +
                                       std::ptrdiff_t(y) * destination.stride);
  };
  for (int32_t y = firstRow; y < endRow;) {
    uint32_t* const* window = ring + head;  // oldest row first
    if (engine.vTapTable) {
      tapColumn(rowAt(y++), window, engine.vTapTable, n, width, fraction >> 8 & 0xFF, vSelector,
                packed);
      fraction += vStep;
    } else if (mode == kFilterCubic) {
      // The rows made before the next source row is taken share the window:
      // one call makes them all, reading the window once.
      uint32_t* rows[kMaxColumnRows];
      int32_t phases[kMaxColumnRows];
      int32_t count = 0;
      do {
        rows[count] = rowAt(y + count);
        phases[count++] = fraction >> 8 & 0xFF;
        fraction += vStep;
      } while (count < kMaxColumnRows && y + count < endRow && fraction < 0x10000);
      cubicColumnRows(rows, phases, count, window[0], window[1], window[2], window[3], width,
                      engine.cubicTable, packed);
      y += count;
    } else {
      linearColumn(rowAt(y++), window[0], window[1], width, fraction, packed);
      fraction += vStep;
    }

    for (int32_t m = fraction >> 16; m > 0; --m) {
      if (rowsTaken >= srcH)  // below the bottom edge: repeat the newest row
        copyRow(ring[head], ring[head == 0 ? n - 1 : head - 1], width);
      else
        filterRow(ring[head], source.row(rowsTaken));
      ++rowsTaken;
      if (++head == n) head = 0;
    }
    fraction &= 0xFFFF;
  }

  if (simdEnabled) endPackedState();
}

}  // namespace zelmar
