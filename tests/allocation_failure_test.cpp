// SPDX-License-Identifier: MIT
// Every allocation the library makes goes through the non-throwing forms of
// operator new; this test program replaces them so that one chosen
// allocation fails, and checks that creation and the exports' start then
// fail cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "zelmar/zelmar.h"

namespace {
// Allocations left before the failing one; negative: never fail. Atomic
// because other tests of this program allocate on several threads.
std::atomic<int> allocationsBeforeFailure{-1};
std::atomic<int> nothrowAllocations{0};

bool failThisAllocation() {
  ++nothrowAllocations;
  int left = allocationsBeforeFailure.load();
  while (left >= 0 && !allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 0;  // the counter is now -1: only this one fails
}
}  // namespace

// The allocations themselves come from the throwing forms, so that the
// ordinary delete operators (and a sanitizer's bookkeeping) match them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (failThisAllocation()) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (failThisAllocation()) return nullptr;
  try {
    return ::operator new[](size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// How many allocations a creation makes, counted once.
int allocationsOfCreate(int32_t dw, int32_t dh, int32_t sw, int32_t sh, const ZelmarOptions* o) {
  nothrowAllocations = 0;
  ZelmarScaler* scaler = nullptr;
  EXPECT_EQ(zelmarCreate(dw, dh, sw, sh, o, &scaler), ZELMAR_OK);
  zelmarDestroy(scaler);
  return nothrowAllocations;
}

// Each case allocates its own mix: widened tables and row plans (shrinking
// cubic and linear), the fixed cubic table and row block, none of the
// packed row plans in the scalar forms, row buffers for further bands with
// several threads, the engine geometry's half-size kernels of an exact 2:1
// shrink, which the centred geometry does with widened tables, and straight
// alpha's rows.
TEST(AllocationFailure, EveryFailingAllocationFailsCreationCleanly) {
  struct Case {
    const char* what;
    int32_t filter, arithmetic, threads, dw, dh, sw, sh;
    int32_t geometry = ZELMAR_GEOMETRY_CENTRED;
    int32_t alpha = ZELMAR_ALPHA_CHANNEL;
  };
  const Case cases[] = {
      {"cubic shrinking", ZELMAR_FILTER_CUBIC, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 200, 150},
      {"cubic enlarging", ZELMAR_FILTER_CUBIC, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 32, 24},
      {"cubic shrinking, scalar", ZELMAR_FILTER_CUBIC, ZELMAR_ARITHMETIC_SCALAR, 1, 64, 48, 200,
       150},
      {"cubic shrinking, 3 threads", ZELMAR_FILTER_CUBIC, ZELMAR_ARITHMETIC_PACKED, 3, 64, 48, 200,
       150},
      {"linear shrinking", ZELMAR_FILTER_LINEAR, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 200, 150},
      {"linear enlarging, scalar integer", ZELMAR_FILTER_LINEAR, ZELMAR_ARITHMETIC_SCALAR_INTEGER,
       1, 64, 48, 32, 24},
      {"fixed cubic", ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 32, 24},
      {"fixed cubic, 2 threads", ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_ARITHMETIC_SCALAR, 2, 64, 48, 32,
       24},
      {"nearest", ZELMAR_FILTER_NEAREST, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 32, 24},
      {"cubic 2:1", ZELMAR_FILTER_CUBIC, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 128, 96},
      {"cubic 2:1, engine geometry", ZELMAR_FILTER_CUBIC, ZELMAR_ARITHMETIC_PACKED, 1, 64, 48, 128,
       96, ZELMAR_GEOMETRY_ENGINE},
      {"linear 2:1, engine geometry, 2 threads", ZELMAR_FILTER_LINEAR, ZELMAR_ARITHMETIC_PACKED, 2,
       64, 48, 128, 96, ZELMAR_GEOMETRY_ENGINE},
      // Straight alpha's premultiplied rows, the bilinear copy's among them.
      {"cubic shrinking, straight alpha, 2 threads", ZELMAR_FILTER_CUBIC,
       ZELMAR_ARITHMETIC_PACKED, 2, 64, 48, 200, 150, ZELMAR_GEOMETRY_CENTRED,
       ZELMAR_ALPHA_STRAIGHT},
      {"bilinear, straight alpha, 2 threads", ZELMAR_FILTER_BILINEAR, ZELMAR_ARITHMETIC_PACKED, 2,
       64, 48, 32, 24, ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
  };
  for (const Case& c : cases) {
    ZelmarOptions o;
    zelmarInitOptions(&o);
    o.filter = c.filter;
    o.arithmetic = c.arithmetic;
    o.threads = c.threads;
    o.geometry = c.geometry;
    o.alpha = c.alpha;
    const int total = allocationsOfCreate(c.dw, c.dh, c.sw, c.sh, &o);
    ASSERT_GE(total, 1);
    for (int failing = 0; failing < total; ++failing) {
      allocationsBeforeFailure = failing;
      ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(&o);
      EXPECT_EQ(zelmarCreate(c.dw, c.dh, c.sw, c.sh, &o, &scaler), ZELMAR_ERROR_OUT_OF_MEMORY)
          << c.what << ", allocation " << failing << " of " << total;
      EXPECT_EQ(scaler, nullptr);  // and LeakSanitizer sees nothing left behind
    }
    allocationsBeforeFailure = -1;
  }
}

// zelmarStart needs every allocation it makes, so whichever one fails, the
// start is refused: every frame then returns ZELMAR_RESIZE_NOT_READY and
// writes nothing, and the next start works again.
TEST(AllocationFailure, ExportsRefuseFramesAfterAFailedStart) {
  const std::vector<uint32_t> src(200 * 150, 0x00808080u), untouched(64 * 48, 0x12345678u);
  nothrowAllocations = 0;
  zelmarStart(64, 48, 200, 150);
  const int total = nothrowAllocations;
  zelmarStop();
  ASSERT_GE(total, 1);
  for (int failing = 0; failing < total; ++failing) {
    std::vector<uint32_t> dst = untouched;
    allocationsBeforeFailure = failing;
    zelmarStart(64, 48, 200, 150);
    allocationsBeforeFailure = -1;
    EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_NOT_READY)
        << "allocation " << failing << " of " << total;
    EXPECT_EQ(dst, untouched) << "allocation " << failing << " of " << total;
    zelmarStop();
    zelmarStart(64, 48, 200, 150);
    EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_OK);
    zelmarStop();
  }
}

}  // namespace
