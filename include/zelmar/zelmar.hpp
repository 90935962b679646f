// zelmar.hpp - a small C++17 wrapper over the reentrant C API of zelmar.h.
//
//   zelmar::Scaler scaler({1280, 720}, {640, 360});          // throws zelmar::Error
//   scaler.scale(src, srcStride, dst, dstStride);            // throws on a refused frame
//   if (auto e = scaler.tryScale(src, srcStride, dst, dstStride)) { ... }   // no throw
//
// A Scaler is move-only and frees its C scaler when destroyed. The thread
// rules of the C API apply: one frame at a time per Scaler; different
// Scalers may run on different threads.
#ifndef ZELMAR_ZELMAR_HPP
#define ZELMAR_ZELMAR_HPP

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

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// The options of zelmar.h with chainable setters; defaults as zelmarInitOptions.
class Options {
 public:
  Options() { zelmarInitOptions(&options_); }
  Options& filter(Filter f) { options_.filter = static_cast<int32_t>(f); return *this; }
  // Letterbox with a picture aspect (height / width relative to 4:3) and a
  // border colour, red in byte 0.
  Options& letterbox(double aspect, uint32_t fillColour = 0) {
    options_.letterbox = 1;
    options_.aspect = aspect;
    options_.fillColour = fillColour;
    return *this;
  }
  Options& pictureWidth(int32_t width) { options_.pictureWidth = width; return *this; }
  Options& threads(int32_t count) { options_.threads = count; return *this; }
  Options& arithmetic(Arithmetic a) { options_.arithmetic = static_cast<int32_t>(a); return *this; }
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

  ZelmarScaler* handle() const noexcept { return scaler_; }
  explicit operator bool() const noexcept { return scaler_ != nullptr; }

 private:
  ZelmarScaler* scaler_ = nullptr;
};

}  // namespace zelmar

#endif  // ZELMAR_ZELMAR_HPP
