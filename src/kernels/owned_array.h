// SPDX-License-Identifier: MIT
// Heap arrays owned by the object that holds them. Every buffer and table of
// a scaler is allocated at setup through allocateArray; a failure is an
// ordinary null result, never an exception.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace zelmar {

template <typename T>
using OwnedArray = std::unique_ptr<T[]>;

template <typename T>
OwnedArray<T> allocateArray(std::size_t count) {
  return OwnedArray<T>(new (std::nothrow) T[count]);
}

}  // namespace zelmar
