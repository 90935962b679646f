// SPDX-License-Identifier: MIT
// zelmar.Scaler: C scalers for one source size, destination size and set of
// options, one for each kind of frame it is given, called on numpy frames.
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

class Scaler {
 public:
  Scaler(Size source, Size destination, ScalerSettings settings);
  ~Scaler();
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;

  // Scales frame into out (a new frame of its kind when out is None) and
  // returns it.
  pybind11::object call(const pybind11::object& frame, const pybind11::object& out);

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
  // The frames checked with the GIL held: kinds the options cannot scale,
  // overlaps.
  void checkPair(const FrameView& source, const FrameView& destination) const;
  // With the GIL released. `creating` says whether a refusal came from
  // making the C scaler of the frames' kind.
  ZelmarError scaleChecked(const FrameView& source, const FrameView& destination, bool& creating);
  ZelmarError scalePlanes(ZelmarScaler* scaler, const FrameView& source,
                          const FrameView& destination);
  ZelmarError scaleFourChannels(const FrameView& source, const FrameView& destination);
  ZelmarError scaleThreeChannelsAsFour(const FrameView& source, const FrameView& destination);
  std::string errorText(ZelmarError e, bool creating, const FrameView& frame) const;

  Size source_;
  Size destination_;
  ScalerSettings settings_;
  ZelmarOptions options_[kFrameKinds];
  // The 4-channel scaler is made with the Scaler, the others when a frame of
  // their kind first comes.
  ZelmarScaler* scalers_[kFrameKinds] = {};
  // One frame at a time per Scaler: calls from several Python threads,
  // which run with the GIL released, take turns here. A child of fork()
  // makes a new one where its parent's was held (see afterForkInChild).
  std::mutex frameLock_;
  // Packed copies of planes the library cannot read where they are, made on
  // first use.
  std::vector<uint8_t> sourceCopy_[3];
  std::vector<uint8_t> destinationCopy_[3];
};

}  // namespace zelmar_python
