// SPDX-License-Identifier: MIT
// The scaling options both commands share (--filter, --geometry,
// --letterbox, --fill, --threads) and the scaler made from them.
#pragma once

#include <string>
#include <vector>

#include <zelmar/zelmar.hpp>

#include "options/args.h"

namespace zelmar::cli {

struct ScaleSettings {
  int32_t filter = ZELMAR_FILTER_CUBIC;
  zelmar::Geometry geometry = zelmar::Geometry::Centred;
  // The channel rule for stream's alpha orders and resize's alpha, else the
  // command's old rule; see makeScaler.
  zelmar::FourthByte fourthByte = zelmar::FourthByte::Engine;
  // Straight for resize's pictures with alpha, else the channel rule.
  zelmar::Alpha alpha = zelmar::Alpha::Channel;
  bool letterbox = false;
  std::string aspectText;   // as given, for messages
  double aspect = 0;        // picture width / height
  uint32_t fillColour = 0;  // 0xRRGGBB
  // The frames' ZELMAR_FORMAT_ layout (stream's --pix-fmt; resize's grey
  // and RGB pictures), and stream's chroma options. The formats other than
  // the 32-bit ones take the centred geometry and the default fourthByte
  // and alpha.
  int32_t format = ZELMAR_FORMAT_BGRX;
  int32_t chromaSiting = ZELMAR_CHROMA_LEFT;
  int32_t colourMatrix = ZELMAR_MATRIX_BT709;
  int32_t threads = 1;      // --threads, or every CPU allowed, up to the library's maximum
  bool threadsGiven = false;  // --threads was given: use exactly that many
};

// The help lines of --filter, --geometry, --letterbox and --fill, as every
// command that takes them shows them: a string literal, so that a command's
// help text stays one literal.
#define ZELMAR_SCALE_OPTIONS_HELP \
  "  --filter NAME        nearest, bilinear, fixed-cubic, linear or cubic\n" \
  "                       (default cubic)\n" \
  "  --geometry NAME      centred (default): output pixel centres line up\n" \
  "                       with the input's, so the same size gives the\n" \
  "                       picture back; engine: as the library's original\n" \
  "                       functions, shifted by up to half a pixel\n" \
  "  --letterbox ASPECT   keep the picture at ASPECT (W:H such as 16:9, or a\n" \
  "                       ratio such as 1.85), centred, with bands around it\n" \
  "  --fill RRGGBB        colour of the bands, in hex (default 000000)\n"

// The option specs of the settings, to add to a command's own.
std::vector<OptionSpec> scaleOptionSpecs();
ScaleSettings scaleSettingsFrom(const ParsedArgs& args);  // throws UsageError

// Threads the command uses when --threads is not given: every CPU the
// process may run on (its affinity mask, as taskset and container CPU sets
// narrow it), up to ZELMAR_MAX_THREADS (the library's bands cannot use more).
int32_t defaultThreads();

// How the two sizes of a scaler are named in messages.
struct ScalerNames {
  std::string destination;  // "--size 640x480", or "--size 640x gives 640x427"
  std::string source;       // "photo.png (2x2)" or "--from 2x2"
};

// The threads a scaler of these sizes gets out of at most available: all
// of them with --threads, else no more than the frame has work for (a band
// of at least kPixelsPerThread pixels each), so that small frames are not
// split into bands that cost more to hand out than to make.
constexpr int64_t kPixelsPerThread = 65536;
int32_t threadsFor(Size destination, Size source, const ScaleSettings& settings, int32_t available);

// Makes the scaler with threads worker threads, or throws Refusal with the
// limit of the library that the sizes break, or Failure. The settings'
// format must be BGRX.
zelmar::Scaler makeScaler(Size destination, Size source, const ScaleSettings& settings,
                          const ScalerNames& names, int32_t threads);

// A scaler of the settings' format, whatever it is, frames given plane by
// plane: zelmar::Options has no setter for the format options, so this one
// is made through the C interface.
class PlaneScaler {
 public:
  explicit PlaneScaler(ZelmarScaler* scaler) : scaler_(scaler) {}
  ~PlaneScaler() { zelmarDestroy(scaler_); }
  PlaneScaler(PlaneScaler&& other) noexcept : scaler_(other.scaler_) { other.scaler_ = nullptr; }
  PlaneScaler(const PlaneScaler&) = delete;
  PlaneScaler& operator=(const PlaneScaler&) = delete;
  PlaneScaler& operator=(PlaneScaler&&) = delete;

  // Throws zelmar::Error when the library refuses the frame.
  void scale(const uint8_t* const source[], const ptrdiff_t sourceStride[],
             uint8_t* const destination[], const ptrdiff_t destinationStride[]) {
    const ZelmarError e =
        zelmarScalePlanes(scaler_, source, sourceStride, destination, destinationStride);
    if (e != ZELMAR_OK) throw zelmar::Error(e);
  }

 private:
  ZelmarScaler* scaler_;
};

// As makeScaler, for any format.
PlaneScaler makePlaneScaler(Size destination, Size source, const ScaleSettings& settings,
                            const ScalerNames& names, int32_t threads);

}  // namespace zelmar::cli
