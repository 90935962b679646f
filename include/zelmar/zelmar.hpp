/* SPDX-License-Identifier: MIT */
// zelmar.hpp - a small C++17 wrapper over the reentrant C API of zelmar.h.
//
//   zelmar::Scaler scaler({1280, 720}, {640, 360});          // throws zelmar::Error
//   scaler.scale(src, srcStride, dst, dstStride);            // throws on a refused frame
//   if (auto e = scaler.tryScale(src, srcStride, dst, dstStride)) { ... }   // no throw
//
//   zelmar::Scaler yuv({1280, 720}, {640, 360}, zelmar::Options().format(zelmar::Format::I420));
//   yuv.scalePlanes({y, u, v}, {640, 320, 320}, {dy, du, dv}, {1280, 640, 640});
//
// zelmar.h is the manual, read from the top: what every size, stride,
// option and error means is said there, in the order of its sections, and
// holds here unchanged. Scaler and Error wrap its easy path (zelmarCreate,
// zelmarScale, zelmarScalePlanes, the row input, zelmarDestroy, the error
// codes, zelmarDescribeError); Options and the enums its options, the
// format, chroma siting and colour matrix among them (defaults as
// zelmarInitOptions); scalePlanes takes a pointer and a stride for each
// plane of the format, in the order of its Formats table, and reads only
// as many as the format has; placePicture
// its planning call zelmarPlacePicture (Options::c() passes the same options
// to zelmarMemoryNeeded). Its original functions, at the end, have no wrapper.
//
// A Scaler is move-only and frees its C scaler when destroyed. The thread
// rules of the C API apply: one frame at a time per Scaler; different
// Scalers may run on different threads.
#ifndef ZELMAR_ZELMAR_HPP
#define ZELMAR_ZELMAR_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "zelmar/zelmar.h"

