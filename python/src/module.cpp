// SPDX-License-Identifier: MIT
// The zelmar._zelmar extension: zelmar.Scaler over the library's public C API.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <limits>
#include <string>

#include "scaler.h"
#include "scaler_arguments.h"
#include "scaler_registry.h"

namespace py = pybind11;
using zelmar_python::Scaler;
using zelmar_python::Size;

namespace {

// Binds Scaler to Python and holds the text its users read. Importing the module sets its
// constants, calls handleForks and then binds the class. Constructor arguments go as they came to
// parseScalerArguments, whose result makes a Scaler; calls on the object go straight to
// Scaler::call, which checks the frames and then scales them with the GIL released. The properties
// read the sizes and settings the Scaler has held since it was made, the sizes passing through
// toTuple because Size is not bound as a Python type here.
py::tuple toTuple(Size s) { return py::make_tuple(s.width, s.height); }

// The constructor is bound with *args and **kwargs, so the real signature is visible to help()
// only in this text. It is plain text to pybind11: a default changed in the parser must be changed
// here by hand. The parts on copies and late creation describe scaleFourChannels, scalePlanes and
// scaleChecked. For the shapes, a 640x480 I420 frame is planes of (480, 640), (240, 320) and (240,
// 320), or one array of (720, 640). The raw string ends at the first closing parenthesis followed
// directly by a double quote, so the text cannot contain that pair.
const char* const kScalerDoc = R"(Scaler(src_size, dst_size=None, *, scale=None, fx=None, fy=None,
       filter="cubic", geometry="centred", letterbox=None, fill=0x000000,
       threads=0, fourth_byte="channel", alpha="channel", order="bgra",
       chroma_siting="left", matrix="bt709")

Scales frames of one size to another, with all preparation done here.

Sizes are (width, height) pairs, as in PIL, of any integer type (int,
numpy.int64, anything with __index__). Without dst_size (or with OpenCV's
(0, 0)), scale= (both sides) or fx= and fy= give it as factors of
src_size, each side rounded to the nearest pixel, at least 1.

Frames are uint8 numpy arrays, taken as they are, each kind scaled in its
own format (no copy into another), with the same threads:
  (h, w, 4)            BGRA/BGRX (OpenCV) or RGBA/RGBX (PIL) pixels
  (h, w, 3)            BGR (OpenCV) or RGB (PIL) pixels, 3 bytes each
  (h, w) or (h, w, 1)  grey levels
  (y, u, v)            planar YUV, a tuple of 2-D planes: u and v of
                       ((h+1)//2, (w+1)//2) for I420 (YV12: pass its
                       planes as (y, u, v)), (h, (w+1)//2) for I422,
                       (h, w) for I444
  (y, uv)              NV12: uv of shape ((h+1)//2, (w+1)//2, 2)
  (h * 3 // 2, w)      OpenCV's I420 in one array (COLOR_BGR2YUV_I420),
                       for even sides
The result is of the same kind. Every byte of a plane is exactly the byte
its channel gets in a 4-channel frame of the plane's size. A 4-channel
frame may be any view whose pixels are 4 bytes apart and channels 1 byte
apart: padded rows, a crop, or rows upward in memory (frame[::-1]) all
work without a copy (one whose address or row stride is not a multiple of
4 goes through an aligned copy). Other kinds are read in place where their pixels are
packed (any row stride, negative too) and copied into a packed plane of
the scaler's where they are not (frame[..., :3] of a 4-channel array, a
mirrored view). A size-1 axis may have any stride, 0 included. The C
scaler of a kind other than 4-channel is made when its first frame comes.
Grey and YUV frames take the centred geometry only; 3-channel frames in
the engine geometry are scaled through 4-channel copies.

Arguments:
  src_size       (width, height) of the frames given
  dst_size       (width, height) of the frames made, 1 to 32767 each way
                 (16 to 32767 in the engine geometry)
  scale, fx, fy  factors for dst_size when it is not given
  filter         "cubic" (default; widened when shrinking), "linear",
                 "fixed-cubic" (4 taps, never widened), "bilinear",
                 "nearest"
  geometry       "centred" (default): pixel centres aligned as in OpenCV
                 and PIL; "engine": the geometry of the library's original
                 functions, shifted by up to half a pixel
  letterbox      None (default): the picture fills the frame; an aspect
                 (width / height, e.g. 16/9): the largest picture of that
                 shape, centred; or a (width, height) picture in pixels,
                 centred. The bands around it get `fill`.
  fill           the bands' colour as 0xRRGGBB, red in the high byte,
                 whatever the frames' byte order (see `order`); grey and
                 YUV frames get its luma (and chroma, by `matrix`)
  threads        threads that share each frame (0 or 1: the calling
                 thread only, up to 64); the bytes are the same for every
                 count
  fourth_byte    "channel" (default): filtered like the colours, so alpha
                 survives, 0xFF in the bands; "opaque": 0xFF; "engine": as
                 the library's original functions leave it
  alpha          what the fourth byte means to the colours: "channel"
                 (default) nothing, right for BGRX/RGBX padding, opaque
                 frames or a fourth byte that is not coverage; "straight"
                 for straight alpha, as PNG files and PIL's "RGBA" hold it:
                 the colours are premultiplied around the scale, so
                 transparent pixels do not darken the edges of visible
                 ones, and pixels that come out transparent are all 0;
                 "premultiplied" for frames already premultiplied (PIL's
                 "RGBa", compositors'): colours are clamped to their alpha
                 after the scale. Both take fourth_byte "channel" only.
                 fourth_byte and alpha concern 4-channel frames; the other
                 kinds have no fourth byte
  order          the colour bytes' order: "bgra" (default) or "bgr" for
                 OpenCV's frames, "rgba" or "rgb" for PIL's (each pair
                 means the same for 3- and 4-channel frames), used only to
                 write `fill` in the right bytes
  chroma_siting  where halved chroma sits in YUV frames: "left" (default:
                 MPEG-2, H.264, HEVC), "centre" (JPEG, MPEG-1), "top-left"
  matrix         the Y'CbCr of `fill` in grey and YUV frames: "bt709"
                 (default), "bt601", "bt2020" (limited range), or
                 "bt709-full", "bt601-full", "bt2020-full"

A scaler runs one frame at a time; calls from several Python threads take
turns. The GIL is released while a frame is scaled, so different scalers
scale in parallel on Python threads. A scaler made before os.fork() works
in the child, which has none of its worker threads: there it makes every
frame on the calling thread, with the same bytes, even when a thread of the
parent was inside a call on it at the fork.

Raises ValueError with the library's message and the sizes for sizes
outside its limits or options it refuses, and for unknown names; TypeError
for an unknown keyword (naming it and the accepted ones) or a size that is
not a pair of integers.)";

// These promises rest on the order of steps in Scaler::call: it views `frame`, views `out`, new or
// given, against the kind and shape of `frame`, runs checkPair, and only then scales. A plane that
// goes through a copy reaches `out` only after the library returns ZELMAR_OK. A check moved after
// the scaling would break the last sentence.
const char* const kCallDoc = R"(scaler(frame, out=None) -> numpy.ndarray or tuple of planes

Scales one frame and returns the result: `out` when given (it is written
in place, nothing is allocated), else a new C-contiguous frame of the
frame's kind at dst_size: an array, or a tuple of plane arrays.

frame  a frame of src_size of any kind Scaler takes, read only
out    a frame of dst_size of the same kind, writable, which must not
       overlap `frame`; 4-channel arrays need pixels 4 bytes apart and
       channels 1 byte apart, rows any distance apart (negative too)

4-channel frames whose address or row stride is not a multiple of 4 (a
view at an odd offset into a buffer) are read, or written, through
aligned copies; the others are read in place.

Raises TypeError for an object that is not a uint8 array, ValueError for a
wrong shape (the message lists the shapes taken at this size), a layout
the library cannot read (and what to pass instead), rows that overlap, or
overlapping frames. A refused frame writes nothing.)";

}  // namespace

