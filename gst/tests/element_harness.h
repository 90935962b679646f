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

// A frame with rows 4 x width bytes apart, in the byte order of format.
struct Frame {
  int width = 0;
  int height = 0;
  GstVideoFormat format = GST_VIDEO_FORMAT_BGRx;
  std::vector<uint8_t> bytes;
};

// Pseudo-random bytes; the fourth byte of every pixel is alpha when it is
// 0 to 255, or random too when it is negative.
Frame noiseFrame(GstVideoFormat format, int width, int height, uint32_t seed, int alpha = -1);

// Caps of a raw frame of this format and size (square pixels, 30/1).
std::string capsFor(GstVideoFormat format, int width, int height, const char* extra = "");

// A buffer holding frame at offset bytes, rows stride bytes apart (the
// padding and the bytes before the frame are 0xCD), with a video meta
// that says so.
GstBuffer* paddedBuffer(const Frame& frame, int stride, int offset);

// The frame in buffer, read through its video meta when it has one, as
// caps describe it; rowStride receives the buffer's stride.
Frame readFrame(GstBuffer* buffer, GstCaps* caps, int* rowStride = nullptr);

// zelmarScale of frame to width x height with options, on tight rows.
Frame referenceScale(const Frame& frame, int width, int height, const ZelmarOptions& options);

// The options the element should use for frames of format with its
// default alpha: the fourth byte filtered like the colours in every format,
// and straight alpha in BGRA and RGBA.
ZelmarOptions elementOptions(GstVideoFormat format, int filter = ZELMAR_FILTER_CUBIC,
                             int geometry = ZELMAR_GEOMETRY_CENTRED);

// A harness around a new zelmarscale with a bus for its messages.
struct Harness {
  Harness(const std::string& srcCaps, const std::string& sinkCaps);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  GstElement* element() const { return h->element; }
  // Pushes frame (padded by padBytes per row when given) and returns the
  // flow return.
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
