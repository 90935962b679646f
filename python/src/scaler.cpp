// SPDX-License-Identifier: MIT
#include "scaler.h"

#include <cstdio>
#include <new>
#include <string>

#include "plane_copy.h"
#include "scaler_registry.h"

namespace py = pybind11;

namespace zelmar_python {

Scaler::Scaler(Size source, Size destination, ScalerSettings settings)
    : source_(source), destination_(destination), settings_(std::move(settings)) {
  for (int k = 0; k < kFrameKinds; ++k) options_[k] = optionsForKind(settings_, FrameKind(k));
  const int bgra = int(FrameKind::Bgra);
  const ZelmarError e = zelmarCreate(destination.width, destination.height, source.width,
                                     source.height, &options_[bgra], &scalers_[bgra]);
  if (e != ZELMAR_OK) {
    std::string text = std::string(zelmarDescribeError(e)) + " (source " + sizeText(source) +
                       ", destination " + sizeText(destination);
    ZelmarPicture picture;
    if (e != ZELMAR_ERROR_THREADS &&
        zelmarPlacePicture(destination.width, destination.height, source.width, source.height,
                           &options_[bgra], &picture) != ZELMAR_ERROR_OPTIONS &&
        picture.width > 0 &&
        (picture.width != destination.width || picture.height != destination.height))
      text += ", picture " + sizeText({picture.width, picture.height});
    else if (!settings_.letterbox.is_none())
      text += ", letterbox " + std::string(py::repr(settings_.letterbox));
    if (e == ZELMAR_ERROR_SOURCE_SIZE && picture.minSourceWidth > 0)
      text += "; this filter and geometry need a source of at least " +
              sizeText({picture.minSourceWidth, picture.minSourceHeight});
    throw py::value_error(text + ", filter '" + settings_.filter + "', geometry '" +
                          settings_.geometry + "', threads " + std::to_string(settings_.threads) +
                          ")");
  }
  registerScaler(this);
}

Scaler::~Scaler() {
  unregisterScaler(this);
  for (ZelmarScaler* scaler : scalers_) zelmarDestroy(scaler);
}

void Scaler::afterForkInChild() {
  if (frameLock_.try_lock()) {
    frameLock_.unlock();
    return;
  }
  // A thread of the parent was making a frame here; it does not exist in
  // the child, so its lock would stay held for ever and the frame is not the
  // child's to finish. The lock is made anew over the old one, and so are
  // the plane copies, which that thread may have left half resized: their
  // memory is abandoned rather than freed from a state that may be torn.
  // The C scalers need nothing: in a child each makes every frame on the
  // calling thread, whatever its parent's threads were doing, and one that
  // thread was still making had not been stored yet.
  new (&frameLock_) std::mutex;
  for (auto& copy : sourceCopy_) new (&copy) std::vector<uint8_t>;
  for (auto& copy : destinationCopy_) new (&copy) std::vector<uint8_t>;
}

void Scaler::checkPair(const FrameView& source, const FrameView& destination) const {
  if (settings_.geometry == "engine" && source.kind != FrameKind::Bgra &&
      source.kind != FrameKind::Rgb)
    throw py::value_error(std::string(kindName(source.kind)) +
                          " frames scale in the centred geometry only (source " +
                          sizeText(source_) + ", destination " + sizeText(destination_) +
                          "): make the Scaler with geometry='centred', or pass (h, w, 4) frames");
  // Planes may be copied before the library sees them, so the overlap of the
  // caller's own arrays is checked here.
  if (overlaps(source, destination))
    throw py::value_error(zelmarDescribeError(ZELMAR_ERROR_OVERLAP));
}

ZelmarError Scaler::scaleThreeChannelsAsFour(const FrameView& source,
                                             const FrameView& destination) {
  const PlaneView& from = source.planes[0];
  const PlaneView& to = destination.planes[0];
  sourceCopy_[0].resize(size_t(from.width) * from.height * 4);
  destinationCopy_[0].resize(size_t(to.width) * to.height * 4);
  expandToFourChannels(from, sourceCopy_[0].data());
  const ZelmarError e =
      zelmarScale(scalers_[int(FrameKind::Bgra)], sourceCopy_[0].data(), from.width * 4,
                  destinationCopy_[0].data(), to.width * 4);
  if (e == ZELMAR_OK) compactFromFourChannels(destinationCopy_[0].data(), to);
  return e;
}

namespace {

// The library reads 4-byte pixels as words: addresses and row strides that
// are multiples of 4.
bool wordAligned(const PlaneView& p) {
  return reinterpret_cast<uintptr_t>(p.data) % 4 == 0 && p.rowStride % 4 == 0;
}

}  // namespace

ZelmarError Scaler::scaleFourChannels(const FrameView& source, const FrameView& destination) {
  ZelmarScaler* scaler = scalers_[int(FrameKind::Bgra)];
  const PlaneView& from = source.planes[0];
  const PlaneView& to = destination.planes[0];
  if (wordAligned(from) && wordAligned(to))
    return zelmarScale(scaler, from.data, from.rowStride, to.data, to.rowStride);
  // Pixels off a word boundary (a C-contiguous view at an odd offset into a
  // buffer, say) go through aligned copies, whose bytes are the same.
  const uint8_t* rows = from.data;
  std::ptrdiff_t rowStride = from.rowStride;
  if (!wordAligned(from)) {
    sourceCopy_[0].resize(size_t(from.width) * from.height * 4);
    packPlane(from, sourceCopy_[0].data());
    rows = sourceCopy_[0].data();
    rowStride = std::ptrdiff_t(from.width) * 4;
  }
  if (wordAligned(to)) return zelmarScale(scaler, rows, rowStride, to.data, to.rowStride);
  destinationCopy_[0].resize(size_t(to.width) * to.height * 4);
  const ZelmarError e =
      zelmarScale(scaler, rows, rowStride, destinationCopy_[0].data(),
                  std::ptrdiff_t(to.width) * 4);
  if (e == ZELMAR_OK) unpackPlane(destinationCopy_[0].data(), to);
  return e;
}

ZelmarError Scaler::scalePlanes(ZelmarScaler* scaler, const FrameView& source,
                                const FrameView& destination) {
  const uint8_t* sourceRows[3];
  std::ptrdiff_t sourceStrides[3];
  uint8_t* destinationRows[3];
  std::ptrdiff_t destinationStrides[3];
  for (int p = 0; p < source.planeCount; ++p) {
    const PlaneView& from = source.planes[p];
    const PlaneView& to = destination.planes[p];
    if (from.packed()) {
      sourceRows[p] = from.data;
      sourceStrides[p] = from.rowStride;
    } else {
      sourceCopy_[p].resize(size_t(from.width) * from.height * from.channels);
      packPlane(from, sourceCopy_[p].data());
      sourceRows[p] = sourceCopy_[p].data();
      sourceStrides[p] = std::ptrdiff_t(from.width) * from.channels;
    }
    if (to.packed()) {
      destinationRows[p] = to.data;
      destinationStrides[p] = to.rowStride;
    } else {
      destinationCopy_[p].resize(size_t(to.width) * to.height * to.channels);
      destinationRows[p] = destinationCopy_[p].data();
      destinationStrides[p] = std::ptrdiff_t(to.width) * to.channels;
    }
  }
  const ZelmarError e =
      zelmarScalePlanes(scaler, sourceRows, sourceStrides, destinationRows, destinationStrides);
  if (e != ZELMAR_OK) return e;
  for (int p = 0; p < destination.planeCount; ++p)
    if (!destination.planes[p].packed())
      unpackPlane(destinationCopy_[p].data(), destination.planes[p]);
  return e;
}

ZelmarError Scaler::scaleChecked(const FrameView& source, const FrameView& destination,
                                 bool& creating) {
  std::lock_guard<std::mutex> lock(frameLock_);
  creating = false;
  if (source.kind == FrameKind::Bgra) return scaleFourChannels(source, destination);
  // The 3-byte format takes the centred geometry only; in the other the
  // pixels go through 4-byte copies, with the same colour bytes.
  if (source.kind == FrameKind::Rgb && settings_.geometry == "engine")
    return scaleThreeChannelsAsFour(source, destination);
  ZelmarScaler*& scaler = scalers_[int(source.kind)];
  if (!scaler) {
    const ZelmarError e = zelmarCreate(destination_.width, destination_.height, source_.width,
                                       source_.height, &options_[int(source.kind)], &scaler);
    if (e != ZELMAR_OK) {
      creating = true;
      return e;
    }
  }
  return scalePlanes(scaler, source, destination);
}

std::string Scaler::errorText(ZelmarError e, bool creating, const FrameView& frame) const {
  std::string text = zelmarDescribeError(e);
  if (creating)
    return text + " (" + kindName(frame.kind) + " frames, source " + sizeText(source_) +
           ", destination " + sizeText(destination_) + ")";
  if (frame.kind == FrameKind::Bgra && e == ZELMAR_ERROR_STRIDE)
    text += " (pass frame.copy(), whose rows are apart)";
  return text;
}

py::object Scaler::call(const py::object& frame, const py::object& out) {
  const FrameView source = viewFrame(frame, "frame", source_, false);
  const py::object target = out.is_none() ? newFrameLike(source, destination_) : out;
  const FrameView destination = viewFrame(target, "out", destination_, true, &source);
  checkPair(source, destination);
  ZelmarError e;
  bool creating = false;
  {
    py::gil_scoped_release release;
    e = scaleChecked(source, destination, creating);
  }
  if (e != ZELMAR_OK) throw py::value_error(errorText(e, creating, source));
  return target;
}

void Scaler::scaleRepeatedly(const py::object& frame, const py::object& out, int count) {
  const FrameView source = viewFrame(frame, "frame", source_, false);
  const FrameView destination = viewFrame(out, "out", destination_, true, &source);
  checkPair(source, destination);
  ZelmarError e = ZELMAR_OK;
  bool creating = false;
  {
    py::gil_scoped_release release;
    for (int i = 0; i < count && e == ZELMAR_OK; ++i)
      e = scaleChecked(source, destination, creating);
  }
  if (e != ZELMAR_OK) throw py::value_error(errorText(e, creating, source));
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
         "', chroma_siting='" + settings_.chromaSiting + "', matrix='" + settings_.matrix + "')";
}

}  // namespace zelmar_python
