// Every allocation the library makes goes through the non-throwing forms of
// operator new; this test program replaces them so that one chosen
// allocation fails, and checks that setup and creation then fail cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "api/context.h"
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

TEST(AllocationFailure, EveryFailingAllocationFailsCreationCleanly) {
  struct Case { int32_t filter, dw, dh, sw, sh; };
  const Case cases[] = {{4, 64, 48, 200, 150}, {4, 64, 48, 32, 24}, {3, 64, 48, 200, 150},
                        {2, 64, 48, 32, 24},   {0, 64, 48, 32, 24}};
  for (const Case& c : cases) {
    ZelmarOptions o;
    zelmarInitOptions(&o);
    o.filter = c.filter;
    const int total = allocationsOfCreate(c.dw, c.dh, c.sw, c.sh, &o);
    ASSERT_GE(total, 1);
    for (int failing = 0; failing < total; ++failing) {
      allocationsBeforeFailure = failing;
      ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(&o);
      EXPECT_EQ(zelmarCreate(c.dw, c.dh, c.sw, c.sh, &o, &scaler), ZELMAR_ERROR_OUT_OF_MEMORY)
          << "filter " << c.filter << " allocation " << failing << " of " << total;
      EXPECT_EQ(scaler, nullptr);  // and LeakSanitizer sees nothing left behind
    }
    allocationsBeforeFailure = -1;
  }
}

TEST(AllocationFailure, ExportsRefuseFramesAfterAFailedSetup) {
  const std::vector<uint32_t> src(200 * 150, 0), untouched(64 * 48, 0x12345678u);
  for (int failing = 0; failing < 6; ++failing) {
    std::vector<uint32_t> dst = untouched;
    allocationsBeforeFailure = failing;
    zelmarStart(64, 48, 200, 150);
    const bool setupFailed = !zelmar::context.engineReady;
    const int32_t result = zelmarResize(src.data(), dst.data());
    allocationsBeforeFailure = -1;
    if (setupFailed || result != ZELMAR_RESIZE_OK) {
      EXPECT_EQ(result, ZELMAR_RESIZE_NOT_READY);
      EXPECT_EQ(dst, untouched) << "allocation " << failing;
    }
    zelmarStop();
    // The next start works again.
    zelmarStart(64, 48, 200, 150);
    EXPECT_EQ(zelmarResize(src.data(), dst.data()), ZELMAR_RESIZE_OK);
    zelmarStop();
  }
}

}  // namespace
