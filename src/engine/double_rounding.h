// SPDX-License-Identifier: MIT
// Makes every floating-point operation round to double precision while an
// object of this class lives. The weight tables must be the values that
// plain double arithmetic gives; the x87 unit of a 32-bit x86 build without
// SSE2 maths keeps intermediates in extended precision unless its precision
// control says otherwise (and many hosts set it to extended). Elsewhere the
// arithmetic is plain double already and this does nothing.
#pragma once

#include <cstdint>

namespace zelmar {

#if defined(__i386__) && !defined(__SSE2_MATH__) && (defined(__GNUC__) || defined(__clang__))
class DoubleRounding {
 public:
  DoubleRounding() {
    __asm__ __volatile__("fnstcw %0" : "=m"(saved_) : : "memory");
    // Precision control (bits 8 and 9) = 10b: a 53-bit significand.
    const uint16_t doublePrecision = uint16_t((saved_ & ~0x0300u) | 0x0200u);
    __asm__ __volatile__("fldcw %0" : : "m"(doublePrecision) : "memory");
  }
  ~DoubleRounding() { __asm__ __volatile__("fldcw %0" : : "m"(saved_) : "memory"); }
  DoubleRounding(const DoubleRounding&) = delete;
  DoubleRounding& operator=(const DoubleRounding&) = delete;

 private:
  uint16_t saved_;
};
#else
class DoubleRounding {
 public:
  DoubleRounding() {}  // user-provided: a guard object, not an unused value
  DoubleRounding(const DoubleRounding&) = delete;
  DoubleRounding& operator=(const DoubleRounding&) = delete;
};
#endif

}  // namespace zelmar
