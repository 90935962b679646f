// SPDX-License-Identifier: MIT
#include "support/arithmetic_sweep.h"

#include "zelmar/zelmar.h"

namespace zelmar::test_support {

// Builds the lists of arithmetic forms that tests loop over and the names they print. The full
// sweep crosses two filter forms with three blend forms, six pairs in all. The option list holds
// just the three pairs that a public value selects, so packed/scalar-float, for one, comes up only
// in the full sweep.
std::vector<ArithmeticForms> everyArithmetic() {
  std::vector<ArithmeticForms> all;
  for (FilterForm filters : {FilterForm::Packed, FilterForm::Scalar})
    for (BlendForm blends : {BlendForm::Packed, BlendForm::ScalarFloat, BlendForm::ScalarInteger})
      all.push_back({filters, blends});
  return all;
}

std::string nameOf(const ArithmeticForms& a) {
  const char* filters = a.filters == FilterForm::Packed ? "packed" : "scalar";
  const char* blends = a.blends == BlendForm::Packed        ? "packed"
                       : a.blends == BlendForm::ScalarFloat ? "scalar-float"
                                                            : "scalar-integer";
  return std::string(filters) + "/" + blends;
}

std::vector<ArithmeticOption> everyArithmeticOption() {
  return {
      {ZELMAR_ARITHMETIC_PACKED, "packed", {FilterForm::Packed, BlendForm::Packed}},
      {ZELMAR_ARITHMETIC_SCALAR, "scalar", {FilterForm::Scalar, BlendForm::ScalarFloat}},
      {ZELMAR_ARITHMETIC_SCALAR_INTEGER, "scalar-integer",
       {FilterForm::Scalar, BlendForm::ScalarInteger}},
  };
}

}  // namespace zelmar::test_support
