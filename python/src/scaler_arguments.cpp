// SPDX-License-Identifier: MIT
#include "scaler_arguments.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace py = pybind11;

namespace zelmar_python {
namespace {

// Turns the arguments of a Python Scaler call into a source size, a destination size and a
// settings record. parseScalerArguments drives the work; the helpers above it convert one Python
// value at a time or raise an error naming the argument. The keyword loop runs to its end before
// the destination is settled, because dst_size and the factors may come in either order and are
// judged together. Option names such as the filter are checked here only for being a str. This
// table feeds the error text and scalerKeywords, so it must stay in step with that loop's
// branches.
const char* const kKeywords[] = {"dst_size", "scale",  "fx",          "fy",         "filter",
                                 "geometry", "letterbox", "fill",     "threads",    "fourth_byte",
                                 "alpha",    "order",  "chroma_siting", "matrix"};

// What to write instead of names other libraries use.
const char* hintFor(const std::string& name) {
  if (name == "interpolation" || name == "resample" || name == "method" || name == "kernel")
    return " (the filter is filter=: 'cubic', 'linear', 'fixed-cubic', 'bilinear' or 'nearest')";
  if (name == "dsize" || name == "size" || name == "dst")
    return " (the size is dst_size=(width, height))";
  if (name == "src_size") return " (src_size is the first argument)";
  if (name == "num_threads" || name == "nthreads" || name == "workers") return " (threads=)";
  return "";
}

std::string acceptedList() {
  std::string text;
  for (const char* k : kKeywords) text += (text.empty() ? "" : ", ") + std::string(k);
  return text;
}

std::string typeName(const py::handle& value) {
  return py::str(py::type::of(value).attr("__name__"));
}

// An integer of any type Python calls one (int, numpy.int64, ...: anything
// with __index__), but not a bool.
std::optional<long long> integerOf(const py::handle& value) {
  // A bool is an int to Python and has __index__, so without this test True would pass as 1.
  if (py::isinstance<py::bool_>(value) || py::isinstance<py::float_>(value)) return std::nullopt;
  PyObject* index = PyNumber_Index(value.ptr());
  if (!index) {
    // PyNumber_Index has set an exception; it is cleared because the callers word their own error.
    PyErr_Clear();
    return std::nullopt;
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  // A value past 64 bits, such as 2**70, comes back as the nearest limit, so the callers' range
  // checks refuse or clamp it like other large numbers.
  if (overflow) return overflow > 0 ? std::numeric_limits<long long>::max()
                                    : std::numeric_limits<long long>::min();
  return v;
}

Size toSize(const py::handle& value, const char* name) {
  const std::string what(name);
  // A str or bytes of length 2 is a sequence too, so both are ruled out first; the length is asked
  // only of a sequence.
  const bool pair = !py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
                    py::isinstance<py::sequence>(value) && py::len(value) == 2;
  if (pair) {
    const auto items = py::reinterpret_borrow<py::sequence>(value);
    const auto w = integerOf(items[0]), h = integerOf(items[1]);
    if (w && h) {
      const long long most = std::numeric_limits<int32_t>::max();
      // Only what does not fit an int32_t is refused here. Zero passes, since parseScalerArguments
      // has to recognise a dst_size of (0, 0) given with factors.
      if (*w < 0 || *h < 0 || *w > most || *h > most)
        throw py::value_error(what + " (" + std::to_string(*w) + ", " + std::to_string(*h) +
                              ") is outside 1 to 32767 pixels in each direction");
      return {static_cast<int32_t>(*w), static_cast<int32_t>(*h)};
    }
  }
  throw py::type_error(what + " must be a (width, height) pair of integers (int, numpy.int64 "
                       "or any with __index__), not " + std::string(py::repr(value)) +
                       (what == "dst_size" ? "; for a factor give scale= or fx= and fy=" : ""));
}

double factorOf(const py::handle& value, const char* name) {
  if (py::isinstance<py::bool_>(value) || !PyNumber_Check(value.ptr()) ||
      py::isinstance<py::str>(value))
    throw py::type_error(std::string(name) + " must be a number, such as 0.5 or 2, not " +
                         typeName(value));
  const double f = py::reinterpret_borrow<py::object>(value).cast<double>();
  // Written as !(f > 0.0) so that NaN, for which f > 0.0 is false, is refused along with zero and
  // negatives; infinity needs the second test.
  if (!(f > 0.0) || !std::isfinite(f))
    throw py::value_error(std::string(name) + " must be a positive factor such as 0.5 or 2, not " +
                          std::string(py::repr(value)));
  return f;
}

// side x factor, rounded to the nearest pixel (halves up), at least 1; the
// library refuses what is past its limit, naming the size.
int32_t scaledSide(int32_t side, double factor) {
  // For example 5 x 0.5 gives floor(3.0) = 3, while 1 x 0.1 gives floor(0.6) = 0, which is then
  // raised to 1.
  const double scaled = std::floor(side * factor + 0.5);
  if (scaled < 1) return 1;
  // The cap comes before the conversion because casting a double beyond the range of int32_t is
  // undefined.
  return scaled > 1e9 ? int32_t(1e9) : int32_t(scaled);
}

// None does not mean "not given" here: unlike scale, fx and fy, a str option passed as None
// raises.
std::string stringOf(const py::handle& value, const char* name, const char* example) {
  if (!py::isinstance<py::str>(value))
    throw py::type_error(std::string(name) + " must be a str such as " + example + ", not " +
                         typeName(value) + " " + std::string(py::repr(value)));
  return value.cast<std::string>();
}

long long integerOption(const py::handle& value, const char* name) {
  const auto v = integerOf(value);
  if (!v)
    throw py::type_error(std::string(name) + " must be an integer, not " + typeName(value) + " " +
                         std::string(py::repr(value)));
  return *v;
}

}  // namespace

py::tuple scalerKeywords() {
  py::tuple names(std::size(kKeywords));
  for (size_t i = 0; i < std::size(kKeywords); ++i) names[i] = py::str(kKeywords[i]);
  return names;
}

ScalerArguments parseScalerArguments(const py::args& args, const py::kwargs& kwargs) {
  if (args.size() < 1 || args.size() > 2)
    throw py::type_error("Scaler(src_size, dst_size=None, **options) takes 1 or 2 positional "
                         "arguments but " + std::to_string(args.size()) + " were given; give "
                         "the options by keyword: " + acceptedList());
  ScalerArguments result;
  result.source = toSize(args[0], "src_size");
  // Kept as a Python object until the loop is done, since whether (0, 0) is acceptable depends on
  // factors that may still follow.
  py::object dst = args.size() == 2 ? py::object(args[1]) : py::object(py::none());
  std::optional<double> scale, fx, fy;
  ScalerSettings& s = result.settings;
  for (const auto& [key, value] : kwargs) {
    const std::string name = py::str(key);
    if (name == "dst_size") {
      if (args.size() == 2)
        throw py::type_error("Scaler got dst_size twice, by position and by keyword");
      dst = py::reinterpret_borrow<py::object>(value);
    } else if (name == "scale") {
      if (!value.is_none()) scale = factorOf(value, "scale");
    } else if (name == "fx") {
      if (!value.is_none()) fx = factorOf(value, "fx");
    } else if (name == "fy") {
      if (!value.is_none()) fy = factorOf(value, "fy");
    } else if (name == "filter") {
      s.filter = stringOf(value, "filter", "'cubic'");
    } else if (name == "geometry") {
      s.geometry = stringOf(value, "geometry", "'centred'");
    } else if (name == "letterbox") {
      // Stored unchecked; setLetterbox judges its type and value when the C options are built.
      s.letterbox = py::reinterpret_borrow<py::object>(value);
    } else if (name == "fill") {
      s.fill = integerOption(value, "fill");
    } else if (name == "threads") {
      const long long t = integerOption(value, "threads");
      // Clamped before narrowing, so that 2**32 becomes 1000 instead of wrapping to 0 in an int.
      s.threads = t < -1 ? -1 : t > 1000 ? 1000 : int(t);  // the library names the range
    } else if (name == "fourth_byte") {
      s.fourthByte = stringOf(value, "fourth_byte", "'channel'");
    } else if (name == "alpha") {
      s.alpha = stringOf(value, "alpha", "'straight'");
    } else if (name == "order") {
      s.order = stringOf(value, "order", "'bgra' or 'rgb'");
    } else if (name == "chroma_siting") {
      s.chromaSiting = stringOf(value, "chroma_siting", "'left'");
    } else if (name == "matrix") {
      s.matrix = stringOf(value, "matrix", "'bt709'");
    } else {
      throw py::type_error("Scaler got an unexpected keyword argument '" + name + "'" +
                           hintFor(name) + "; the accepted keywords are " + acceptedList());
    }
  }
  const bool factor = scale || fx || fy;
  // OpenCV's form: a size of (0, 0) with fx and fy.
  const bool zeroSize = !dst.is_none() && factor && toSize(dst, "dst_size").width == 0 &&
                        toSize(dst, "dst_size").height == 0;
  if (!dst.is_none() && !zeroSize) {
    if (factor)
      throw py::type_error("give dst_size or a factor (scale=, or fx= and fy=), not both");
    result.destination = toSize(dst, "dst_size");
    return result;
  }
  if (!factor)
    throw py::type_error("Scaler needs dst_size=(width, height), or a factor: scale=, or fx= "
                         "and fy=");
  if (scale && (fx || fy)) throw py::type_error("give scale= or fx= and fy=, not both");
  // By now some factor is set and scale is not mixed with the others, so when this holds exactly
  // one of fx and fy is absent.
  if (!scale && !(fx && fy))
    throw py::type_error(std::string("give fx= and fy= together (") + (fx ? "fy" : "fx") +
                         " is missing), or scale= for both");
  const double x = scale ? *scale : *fx, y = scale ? *scale : *fy;
  // Each side is rounded by itself: 1001 x 501 at scale 0.5 becomes 501 x 251.
  result.destination = {scaledSide(result.source.width, x), scaledSide(result.source.height, y)};
  return result;
}

}  // namespace zelmar_python
