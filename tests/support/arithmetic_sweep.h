// SPDX-License-Identifier: MIT
// The arithmetic forms a test sweeps: every combination the engine can be
// set up with, and the public option values with the forms each selects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernels/kernels.h"

namespace zelmar::test_support {

// Every filter form with every blend form.
std::vector<ArithmeticForms> everyArithmetic();

// A short name for messages, such as "packed/scalar-float".
std::string nameOf(const ArithmeticForms& arithmetic);

struct ArithmeticOption {
  int32_t value;  // a ZELMAR_ARITHMETIC_ value
  const char* name;
  ArithmeticForms forms;  // what the engine computes in
};
// Every ZELMAR_ARITHMETIC_ value.
std::vector<ArithmeticOption> everyArithmeticOption();

}  // namespace zelmar::test_support
