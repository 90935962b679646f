// SPDX-License-Identifier: MIT
// What the zelmarscale harness tests share: GStreamer set up with the built
// plugin only, frames as tight byte arrays, buffers with padded rows and a
// video meta, a downstream that offers padded output buffers, and the
// library's own zelmarScale on the same bytes as the reference.
#pragma once

#include <gst/check/gstharness.h>
#include <gst/video/video.h>
#include <zelmar/zelmar.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zelmar_gst {

// A frame in the byte order of format: its planes one after another in
// bytes, each of tight rows (see planeShapes).
struct Frame {
  int width = 0;
  int height = 0;
  GstVideoFormat format = GST_VIDEO_FORMAT_BGRx;
  std::vector<uint8_t> bytes;
};

// One plane of a frame: its rows, the bytes of pixels in each, and where it
// starts in Frame::bytes.
struct PlaneShape {
  int rows;
  size_t rowBytes;
  size_t offset;
};

// The planes of a width x height frame of format, in GStreamer's order
// (which is the library's).
std::vector<PlaneShape> planeShapes(GstVideoFormat format, int width, int height);

// A zeroed frame of this size.
Frame blankFrame(GstVideoFormat format, int width, int height);

// Pseudo-random bytes; in the 32-bit formats the fourth byte of every pixel
// is alpha when it is 0 to 255, or random too when it is negative.
Frame noiseFrame(GstVideoFormat format, int width, int height, uint32_t seed, int alpha = -1);

// Caps of a raw frame of this format and size (square pixels, 30/1; YUV
// with BT.709 colorimetry and MPEG-2 chroma siting). extra is appended.
std::string capsFor(GstVideoFormat format, int width, int height, const char* extra = "");

// A buffer holding frame, plane 0 at offset bytes and each plane after the
// one before, rows padBytes longer than their pixels (the padding, the
// gaps and the bytes before the frame are 0xCD), with a video meta that
// says so. metaHeight: the meta's height when not the frame's (a field of
// alternate caps is half its caps' height).
GstBuffer* paddedBuffer(const Frame& frame, int padBytes, int offset, int metaHeight = 0);

// The frame in buffer, read through its video meta when it has one, as
// caps describe it; rowStride receives the stride of plane 0.
Frame readFrame(GstBuffer* buffer, GstCaps* caps, int* rowStride = nullptr);

// The library's name for a GStreamer format.
int libraryFormat(GstVideoFormat format);

// zelmarScalePlanes of frame to width x height with options, on tight rows.
Frame referenceScale(const Frame& frame, int width, int height, const ZelmarOptions& options);

// The options the element should use for frames of format with its
// default alpha and caps of capsFor: the format, the fourth byte filtered
// like the colours in every format, and straight alpha in BGRA and RGBA.
ZelmarOptions elementOptions(GstVideoFormat format, int filter = ZELMAR_FILTER_CUBIC,
                             int geometry = ZELMAR_GEOMETRY_CENTRED);

// A harness around a new zelmarscale with a bus for its messages.
struct Harness {
  Harness(const std::string& srcCaps, const std::string& sinkCaps);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  GstElement* element() const { return h->element; }
  // Pushes frame (rows padded by padBytes, plane 0 at offset) and returns
  // the flow return.
  GstFlowReturn push(const Frame& frame, int padBytes = 0, int offset = 0);
  // Pulls the next output buffer and reads it; rowStride as readFrame's.
  Frame pull(int* rowStride = nullptr);
  GstCaps* outputCaps() const;  // caller unrefs
  // The text of the first error message posted so far, or "".
  std::string firstError();
  // Downstream answers allocation queries with a pool of video buffers
  // whose rows carry padPixels pixels of padding and a video meta.
  void offerPaddedPool(unsigned padPixels);

  GstHarness* h;
  GstBus* bus;
};

}  // namespace zelmar_gst