// The name must match the extension's file name, since Python looks for the init function
// PyInit__zelmar. The body runs at import, and a C++ exception thrown in it makes the import fail.
PYBIND11_MODULE(_zelmar, m) {
  m.doc() = "Exact fixed-size frame scaling for numpy arrays (the compiled part of zelmar).";
  m.attr("MAX_THREADS") = ZELMAR_MAX_THREADS;
  // Literals kept in step by hand with the filter names in kScalerDoc.
  m.attr("FILTERS") = py::make_tuple("nearest", "bilinear", "fixed-cubic", "linear", "cubic");
  // "engine" is also compared as a string in scaler.cpp, where checkPair refuses grey and YUV
  // frames for it and scaleChecked sends 3-channel frames through 4-byte copies. A new spelling
  // here must be made there too.
  m.attr("GEOMETRIES") = py::make_tuple("centred", "engine");
  // Lets Python code list the accepted keywords, which it cannot learn from a constructor that
  // takes **kwargs.
  m.attr("SCALER_KEYWORDS") = zelmar_python::scalerKeywords();
  m.attr("__version__") = ZELMAR_PYTHON_VERSION;
  // Comes before the class is bound, so Python cannot make a Scaler from this module until this
  // call has returned.
  zelmar_python::handleForks();

  // The Python object owns its Scaler through pybind11's default holder, so collecting it runs the
  // destructor, which unregisters it and destroys its C scalers. The properties have no setters
  // because options_ is worked out once, in the constructor, and the C scalers are made from it: a
  // setting changed later would not reach them. _scale_repeatedly has no default for `out`, and
  // with a count of 0 or less it still checks the frames but scales nothing.
  py::class_<Scaler>(m, "Scaler", kScalerDoc)
      .def(py::init([](const py::args& args, const py::kwargs& kwargs) {
        // pybind11 checks no names or counts for a constructor taking args and kwargs, so that
        // work falls to the parser. If it throws, no Scaler has been made yet.
        auto parsed = zelmar_python::parseScalerArguments(args, kwargs);
        // pybind11 takes ownership of the pointer. The constructor makes the 4-channel C scaler at
        // once, so sizes or options it refuses raise ValueError here and not at the first frame.
        // It registers the Scaler as its last step, so one whose constructor throws is never in
        // the registry.
        return new Scaler(parsed.source, parsed.destination, std::move(parsed.settings));
      }))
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
      .def_property_readonly("chroma_siting",
                             [](const Scaler& s) { return s.settings().chromaSiting; })
      .def_property_readonly("matrix", [](const Scaler& s) { return s.settings().matrix; })
      .def("__repr__", &Scaler::repr);
}
