// SPDX-License-Identifier: MIT
// The frames a zelmar.Scaler reads and writes: numpy arrays, or tuples of
// plane arrays, checked against the scaler's size and reduced to the
// address and strides of each plane.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelmar_python {

struct Size {
  int32_t width;
  int32_t height;
};

std::string sizeText(Size s);  // "640x480"

// What the library is asked to scale: the pixel format, whatever the Python
// object holding it looks like.
enum class FrameKind { Bgra, Rgb, Grey, I420, I422, I444, Nv12 };
constexpr int kFrameKinds = 7;

// How the Python object holds the frame, so that a new result is made alike.
enum class FrameShape {
  Packed,       // (h, w, c) with c = 3 or 4
  Grey2d,       // (h, w)
  Grey3d,       // (h, w, 1)
  Planes,       // a tuple of plane arrays: (y, u, v) or (y, uv)
  I420OneArray  // OpenCV's (h * 3 / 2, w): Y rows, then U, then V, tight
};

const char* kindName(FrameKind kind);  // "BGRA/RGBA", "RGB/BGR", "grey", "I420", ...
bool isYuv(FrameKind kind);

struct PlaneView {
  uint8_t* data = nullptr;  // row 0, pixel 0, byte 0
  std::ptrdiff_t rowStride = 0;
  std::ptrdiff_t pixelStride = 0;
  std::ptrdiff_t channelStride = 0;
  int32_t width = 0;
  int32_t height = 0;
  int channels = 0;  // 1 to 4

  // Pixels and channels where the library reads them: packed, with nothing
  // between them. Others are copied into a packed plane of the scaler's.
  bool packed() const {
    return pixelStride == channels && (channelStride == 1 || channels == 1);
  }
};

struct FrameView {
  FrameKind kind = FrameKind::Bgra;
  FrameShape shape = FrameShape::Packed;
  int planeCount = 0;
  PlaneView planes[3];
  pybind11::object owner;  // a contiguous copy the planes point into, if one was made
};

// The frame in `object` for a scaler of this size: any of the kinds above,
// or only `expected`'s kind and shape when given (for `out`). `name`
// ("frame", "out") starts every error message, which says what was
// expected and, for a layout that cannot be read, what to pass instead.
FrameView viewFrame(const pybind11::handle& object, const char* name, Size size, bool writable,
                    const FrameView* expected = nullptr);

// A new, C-contiguous result of like kind and shape at this size.
pybind11::object newFrameLike(const FrameView& frame, Size size);

// Whether any plane of a shares an address with any plane of b.
bool overlaps(const FrameView& a, const FrameView& b);

}  // namespace zelmar_python
