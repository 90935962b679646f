// SPDX-License-Identifier: MIT
// The zelmar._zelmar extension: zelmar.Scaler over the library's public C API.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <limits>
#include <string>

#include "scaler.h"
#include "scaler_registry.h"

namespace py = pybind11;
using zelmar_python::Scaler;
using zelmar_python::ScalerSettings;
using zelmar_python::Size;

namespace {

Size toSize(const py::handle& value, const char* name) {
  const std::string what(name);
  if ((py::isinstance<py::tuple>(value) || py::isinstance<py::list>(value)) &&
      py::len(value) == 2) {
    const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
    if (py::isinstance<py::int_>(pair[0]) && py::isinstance<py::int_>(pair[1]) &&
        !py::isinstance<py::bool_>(pair[0]) && !py::isinstance<py::bool_>(pair[1])) {
      const auto w = pair[0].cast<long long>(), h = pair[1].cast<long long>();
      const long long most = std::numeric_limits<int32_t>::max();
      if (w < 0 || h < 0 || w > most || h > most)
        throw py::value_error(what + " (" + std::to_string(w) + ", " + std::to_string(h) +
                              ") is outside 0 to 32767 pixels in each direction");
      return {static_cast<int32_t>(w), static_cast<int32_t>(h)};
    }
  }
  throw py::type_error(what + " must be a (width, height) pair of ints");
}

py::tuple toTuple(Size s) { return py::make_tuple(s.width, s.height); }

const char* const kScalerDoc = R"(Scaler(src_size, dst_size, *, filter="cubic", geometry="centred",
       letterbox=None, fill=0x000000, threads=0, fourth_byte="channel",
       alpha="channel", order="bgra")

Scales frames of one size to another, with all preparation done here.

Sizes are (width, height) pairs, as in PIL. Frames are numpy arrays of
shape (height, width, 4) and dtype uint8, in BGRA/BGRX (OpenCV) or
RGBA/RGBX (PIL) order: the filters treat the colour bytes alike, so the
byte order passes through. A frame may be any view whose pixels are 4 bytes
apart and channels 1 byte apart: padded rows, a crop, or rows upward in
memory (frame[::-1]) all work without a copy. (height, width, 3) arrays
are copied into 4-channel pixels with an opaque fourth byte, scaled, and
copied back: the result has 3 channels (the two 4-channel frames are the
scaler's own, allocated on first use).

Arguments:
  src_size     (width, height) of the frames given
  dst_size     (width, height) of the frames made, 1 to 32767 each way (16
               to 32767 in the engine geometry)
  filter       "cubic" (default; widened when shrinking), "linear",
               "fixed-cubic" (4 taps, never widened), "bilinear",
               "nearest"
  geometry     "centred" (default): pixel centres aligned as in OpenCV
               and PIL; "engine": the geometry of the library's original
               functions, shifted by up to half a pixel
  letterbox    None (default): the picture fills the frame; an aspect
               (width / height, e.g. 16/9): the largest picture of that
               shape, centred; or a (width, height) picture in pixels,
               centred. The bands around it get `fill`.
  fill         the bands' colour as 0xRRGGBB, red in the high byte,
               whatever the frames' byte order (see `order`)
  threads      threads that share each frame (0 or 1: the calling thread
               only, up to 64); the bytes are the same for every count
  fourth_byte  "channel" (default): filtered like the colours, so alpha
               survives, 0xFF in the bands; "opaque": 0xFF; "engine": as
               the library's original functions leave it
  alpha        what the fourth byte means to the colours: "channel"
               (default) nothing, right for BGRX/RGBX padding, opaque
               frames or a fourth byte that is not coverage; "straight" for
               straight alpha, as PNG files and PIL's "RGBA" hold it: the
               colours are premultiplied around the scale, so transparent
               pixels do not darken the edges of visible ones, and pixels
               that come out transparent are all 0; "premultiplied" for
               frames already premultiplied (PIL's "RGBa", compositors'):
               colours are clamped to their alpha after the scale. Both
               take fourth_byte "channel" only
  order        "bgra" (default) or "rgba": the frames' byte order, used
               only to write `fill` in the right bytes (PIL images and
               arrays from them are "rgba", OpenCV's are "bgra")

A scaler runs one frame at a time; calls from several Python threads take
turns. The GIL is released while a frame is scaled, so different scalers
scale in parallel on Python threads. A scaler made before os.fork() works
in the child, which has none of its worker threads: there it makes every
frame on the calling thread, with the same bytes, even when a thread of the
parent was inside a call on it at the fork.

Raises ValueError with the library's message for sizes outside its limits
or options it refuses, and for unknown names.)";

const char* const kCallDoc = R"(scaler(frame, out=None) -> numpy.ndarray

Scales one frame and returns the result: `out` when given (it is written
in place, nothing is allocated), else a new C-contiguous array of shape
(dst_height, dst_width, channels).

frame  (src_height, src_width, 4 or 3) uint8 array, read only
out    (dst_height, dst_width, same channels) uint8 array, writable, which
       must not overlap `frame`; 4-channel arrays need pixels 4 bytes apart
       and channels 1 byte apart, rows any multiple of 4 bytes apart
       (negative too)

Raises TypeError for an object that is not a uint8 array, ValueError for a
wrong shape, a layout the library cannot read, an address or row stride
that is not a multiple of 4, or overlapping frames. A refused frame writes
nothing.)";

}  // namespace

