// SPDX-License-Identifier: MIT
#include "scaler.h"

#include <cstdio>
#include <new>
#include <string>

#include "scaler_registry.h"

namespace py = pybind11;

namespace zelmar_python {
namespace {

std::string sizeText(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Copies a three-channel frame into tight four-channel pixels with an opaque
// fourth byte.
void expand(const FrameView& from, uint8_t* to) {
  for (int32_t y = 0; y < from.height; ++y) {
    const uint8_t* row = from.data + y * from.rowStride;
    for (int32_t x = 0; x < from.width; ++x, to += 4) {
      const uint8_t* pixel = row + x * from.pixelStride;
      to[0] = pixel[0];
      to[1] = pixel[from.channelStride];
      to[2] = pixel[2 * from.channelStride];
      to[3] = 0xFF;
    }
  }
}

// Copies the colour bytes of tight four-channel pixels into a three-channel frame.
void compact(const uint8_t* from, const FrameView& to) {
  for (int32_t y = 0; y < to.height; ++y) {
    uint8_t* row = to.data + y * to.rowStride;
    for (int32_t x = 0; x < to.width; ++x, from += 4) {
      uint8_t* pixel = row + x * to.pixelStride;
      pixel[0] = from[0];
      pixel[to.channelStride] = from[1];
      pixel[2 * to.channelStride] = from[2];
    }
  }
}

}  // namespace

Scaler::Scaler(Size source, Size destination, ScalerSettings settings)
    : source_(source), destination_(destination), settings_(std::move(settings)) {
  const ZelmarOptions options = toZelmarOptions(settings_);
  const ZelmarError e = zelmarCreate(destination.width, destination.height, source.width,
                                     source.height, &options, &scaler_);
  if (e != ZELMAR_OK)
    throw py::value_error(std::string(zelmarDescribeError(e)) + " (source " + sizeText(source) +
                          ", destination " + sizeText(destination) + ", filter '" +
                          settings_.filter + "', threads " + std::to_string(settings_.threads) +
                          ")");
  registerScaler(this);
}

Scaler::~Scaler() {
  unregisterScaler(this);
  zelmarDestroy(scaler_);
}

void Scaler::afterForkInChild() {
  if (frameLock_.try_lock()) {
    frameLock_.unlock();
    return;
  }
  // A thread of the parent was making a frame here; it does not exist in
  // the child, so its lock would stay held for ever and the frame is not the
  // child's to finish. The lock is made anew over the old one, and so are
  // the three-channel copies, which that thread may have left half resized:
  // their memory is abandoned rather than freed from a state that may be
  // torn. The C scaler needs nothing: in a child it makes every frame on the
  // calling thread, whatever its parent's threads were doing.
  new (&frameLock_) std::mutex;
  new (&sourceCopy_) std::vector<uint8_t>;
  new (&destinationCopy_) std::vector<uint8_t>;
}

ZelmarError Scaler::scaleThreeChannels(const FrameView& source, const FrameView& destination) {
  // The library would not see these two frames; refuse what it would refuse.
  if (overlaps(source, destination)) return ZELMAR_ERROR_OVERLAP;
  sourceCopy_.resize(size_t(source_.width) * source_.height * 4);
  destinationCopy_.resize(size_t(destination_.width) * destination_.height * 4);
  expand(source, sourceCopy_.data());
  const ZelmarError e = zelmarScale(scaler_, sourceCopy_.data(), source_.width * 4,
                                    destinationCopy_.data(), destination_.width * 4);
  if (e == ZELMAR_OK) compact(destinationCopy_.data(), destination);
  return e;
}

ZelmarError Scaler::scaleChecked(const FrameView& source, const FrameView& destination) {
  std::lock_guard<std::mutex> lock(frameLock_);
  if (source.channels == 3) return scaleThreeChannels(source, destination);
  return zelmarScale(scaler_, source.data, source.rowStride, destination.data,
                     destination.rowStride);
}

py::array Scaler::call(const py::object& frame, const py::object& out) {
  const FrameView source = viewFrame(frame, "frame", source_.width, source_.height, false);
  py::object target = out;
  if (out.is_none())
    target = py::array_t<uint8_t>({py::ssize_t(destination_.height),
                                   py::ssize_t(destination_.width), py::ssize_t(source.channels)});
  const FrameView destination =
      viewFrame(target, "out", destination_.width, destination_.height, true);
  if (destination.channels != source.channels)
    throw py::value_error("out has " + std::to_string(destination.channels) +
                          " channels and frame has " + std::to_string(source.channels) +
                          "; they must match");
  ZelmarError e;
  {
    py::gil_scoped_release release;
    e = scaleChecked(source, destination);
  }
  if (e != ZELMAR_OK) throw py::value_error(zelmarDescribeError(e));
  return py::reinterpret_borrow<py::array>(target);
}

void Scaler::scaleRepeatedly(const py::object& frame, const py::object& out, int count) {
  const FrameView source = viewFrame(frame, "frame", source_.width, source_.height, false);
  const FrameView destination =
      viewFrame(out, "out", destination_.width, destination_.height, true);
  if (destination.channels != source.channels)
    throw py::value_error("out and frame must have the same number of channels");
  ZelmarError e = ZELMAR_OK;
  {
    py::gil_scoped_release release;
    for (int i = 0; i < count && e == ZELMAR_OK; ++i) e = scaleChecked(source, destination);
  }
  if (e != ZELMAR_OK) throw py::value_error(zelmarDescribeError(e));
}

std::string Scaler::repr() const {
  auto pair = [](Size s) {
    return "(" + std::to_string(s.width) + ", " + std::to_string(s.height) + ")";
  };
  char fill[16];
  std::snprintf(fill, sizeof fill, "0x%06llX", settings_.fill);
  return "zelmar.Scaler(" + pair(source_) + ", " + pair(destination_) + ", filter='" +
         settings_.filter + "', geometry='" + settings_.geometry + "', letterbox=" +
         std::string(py::repr(settings_.letterbox)) + ", fill=" + fill +
         ", threads=" + std::to_string(settings_.threads) + ", fourth_byte='" +
         settings_.fourthByte + "', alpha='" + settings_.alpha + "', order='" + settings_.order +
         "')";
}

}  // namespace zelmar_python
