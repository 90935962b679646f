// Process-wide switches that choose between the packed and the scalar forms
// of the kernels. All three are on at load; the library never changes them.
// Tests flip them to reach the scalar forms and must put them back.
#pragma once

#include <cstdint>

namespace zelmar {

// Packed forms of the cubic, tap and half-size kernels, and the packed layout
// of the TapTables (read when a table is built, so build and run agree).
extern bool simdEnabled;
// Packed forms of the linear kernels and of the bilinear stretch copy.
extern bool blitSimdEnabled;
// Floating-point form of the bilinear stretch copy when blitSimdEnabled is off.
extern bool blitFpuEnabled;

// Restores the three switches to their load-time values when it goes out of
// scope; tests use it around code that flips them.
class SwitchGuard {
 public:
  SwitchGuard() : simd_(simdEnabled), blitSimd_(blitSimdEnabled), blitFpu_(blitFpuEnabled) {}
  ~SwitchGuard() {
    simdEnabled = simd_;
    blitSimdEnabled = blitSimd_;
    blitFpuEnabled = blitFpu_;
  }
  SwitchGuard(const SwitchGuard&) = delete;
  SwitchGuard& operator=(const SwitchGuard&) = delete;

 private:
  bool simd_, blitSimd_, blitFpu_;
};

}  // namespace zelmar