namespace zelmar {

enum class Filter : int32_t {
  Nearest = ZELMAR_FILTER_NEAREST,
  Bilinear = ZELMAR_FILTER_BILINEAR,
  FixedCubic = ZELMAR_FILTER_FIXED_CUBIC,
  Linear = ZELMAR_FILTER_LINEAR,
  Cubic = ZELMAR_FILTER_CUBIC,
};

enum class Arithmetic : int32_t {
  Packed = ZELMAR_ARITHMETIC_PACKED,
  Scalar = ZELMAR_ARITHMETIC_SCALAR,
  ScalarInteger = ZELMAR_ARITHMETIC_SCALAR_INTEGER,
};

enum class Geometry : int32_t {
  Centred = ZELMAR_GEOMETRY_CENTRED,
  Engine = ZELMAR_GEOMETRY_ENGINE,
};

enum class FourthByte : int32_t {
  Channel = ZELMAR_FOURTH_BYTE_CHANNEL,
  Engine = ZELMAR_FOURTH_BYTE_ENGINE,
  Opaque = ZELMAR_FOURTH_BYTE_OPAQUE,
};

enum class Alpha : int32_t {
  Channel = ZELMAR_ALPHA_CHANNEL,
  Straight = ZELMAR_ALPHA_STRAIGHT,
  Premultiplied = ZELMAR_ALPHA_PREMULTIPLIED,
};

// The layouts of zelmar.h's Formats table.
enum class Format : int32_t {
  Bgrx = ZELMAR_FORMAT_BGRX,
  Bgra = ZELMAR_FORMAT_BGRA,
  Rgbx = ZELMAR_FORMAT_RGBX,
  Rgba = ZELMAR_FORMAT_RGBA,
  Rgb24 = ZELMAR_FORMAT_RGB24,
  Bgr24 = ZELMAR_FORMAT_BGR24,
  Gray8 = ZELMAR_FORMAT_GRAY8,
  I420 = ZELMAR_FORMAT_I420,
  Yv12 = ZELMAR_FORMAT_YV12,
  I422 = ZELMAR_FORMAT_I422,
  I444 = ZELMAR_FORMAT_I444,
  Nv12 = ZELMAR_FORMAT_NV12,
  Nv21 = ZELMAR_FORMAT_NV21,
  Yuy2 = ZELMAR_FORMAT_YUY2,
  Uyvy = ZELMAR_FORMAT_UYVY,
};

enum class ChromaSiting : int32_t {
  Left = ZELMAR_CHROMA_LEFT,
  Centre = ZELMAR_CHROMA_CENTRE,
  TopLeft = ZELMAR_CHROMA_TOP_LEFT,
};

enum class ColourMatrix : int32_t {
  Bt709 = ZELMAR_MATRIX_BT709,
  Bt601 = ZELMAR_MATRIX_BT601,
  Bt2020 = ZELMAR_MATRIX_BT2020,
  Bt709Full = ZELMAR_MATRIX_BT709_FULL,
  Bt601Full = ZELMAR_MATRIX_BT601_FULL,
  Bt2020Full = ZELMAR_MATRIX_BT2020_FULL,
};

// The most planes a format has.
constexpr std::size_t kMaxPlanes = 3;
// A frame's planes as scalePlanes takes them: row 0 of each, and each
// plane's stride in bytes; entries past the format's planes are not read.
using SourcePlanes = std::array<const uint8_t*, kMaxPlanes>;
using DestinationPlanes = std::array<uint8_t*, kMaxPlanes>;
using PlaneStrides = std::array<std::ptrdiff_t, kMaxPlanes>;

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// The options of zelmar.h with chainable setters; defaults as zelmarInitOptions.
class Options {
 public:
  Options() { zelmarInitOptions(&options_); }
  Options& filter(Filter f) { options_.filter = static_cast<int32_t>(f); return *this; }
  Options& geometry(Geometry g) { options_.geometry = static_cast<int32_t>(g); return *this; }
  Options& fourthByte(FourthByte b) { options_.fourthByte = static_cast<int32_t>(b); return *this; }
  Options& alpha(Alpha a) { options_.alpha = static_cast<int32_t>(a); return *this; }
  Options& arithmetic(Arithmetic a) { options_.arithmetic = static_cast<int32_t>(a); return *this; }
  Options& format(Format f) { options_.format = static_cast<int32_t>(f); return *this; }
  Options& chromaSiting(ChromaSiting c) { options_.chromaSiting = static_cast<int32_t>(c); return *this; }
  // The matrix that turns the fill colour into Y'CbCr.
  Options& colourMatrix(ColourMatrix m) { options_.colourMatrix = static_cast<int32_t>(m); return *this; }
  Options& threads(int32_t count) { options_.threads = count; return *this; }
  Options& memoryLimit(uint64_t bytes) { options_.memoryLimit = bytes; return *this; }
  // Centres the picture and fills the bands around it with a colour given
  // as 0xRRGGBB.
  Options& letterbox(uint32_t fillColour = 0x000000u) {
    options_.letterbox = 1;
    options_.fillColour = fillColour;
    return *this;
  }
  // The picture in pixels; 0 is the whole destination in that direction.
  Options& picture(int32_t width, int32_t height) {
    options_.pictureWidth = width;
    options_.pictureHeight = height;
    return *this;
  }
  Options& pictureWidth(int32_t width) { options_.pictureWidth = width; return *this; }
  Options& pictureHeight(int32_t height) { options_.pictureHeight = height; return *this; }
  // The largest picture of this width / height ratio (16.0 / 9 ...) in the
  // destination, centred, with bands around it.
  Options& pictureAspect(double ratio) { options_.pictureAspect = ratio; return *this; }
  // The first release's letterbox aspect: picture height / width relative
  // to 4:3, with letterbox().
  Options& engineAspect(double aspect) { options_.aspect = aspect; return *this; }
  const ZelmarOptions& c() const { return options_; }

 private:
  ZelmarOptions options_;
};

class Error : public std::runtime_error {
 public:
  explicit Error(ZelmarError code) : std::runtime_error(zelmarDescribeError(code)), code_(code) {}
  ZelmarError code() const noexcept { return code_; }