PYBIND11_MODULE(_zelmar, m) {
  m.doc() = "Exact fixed-size frame scaling for numpy arrays (the compiled part of zelmar).";
  m.attr("MAX_THREADS") = ZELMAR_MAX_THREADS;
  m.attr("FILTERS") = py::make_tuple("nearest", "bilinear", "fixed-cubic", "linear", "cubic");
  m.attr("GEOMETRIES") = py::make_tuple("centred", "engine");
  m.attr("__version__") = ZELMAR_PYTHON_VERSION;
  zelmar_python::handleForks();

  py::class_<Scaler>(m, "Scaler", kScalerDoc)
      .def(py::init([](const py::object& src, const py::object& dst, std::string filter,
                       std::string geometry, py::object letterbox, long long fill,
                       int threads, std::string fourthByte, std::string alpha,
                       std::string order) {
             ScalerSettings settings;
             settings.filter = std::move(filter);
             settings.geometry = std::move(geometry);
             settings.letterbox = std::move(letterbox);
             settings.fill = fill;
             settings.threads = threads;
             settings.fourthByte = std::move(fourthByte);
             settings.alpha = std::move(alpha);
             settings.order = std::move(order);
             return new Scaler(toSize(src, "src_size"), toSize(dst, "dst_size"),
                               std::move(settings));
           }),
           py::arg("src_size"), py::arg("dst_size"), py::kw_only(),
           py::arg("filter") = "cubic", py::arg("geometry") = "centred",
           py::arg("letterbox") = py::none(), py::arg("fill") = 0, py::arg("threads") = 0,
           py::arg("fourth_byte") = "channel", py::arg("alpha") = "channel",
           py::arg("order") = "bgra")
      .def("__call__", &Scaler::call, py::arg("frame"), py::arg("out") = py::none(), kCallDoc)
      .def("_scale_repeatedly", &Scaler::scaleRepeatedly, py::arg("frame"), py::arg("out"),
           py::arg("count"),
           "Scales the same frame `count` times inside the extension, with no Python\n"
           "between frames: the library's own time, for benchmarks.")
      .def_property_readonly("src_size", [](const Scaler& s) { return toTuple(s.source()); },
                             "(width, height) of the frames given")
      .def_property_readonly("dst_size", [](const Scaler& s) { return toTuple(s.destination()); },
                             "(width, height) of the frames made")
      .def_property_readonly("filter", [](const Scaler& s) { return s.settings().filter; })
      .def_property_readonly("geometry", [](const Scaler& s) { return s.settings().geometry; })
      .def_property_readonly("letterbox", [](const Scaler& s) { return s.settings().letterbox; })
      .def_property_readonly("fill", [](const Scaler& s) { return s.settings().fill; })
      .def_property_readonly("threads", [](const Scaler& s) { return s.settings().threads; })
      .def_property_readonly("fourth_byte",
                             [](const Scaler& s) { return s.settings().fourthByte; })
      .def_property_readonly("alpha", [](const Scaler& s) { return s.settings().alpha; })
      .def_property_readonly("order", [](const Scaler& s) { return s.settings().order; })
      .def("__repr__", &Scaler::repr);
}
