// SPDX-License-Identifier: MIT
#include "frame_view.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace zelmar_python {
namespace {

// Turns numpy arrays handed in from Python into plane views, pointers with strides that say where
// the pixels lie, and builds new arrays of a matching layout for results. viewFrame is the entry:
// it passes a tuple or list of two or three planes to viewPlanes and a single array to viewArray,
// and both recognise the frame kind by comparing shapes with the given size. The view of a source
// frame can come back as expected, which holds the destination to the same kind. Views point into
// the caller's arrays, except that a one-array I420 source with loose rows is copied and the copy
// kept in owner.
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

// Leaves the parenthesis open, so that the caller can close it or append a channel count: 360 and
// 640 give "(360, 640", which becomes "(360, 640)" or "(360, 640, 3)".
std::string pairText(int64_t a, int64_t b) {
  return "(" + std::to_string(a) + ", " + std::to_string(b);
}

struct PlaneSpec {
  Size size;
  int channels;
};

// The planes of a kind at a frame size, chroma sides rounded up.
int planeSpecs(FrameKind kind, Size s, PlaneSpec* specs) {
  // Rounding up keeps a chroma sample for the last odd column or row: a 5x3 frame has 3x2 chroma
  // planes.
  const Size half{(s.width + 1) / 2, (s.height + 1) / 2};
  switch (kind) {
    case FrameKind::Bgra: specs[0] = {s, 4}; return 1;
    case FrameKind::Rgb: specs[0] = {s, 3}; return 1;
    case FrameKind::Grey: specs[0] = {s, 1}; return 1;
    case FrameKind::I444: specs[0] = specs[1] = specs[2] = {s, 1}; return 3;
    case FrameKind::I422:
      specs[0] = {s, 1};
      specs[1] = specs[2] = {{half.width, s.height}, 1};
      return 3;
    case FrameKind::I420:
      specs[0] = {s, 1};
      specs[1] = specs[2] = {half, 1};
      return 3;
    case FrameKind::Nv12:
      specs[0] = {s, 1};
      specs[1] = {half, 2};
      return 2;
  }
  // Reached only for a value outside the cases above; specs is then left unwritten.
  return 0;
}

// The shapes every kind takes at this size, for messages.
std::string acceptedShapes(Size s) {
  const std::string hw = pairText(s.height, s.width);
  const Size half{(s.width + 1) / 2, (s.height + 1) / 2};
  std::string text = hw + ", 4), " + hw + ", 3), " + hw + ") or " + hw + ", 1) uint8 arrays, ";
  // Listed only for even sides, because viewArray takes the one-array layout at no other size. For
  // 640x480 it reads (720, 640).
  if (s.width % 2 == 0 && s.height % 2 == 0)
    text += "OpenCV's one-array I420 " + pairText(s.height * 3 / 2, s.width) + "), ";
  return text + "or a tuple of planes: (y, u, v) with y " + hw + ") and u, v " +
         pairText(half.height, half.width) + ") for I420, " + pairText(s.height, half.width) +
         ") for I422 or " + hw + ") for I444; or (y, uv) with uv " +
         pairText(half.height, half.width) + ", 2) for NV12";
}

py::array asUint8Array(const py::handle& object, const std::string& what) {
  if (!py::isinstance<py::array>(object))
    throw py::type_error(what + " must be a numpy.ndarray of uint8, not " +
                         std::string(py::str(py::type::of(object).attr("__name__"))));
  const auto array = py::reinterpret_borrow<py::array>(object);
  // Kind and item size are tested together: bool has one byte but another kind, and uint16 has the
  // kind but two bytes. The array is returned as it came, not converted, so its strides and its
  // writeable flag are still the caller's.
  if (array.dtype().kind() != 'u' || array.dtype().itemsize() != 1)
    throw py::type_error(what + " must have dtype uint8, not " +
                         std::string(py::str(array.dtype())));
  return array;
}

// A plane over a (h, w) or (h, w, c) array whose shape has been checked. A
// size-1 axis gets the stride of a packed one, whatever numpy gave it (a
// C-contiguous array may have any stride there, 0 included): nothing is
// read along it.
PlaneView planeOf(const py::array& array, PlaneSpec spec) {
  PlaneView plane;
  // The const is cast away because one view type serves both sources and destinations. Nothing
  // here asks whether the array may be written; viewFrame does that when the view is for writing.
  plane.data = static_cast<uint8_t*>(const_cast<void*>(array.data()));
  plane.width = spec.size.width;
  plane.height = spec.size.height;
  plane.channels = spec.channels;
  plane.rowStride = array.strides(0);
  plane.pixelStride = array.strides(1);
  plane.channelStride = array.ndim() == 3 ? array.strides(2) : 1;
  if (plane.channels == 1) plane.channelStride = 1;
  // A packed single pixel is as wide as its channels, so a 4-channel frame one pixel wide gets 4
  // here and passes checkFourChannelLayout whatever stride numpy reported.
  if (plane.width == 1) plane.pixelStride = plane.channels;
  if (plane.height == 1) plane.rowStride = std::ptrdiff_t(plane.width) * plane.channels;
  return plane;
}

// A two-dimensional array can only be a one-channel plane. With three dimensions the last must
// equal the channel count, and a last axis of 1 is taken only where the caller allows it. The
// number of dimensions is tested first, since asking for the shape of an axis that does not exist
// throws.
bool hasShape(const py::array& a, PlaneSpec spec, bool allowTrailingOne) {
  const bool rows =
      a.ndim() >= 2 && a.shape(0) == spec.size.height && a.shape(1) == spec.size.width;
  if (!rows) return false;
  if (a.ndim() == 2) return spec.channels == 1;
  return a.ndim() == 3 && (a.shape(2) == spec.channels) && (spec.channels > 1 || allowTrailingOne);
}

void checkFourChannelLayout(const py::array& array, const PlaneView& plane,
                            const std::string& what) {
  if (plane.pixelStride != 4 || plane.channelStride != 1)
    throw py::value_error(what + " has strides " + stridesText(array) +
                          "; a 4-channel frame needs its pixels 4 bytes apart and its channels "
                          "1 byte apart, strides (row, 4, 1) with any row stride that is a "
                          "multiple of 4: pass " + what + ".copy(), which has them");
}

FrameView viewArray(const py::array& array, const std::string& what, Size s, bool writable,
                    const FrameView* expected) {
  FrameView view;
  const PlaneSpec whole[] = {{s, 4}, {s, 3}, {s, 1}};
  const FrameKind kinds[] = {FrameKind::Bgra, FrameKind::Rgb, FrameKind::Grey};
  // The channel count alone separates these three, so at most one fits. expected is not consulted
  // here: a destination of the right size but the wrong kind is returned as it is, and viewFrame
  // then refuses it with a message naming both kinds.
  for (int i = 0; i < 3; ++i) {
    if (!hasShape(array, whole[i], true)) continue;
    view.kind = kinds[i];
    view.shape = array.ndim() == 2 ? FrameShape::Grey2d
                 : whole[i].channels == 1 ? FrameShape::Grey3d : FrameShape::Packed;
    view.planeCount = 1;
    view.planes[0] = planeOf(array, whole[i]);
    if (view.kind == FrameKind::Bgra) checkFourChannelLayout(array, view.planes[0], what);
    return view;
  }
  // OpenCV's I420 in one array: the Y rows, then the U plane's bytes and the
  // V plane's, each plane tight, so the rows must be too.
  const bool i420Shape = array.ndim() == 2 && s.width % 2 == 0 && s.height % 2 == 0 &&
                         array.shape(0) == py::ssize_t(s.height) * 3 / 2 &&
                         array.shape(1) == s.width;
  // When a destination is being matched to some other layout, this shape is not read as I420 but
  // falls through to the error that names the shape wanted.
  if (i420Shape && (!expected || expected->shape == FrameShape::I420OneArray)) {
    py::array tight = array;
    if (!(array.strides(1) == 1 && array.strides(0) == s.width)) {
      // A source can be replaced by a packed copy, but a destination cannot: the result would land
      // in the copy and the caller's array would stay unchanged.
      if (writable)
        throw py::value_error(what + " has strides " + stridesText(array) +
                              "; OpenCV's one-array I420 layout needs tight rows, strides (" +
                              std::to_string(s.width) + ", 1): pass a new array, or out=None");
      tight = py::module_::import("numpy").attr("ascontiguousarray")(array);
      // The planes below point into the copy, so the view has to hold a reference to it or the
      // memory would be freed on return.
      view.owner = tight;
    }
    auto* y = static_cast<uint8_t*>(const_cast<void*>(tight.data()));
    const Size half{s.width / 2, s.height / 2};
    // For 640x480 the Y plane takes 307200 bytes, U starts there and takes 320 * 240 = 76800, and
    // V starts at 384000. The end, 460800, is exactly 720 rows of 640 bytes.
    const std::ptrdiff_t lumaBytes = std::ptrdiff_t(s.width) * s.height;
    const std::ptrdiff_t chromaBytes = std::ptrdiff_t(half.width) * half.height;
    view.kind = FrameKind::I420;
    view.shape = FrameShape::I420OneArray;
    view.planeCount = 3;
    view.planes[0] = {y, s.width, 1, 1, s.width, s.height, 1};
    view.planes[1] = {y + lumaBytes, half.width, 1, 1, half.width, half.height, 1};
    view.planes[2] = {y + lumaBytes + chromaBytes, half.width, 1, 1, half.width, half.height, 1};
    return view;
  }
  if (expected && expected->shape == FrameShape::I420OneArray)
    throw py::value_error(what + " has shape " + shapeText(array) + "; expected " +
                          pairText(s.height * 3 / 2, s.width) +
                          "), the one-array I420 layout of the frame");
  if (expected) {
    const std::string hw = pairText(s.height, s.width);
    // Grey may be given with or without the trailing axis, whichever form the source had, because
    // only the kinds are compared afterwards.
    const std::string wanted = expected->kind == FrameKind::Grey
                                   ? hw + ") or " + hw + ", 1)"
                                   : hw + ", " + std::to_string(expected->planes[0].channels) + ")";
    throw py::value_error(what + " has shape " + shapeText(array) + "; expected " + wanted +
                          ", the " + kindName(expected->kind) + " result of this frame");
  }
  std::string message = what + " has shape " + shapeText(array) + "; expected " + acceptedShapes(s);
  // Explains a near miss: for a 641x480 frame, an array of shape (720, 641) has the one-array
  // proportions but an odd width.
  if (array.ndim() == 2 && array.shape(1) == s.width &&
      array.shape(0) == py::ssize_t(s.height) * 3 / 2 && (s.width % 2 || s.height % 2))
    message += " (the one-array I420 layout needs even sides: pass the planes as a tuple)";
  throw py::value_error(message);
}

FrameView viewPlanes(const py::sequence& items, const std::string& what, Size s,
                     const FrameView* expected) {
  const size_t count = py::len(items);
  std::vector<py::array> arrays;
  // Every item is checked before any shape is compared, so a wrong type is reported by its
  // position, such as "[1]" after the argument's name.
  for (size_t i = 0; i < count; ++i)
    arrays.push_back(asUint8Array(items[i], what + "[" + std::to_string(i) + "]"));
  // Where two kinds would read the same shapes (a side of 1 pixel), the
  // fullest chroma is the one taken.
  FrameKind candidates[] = {FrameKind::I444, FrameKind::I422, FrameKind::I420, FrameKind::Nv12};
  for (FrameKind kind : candidates) {
    // A destination is tried only as the source's kind. Without this, 1x1 planes meant as I420
    // would be taken for I444, which comes first in the list.
    if (expected && expected->kind != kind) continue;
    PlaneSpec specs[3];
    const int planes = planeSpecs(kind, s, specs);
    // Also keeps the index into arrays in range below, as a kind with more planes than were given
    // is skipped.
    if (size_t(planes) != count) continue;
    bool fits = true;
    // Only the Y plane may carry a trailing axis of 1; U and V must be two-dimensional, and the UV
    // plane of NV12 has a real third axis of 2.
    for (int p = 0; p < planes && fits; ++p) fits = hasShape(arrays[p], specs[p], p == 0);
    if (!fits) continue;
    FrameView view;
    view.kind = kind;
    view.shape = FrameShape::Planes;
    view.planeCount = planes;
    // The views borrow memory that the caller's tuple or list keeps alive; owner is not set here,
    // so they must not outlive those arrays.
    for (int p = 0; p < planes; ++p) view.planes[p] = planeOf(arrays[p], specs[p]);
    return view;
  }
  std::string shapes;
  for (const auto& a : arrays) shapes += (shapes.empty() ? "" : ", ") + shapeText(a);
  if (expected) {
    PlaneSpec specs[3];
    const int planes = planeSpecs(expected->kind, s, specs);
    std::string wanted;
    for (int p = 0; p < planes; ++p)
      wanted += std::string(p ? ", " : "") + pairText(specs[p].size.height, specs[p].size.width) +
                (specs[p].channels > 1 ? ", " + std::to_string(specs[p].channels) : "") + ")";
    throw py::value_error(what + " has planes of shapes " + shapes + "; expected " + wanted +
                          ", the " + kindName(expected->kind) + " planes of the result");
  }
  throw py::value_error(what + " has planes of shapes " + shapes + "; expected " +
                        acceptedShapes(s));
}

struct Extent {
  uintptr_t first;
  uintptr_t end;  // one past the last byte
};

// Finds the lowest and highest byte a plane touches by adding the reach of each axis to the
// matching end. For a grey plane 4 wide and 3 high with row 0 at address 1008 and a row stride of
// -4, the rows reach back 8 to 1000 and the pixels forward 3 to 1011, giving 1000 up to but not
// including 1012. Each count is taken to be at least 1.
Extent extentOf(const PlaneView& f) {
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

std::string sizeText(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

const char* kindName(FrameKind kind) {
  switch (kind) {
    case FrameKind::Bgra: return "4-channel";
    case FrameKind::Rgb: return "3-channel";
    case FrameKind::Grey: return "grey";
    case FrameKind::I420: return "I420";
    case FrameKind::I422: return "I422";
    case FrameKind::I444: return "I444";
    case FrameKind::Nv12: return "NV12";
  }
  return "";
}

// Defined by exclusion, so a kind added later counts as YUV unless it is named here.
bool isYuv(FrameKind kind) {
  return kind != FrameKind::Bgra && kind != FrameKind::Rgb && kind != FrameKind::Grey;
}

FrameView viewFrame(const py::handle& object, const char* name, Size size, bool writable,
                    const FrameView* expected) {
  const std::string what(name);
  FrameView view;
  const bool sequence = py::isinstance<py::tuple>(object) || py::isinstance<py::list>(object);
  // A sequence of another length, or one given where a single array is expected, goes to the other
  // branch and is refused there with a type error.
  if (sequence && (py::len(object) == 2 || py::len(object) == 3) &&
      (!expected || expected->shape == FrameShape::Planes)) {
    view = viewPlanes(py::reinterpret_borrow<py::sequence>(object), what, size, expected);
  } else {
    if (expected && expected->shape == FrameShape::Planes)
      throw py::type_error(what + " must be a tuple of " + std::to_string(expected->planeCount) +
                           " plane arrays, as the frame is");
    const py::array array = asUint8Array(object, what);
    view = viewArray(array, what, size, writable, expected);
    // Catches the whole-frame shapes that viewArray accepts without looking at expected.
    // viewPlanes cannot get here with another kind, as it tries only the expected one.
    if (expected && (view.kind != expected->kind))
      throw py::value_error(what + " is a " + kindName(view.kind) + " frame and frame is " +
                            kindName(expected->kind) + "; they must match");
  }
  if (writable) {
    // Asks the caller's own arrays, since a view carries only bare pointers. It runs after the
    // shape checks, so a wrong shape is reported before a read-only array.
    const auto check = [&](const py::handle& a) {
      if (!py::reinterpret_borrow<py::array>(a).writeable())
        throw py::value_error(what + " is read-only");
    };
    if (view.shape == FrameShape::Planes)
      for (auto item : object) check(item);
    else
      check(object);
  }
  return view;
}

// Allocates a frame of size s in the same layout as the given one, grey with or without its
// trailing axis included. The arrays are new and packed, and their contents are not initialised,
// so the whole of each must be written before it is handed out.
py::object newFrameLike(const FrameView& frame, Size s) {
  using Shape = std::vector<py::ssize_t>;
  switch (frame.shape) {
    case FrameShape::Packed:
      return py::array_t<uint8_t>(Shape{s.height, s.width, frame.planes[0].channels});
    case FrameShape::Grey2d: return py::array_t<uint8_t>(Shape{s.height, s.width});
    case FrameShape::Grey3d: return py::array_t<uint8_t>(Shape{s.height, s.width, 1});
    case FrameShape::I420OneArray:
      if (s.width % 2 || s.height % 2)
        throw py::value_error("an I420 frame in OpenCV's one array scales to even sides only, "
                              "and the destination is " + sizeText(s) +
                              ": pass the planes as a tuple (y, u, v), whose chroma sides are "
                              "rounded up, or choose an even destination");
      return py::array_t<uint8_t>(Shape{py::ssize_t(s.height) * 3 / 2, s.width});
    case FrameShape::Planes: {
      PlaneSpec specs[3];
      const int planes = planeSpecs(frame.kind, s, specs);
      py::tuple result(planes);
      for (int p = 0; p < planes; ++p) {
        Shape shape{specs[p].size.height, specs[p].size.width};
        // One-channel planes stay two-dimensional, the form viewPlanes requires of U and V; only
        // the UV plane of NV12 gets a third axis.
        if (specs[p].channels > 1) shape.push_back(specs[p].channels);
        result[p] = py::array_t<uint8_t>(shape);
      }
      return result;
    }
  }
  return py::none();
}

// Compares whole byte ranges, not single pixels, so the answer can be true for views that share no
// byte: the left and right halves of one wide array interleave row by row and count as
// overlapping.
bool overlaps(const FrameView& a, const FrameView& b) {
  for (int i = 0; i < a.planeCount; ++i)
    for (int j = 0; j < b.planeCount; ++j) {
      const Extent x = extentOf(a.planes[i]), y = extentOf(b.planes[j]);
      // The ends are exclusive, so planes that merely touch, such as 1000 to 1012 and 1012 to
      // 1024, do not overlap.
      if (x.first < y.end && y.first < x.end) return true;
    }
  return false;
}

}  // namespace zelmar_python
