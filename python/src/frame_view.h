// SPDX-License-Identifier: MIT
// The frames a zelmar.Scaler reads and writes: numpy arrays checked against
// the scaler's size and reduced to an address and strides.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>

namespace zelmar_python {

struct FrameView {
  uint8_t* data = nullptr;   // row 0, pixel 0, byte 0
  std::ptrdiff_t rowStride = 0;
  std::ptrdiff_t pixelStride = 0;
  std::ptrdiff_t channelStride = 0;
  int32_t width = 0;
  int32_t height = 0;
  int channels = 0;  // 3 or 4
};

// A (height, width, 3 or 4) uint8 array of the given size. Four-channel
// frames must have pixels 4 bytes apart and channels 1 byte apart (what
// the library reads); three-channel frames are copied, so any strides do.
// `name` ("frame", "out") starts every error message.
FrameView viewFrame(const pybind11::handle& object, const char* name, int32_t width,
                    int32_t height, bool writable);

// Whether the bytes of the two frames' extents share any address.
bool overlaps(const FrameView& a, const FrameView& b);

}  // namespace zelmar_python
