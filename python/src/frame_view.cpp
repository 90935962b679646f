// SPDX-License-Identifier: MIT
#include "frame_view.h"

#include <algorithm>
#include <string>

namespace py = pybind11;

namespace zelmar_python {
namespace {

std::string shapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i)
    text += (i ? ", " : "") + std::to_string(array.shape(i));
  return text + (array.ndim() == 1 ? ",)" : ")");
}

std::string stridesText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < array.ndim(); ++i)
    text += (i ? ", " : "") + std::to_string(array.strides(i));
  return text + ")";
}

struct Extent {
  uintptr_t first;
  uintptr_t end;  // one past the last byte
};

Extent extentOf(const FrameView& f) {
  auto first = reinterpret_cast<uintptr_t>(f.data);
  uintptr_t last = first;
  for (auto [count, stride] : {std::pair<std::ptrdiff_t, std::ptrdiff_t>{f.height, f.rowStride},
                               {f.width, f.pixelStride},
                               {f.channels, f.channelStride}}) {
    const std::ptrdiff_t reach = (count - 1) * stride;
    if (reach < 0) first += reach; else last += reach;
  }
  return {first, last + 1};
}

}  // namespace

FrameView viewFrame(const py::handle& object, const char* name, int32_t width, int32_t height,
                    bool writable) {
  const std::string what(name);
  if (!py::isinstance<py::array>(object))
    throw py::type_error(what + " must be a numpy.ndarray of uint8, not " +
                         std::string(py::str(py::type::of(object).attr("__name__"))));
  const auto array = py::reinterpret_borrow<py::array>(object);
  if (array.dtype().kind() != 'u' || array.dtype().itemsize() != 1)
    throw py::type_error(what + " must have dtype uint8, not " +
                         std::string(py::str(array.dtype())));
  const std::string expected = "(" + std::to_string(height) + ", " + std::to_string(width);
  if (array.ndim() != 3 || array.shape(0) != height || array.shape(1) != width ||
      (array.shape(2) != 3 && array.shape(2) != 4))
    throw py::value_error(what + " has shape " + shapeText(array) + "; expected " + expected +
                          ", 4) or " + expected + ", 3) (height, width, channels)");
  if (writable && !array.writeable()) throw py::value_error(what + " is read-only");

  FrameView view;
  view.data = static_cast<uint8_t*>(const_cast<void*>(array.data()));
  view.rowStride = array.strides(0);
  view.pixelStride = array.strides(1);
  view.channelStride = array.strides(2);
  view.width = width;
  view.height = height;
  view.channels = static_cast<int>(array.shape(2));
  if (view.channels == 4 && (view.pixelStride != 4 || view.channelStride != 1))
    throw py::value_error(what + " has strides " + stridesText(array) +
                          "; a 4-channel frame needs its pixels 4 bytes apart and its channels "
                          "1 byte apart, strides (row, 4, 1) with any row stride that is a "
                          "multiple of 4 (numpy.ascontiguousarray makes such a copy)");
  return view;
}

bool overlaps(const FrameView& a, const FrameView& b) {
  const Extent x = extentOf(a), y = extentOf(b);
  return x.first < y.end && y.first < x.end;
}

}  // namespace zelmar_python
