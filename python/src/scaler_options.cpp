// SPDX-License-Identifier: MIT
#include "scaler_options.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace py = pybind11;

namespace zelmar_python {
namespace {

// Translates the settings a Python caller gave into the C library's option struct, raising a
// Python error for a value it does not accept. Each named option goes through lookUp with its own
// table of names, while setLetterbox handles the one setting that is still a Python object.
// toZelmarOptions builds the set for 32-bit frames; optionsForKind starts from that result and
// replaces the fill, fourth byte, alpha and format for the other kinds. No state is kept between
// calls, so the same settings can be converted once for each kind of frame.
template <typename Value>
using Names = std::initializer_list<std::pair<const char*, Value>>;

template <typename Value>
Value lookUp(const char* argument, const std::string& given, Names<Value> names) {
  std::string accepted;
  for (const auto& [name, value] : names) {
    // The match is exact, so 'Cubic' is refused. The text gathered so far is dropped on a match
    // and covers the whole table when nothing matches.
    if (given == name) return value;
    accepted += accepted.empty() ? "" : ", ";
    accepted += std::string("'") + name + "'";
  }
  throw py::value_error(std::string("unknown ") + argument + " '" + given + "'; expected one of " +
                        accepted);
}

// Swaps the first and third bytes of 0xRRGGBB. The library writes the fill
// colour as a pixel value (blue in byte 0); for an RGBA array the caller's
// red must land in byte 0 instead.
uint32_t swapRedAndBlue(uint32_t rgb) {
  // For example 0xFF8000 becomes 0x0080FF; green stays in the middle byte.
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

void setLetterbox(const py::object& letterbox, ZelmarOptions& options) {
  // None leaves the letterbox fields as zelmarInitOptions set them.
  if (letterbox.is_none()) return;
  options.letterbox = 1;
  // Tested before int because a Python bool is an int: True would otherwise be taken as the aspect
  // 1.0.
  if (py::isinstance<py::bool_>(letterbox))
    throw py::type_error("letterbox must be None, an aspect such as 16/9 or a (width, height) picture");
  // A lone int is an aspect as well: 2 means a picture twice as wide as it is high.
  if (py::isinstance<py::float_>(letterbox) || py::isinstance<py::int_>(letterbox)) {
    const double aspect = letterbox.cast<double>();
    // The negated comparison also catches NaN, which a plain aspect <= 0.0 would let through.
    if (!(aspect > 0.0) || !std::isfinite(aspect))
      throw py::value_error("letterbox aspect must be a positive width / height ratio such as 16/9");
    options.pictureAspect = aspect;
    return;
  }
  if (py::isinstance<py::tuple>(letterbox) || py::isinstance<py::list>(letterbox)) {
    const py::sequence picture = letterbox;
    // The items must be Python ints; a pair of floats falls through to the TypeError at the end.
    if (picture.size() == 2 && py::isinstance<py::int_>(picture[0]) &&
        py::isinstance<py::int_>(picture[1])) {
      options.pictureWidth = picture[0].cast<int32_t>();
      options.pictureHeight = picture[1].cast<int32_t>();
      if (options.pictureWidth <= 0 || options.pictureHeight <= 0)
        throw py::value_error("letterbox picture must be a (width, height) of positive pixels");
      return;
    }
  }
  throw py::type_error("letterbox must be None, an aspect such as 16/9 or a (width, height) picture");
}

}  // namespace

// The three-byte names share the two orders of the four-byte ones; optionsForKind takes the pixel
// size from the frame kind, not from this name.
ByteOrder byteOrderOf(const std::string& order) {
  return lookUp<ByteOrder>("order", order, {{"bgra", ByteOrder::Bgra}, {"rgba", ByteOrder::Rgba},
                                             {"bgr", ByteOrder::Bgra}, {"rgb", ByteOrder::Rgba}});
}

ZelmarOptions toZelmarOptions(const ScalerSettings& settings) {
  ZelmarOptions options;
  // Defaults come first: a field not assigned below, such as format, keeps what the library puts
  // there.
  zelmarInitOptions(&options);
  options.filter = lookUp<int32_t>("filter", settings.filter,
                                   {{"nearest", ZELMAR_FILTER_NEAREST},
                                    {"bilinear", ZELMAR_FILTER_BILINEAR},
                                    {"fixed-cubic", ZELMAR_FILTER_FIXED_CUBIC},
                                    {"linear", ZELMAR_FILTER_LINEAR},
                                    {"cubic", ZELMAR_FILTER_CUBIC}});
  options.geometry = lookUp<int32_t>("geometry", settings.geometry,
                                     {{"centred", ZELMAR_GEOMETRY_CENTRED},
                                      {"engine", ZELMAR_GEOMETRY_ENGINE}});
  options.fourthByte = lookUp<int32_t>("fourth_byte", settings.fourthByte,
                                       {{"channel", ZELMAR_FOURTH_BYTE_CHANNEL},
                                        {"opaque", ZELMAR_FOURTH_BYTE_OPAQUE},
                                        {"engine", ZELMAR_FOURTH_BYTE_ENGINE}});
  options.alpha = lookUp<int32_t>("alpha", settings.alpha,
                                  {{"channel", ZELMAR_ALPHA_CHANNEL},
                                   {"straight", ZELMAR_ALPHA_STRAIGHT},
                                   {"premultiplied", ZELMAR_ALPHA_PREMULTIPLIED}});
  const ByteOrder order = byteOrderOf(settings.order);
  // Checked while still a long long; casting first would turn -1 into 0xFFFFFFFF and 2**32 into 0.
  if (settings.fill < 0 || settings.fill > 0xFFFFFF)
    throw py::value_error("fill must be a colour 0xRRGGBB from 0x000000 to 0xFFFFFF");
  const auto fill = static_cast<uint32_t>(settings.fill);
  options.fillColour = order == ByteOrder::Rgba ? swapRedAndBlue(fill) : fill;
  options.threads = settings.threads;
  setLetterbox(settings.letterbox, options);
  options.chromaSiting = lookUp<int32_t>("chroma_siting", settings.chromaSiting,
                                         {{"left", ZELMAR_CHROMA_LEFT},
                                          {"centre", ZELMAR_CHROMA_CENTRE},
                                          {"top-left", ZELMAR_CHROMA_TOP_LEFT}});
  options.colourMatrix = lookUp<int32_t>("matrix", settings.matrix,
                                         {{"bt709", ZELMAR_MATRIX_BT709},
                                          {"bt601", ZELMAR_MATRIX_BT601},
                                          {"bt2020", ZELMAR_MATRIX_BT2020},
                                          {"bt709-full", ZELMAR_MATRIX_BT709_FULL},
                                          {"bt601-full", ZELMAR_MATRIX_BT601_FULL},
                                          {"bt2020-full", ZELMAR_MATRIX_BT2020_FULL}});
  return options;
}

ZelmarOptions optionsForKind(const ScalerSettings& settings, FrameKind kind) {
  // Built in full even for kinds that override part of it, so a misspelt alpha or fourth_byte
  // raises for grey frames too.
  ZelmarOptions options = toZelmarOptions(settings);
  // This kind serves both orders of 32-bit pixels: format keeps its default, and an RGBA order
  // shows only in the swapped fill.
  if (kind == FrameKind::Bgra) return options;
  // The formats below take the fill as 0xRRGGBB and write it in their own
  // bytes, so the swap for RGBA frames is undone.
  const ByteOrder order = byteOrderOf(settings.order);
  // The range was checked in toZelmarOptions, so this cast loses nothing.
  options.fillColour = static_cast<uint32_t>(settings.fill);
  options.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
  options.alpha = ZELMAR_ALPHA_CHANNEL;
  switch (kind) {
    case FrameKind::Rgb:
      // Both 'rgb' and 'rgba' choose RGB24 here; the other kinds take their format without regard
      // to order.
      options.format = order == ByteOrder::Rgba ? ZELMAR_FORMAT_RGB24 : ZELMAR_FORMAT_BGR24;
      break;
    case FrameKind::Grey: options.format = ZELMAR_FORMAT_GRAY8; break;
    case FrameKind::I420: options.format = ZELMAR_FORMAT_I420; break;
    case FrameKind::I422: options.format = ZELMAR_FORMAT_I422; break;
    case FrameKind::I444: options.format = ZELMAR_FORMAT_I444; break;
    case FrameKind::Nv12: options.format = ZELMAR_FORMAT_NV12; break;
    case FrameKind::Bgra: break;
  }
  return options;
}

}  // namespace zelmar_python