 private:
  ZelmarError code_;
};

// Where a scaler of these sizes and options puts the picture (see
// zelmarPlacePicture); code is what creating it would return.
struct Placement {
  ZelmarError code = ZELMAR_OK;
  ZelmarPicture picture{};
};
inline Placement placePicture(Size destination, Size source, const Options& options = Options()) {
  Placement p;
  p.code = zelmarPlacePicture(destination.width, destination.height, source.width, source.height,
                              &options.c(), &p.picture);
  return p;
}

// One picture scaled without keeping a scaler (zelmarScaleOnce); throws
// zelmar::Error when it is refused.
inline void scaleOnce(const void* source, Size sourceSize, std::ptrdiff_t sourceStride,
                      void* destination, Size destinationSize, std::ptrdiff_t destinationStride,
                      const Options& options = Options()) {
  const ZelmarError e = zelmarScaleOnce(source, sourceSize.width, sourceSize.height, sourceStride,
                                        destination, destinationSize.width,
                                        destinationSize.height, destinationStride, &options.c());
  if (e != ZELMAR_OK) throw Error(e);
}

class Scaler {
 public:
  Scaler(Size destination, Size source, const Options& options = Options()) {
    const ZelmarError e = zelmarCreate(destination.width, destination.height, source.width,
                                       source.height, &options.c(), &scaler_);
    if (e != ZELMAR_OK) throw Error(e);
  }
  ~Scaler() { zelmarDestroy(scaler_); }
  Scaler(Scaler&& other) noexcept : scaler_(std::exchange(other.scaler_, nullptr)) {}
  Scaler& operator=(Scaler&& other) noexcept {
    if (this != &other) {
      zelmarDestroy(scaler_);
      scaler_ = std::exchange(other.scaler_, nullptr);
    }
    return *this;
  }
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  // Strides in bytes; negative for rows upward in memory.
  void scale(const void* source, std::ptrdiff_t sourceStride, void* destination,
             std::ptrdiff_t destinationStride) {
    const ZelmarError e = tryScale(source, sourceStride, destination, destinationStride);
    if (e != ZELMAR_OK) throw Error(e);
  }
  ZelmarError tryScale(const void* source, std::ptrdiff_t sourceStride, void* destination,
                       std::ptrdiff_t destinationStride) noexcept {
    return zelmarScale(scaler_, source, sourceStride, destination, destinationStride);
  }

  // A frame of any format, plane by plane (zelmarScalePlanes); strides in
  // bytes, each plane's own, negative for rows upward in memory.
  void scalePlanes(const SourcePlanes& source, const PlaneStrides& sourceStride,
                   const DestinationPlanes& destination, const PlaneStrides& destinationStride) {
    const ZelmarError e = tryScalePlanes(source, sourceStride, destination, destinationStride);
    if (e != ZELMAR_OK) throw Error(e);
  }
  ZelmarError tryScalePlanes(const SourcePlanes& source, const PlaneStrides& sourceStride,
                             const DestinationPlanes& destination,
                             const PlaneStrides& destinationStride) noexcept {
    return zelmarScalePlanes(scaler_, source.data(), sourceStride.data(), destination.data(),
                             destinationStride.data());
  }

  // A frame whose source rows arrive in order: beginRows, then pushRows
  // until every source row is in. pushRows returns the picture rows
  // finished so far.
  void beginRows(void* destination, std::ptrdiff_t destinationStride) {
    const ZelmarError e = zelmarBeginRows(scaler_, destination, destinationStride);
    if (e != ZELMAR_OK) throw Error(e);
  }
  int32_t pushRows(const void* rows, std::ptrdiff_t stride, int32_t count) {
    int32_t made = 0;
    const ZelmarError e = zelmarPushRows(scaler_, rows, stride, count, &made);
    if (e != ZELMAR_OK) throw Error(e);
    return made;
  }

  ZelmarScaler* handle() const noexcept { return scaler_; }
  explicit operator bool() const noexcept { return scaler_ != nullptr; }

 private:
  ZelmarScaler* scaler_ = nullptr;
};

}  // namespace zelmar

#endif  // ZELMAR_ZELMAR_HPP
