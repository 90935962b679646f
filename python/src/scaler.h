// SPDX-License-Identifier: MIT
// zelmar.Scaler: one C scaler for one source size, destination size and set
// of options, called on numpy frames.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <mutex>
#include <string>
#include <vector>

#include "frame_view.h"
#include "scaler_options.h"
#include "zelmar/zelmar.h"

namespace zelmar_python {

struct Size {
  int32_t width;
  int32_t height;
};

class Scaler {
 public:
  Scaler(Size source, Size destination, ScalerSettings settings);
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  // Scales frame into out (a new array when out is None) and returns it.
  pybind11::array call(const pybind11::object& frame, const pybind11::object& out);

  // Scales the same checked frames `count` times in C with the GIL released:
  // the benchmark's measure of the library's own time.
  void scaleRepeatedly(const pybind11::object& frame, const pybind11::object& out, int count);

  Size source() const { return source_; }
  Size destination() const { return destination_; }
  const ScalerSettings& settings() const { return settings_; }
  std::string repr() const;

  // Called in a child of fork() while it has a single thread: a frame lock
  // held at the fork is let go.
  void afterForkInChild();

 private:
  ZelmarError scaleChecked(const FrameView& source, const FrameView& destination);
  ZelmarError scaleThreeChannels(const FrameView& source, const FrameView& destination);

  Size source_;
  Size destination_;
  ScalerSettings settings_;
  ZelmarScaler* scaler_ = nullptr;
  // One frame at a time per C scaler: calls from several Python threads,
  // which run with the GIL released, take turns here. A child of fork()
  // makes a new one where its parent's was held (see afterForkInChild).
  std::mutex frameLock_;
  // Four-channel copies of three-channel frames, made on first use.
  std::vector<uint8_t> sourceCopy_;
  std::vector<uint8_t> destinationCopy_;
};

}  // namespace zelmar_python
