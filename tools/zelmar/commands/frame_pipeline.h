// SPDX-License-Identifier: MIT
// The three stages of zelmar stream: a thread reading frames, the caller's
// thread scaling them and a thread writing them, overlapping, with two
// buffers between each pair of stages, allocated once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zelmar::cli {

struct FrameLayout {
  size_t pixels = 0;          // width x height
  int bytesPerPixel = 4;      // 4, or 3 for the 24-bit orders (padded to 4 in memory)
  size_t frameBytes() const { return pixels * size_t(bytesPerPixel); }
};

struct PipelineResult {
  uint64_t frames = 0;        // frames written whole
  size_t shortFrameBytes = 0; // bytes of an incomplete frame at the end of input
  std::string error;          // "standard input: ..." or "standard output: ..." when one failed
};

// Runs frames from inFd through scale (source pixels to destination pixels,
// both 4 bytes a pixel) to outFd until the input ends or an error.
// afterFrame runs on the caller's thread after each frame is scaled.
PipelineResult runFramePipeline(int inFd, int outFd, FrameLayout in, FrameLayout out,
                                const std::function<void(const uint32_t*, uint32_t*)>& scale,
                                const std::function<void(uint64_t)>& afterFrame);

// Makes a pipe at fd hold at least bytes where the system allows it
// (F_SETPIPE_SZ, up to /proc/sys/fs/pipe-max-size); nothing for other files.
void enlargePipe(int fd, size_t bytes);

// The 24-bit orders: 3-byte pixels read to the end of a 4-byte buffer made
// 4-byte pixels in place (fourth byte 0), and back.
void padPixels(uint8_t* buffer, size_t pixels);
void unpadPixels(uint8_t* buffer, size_t pixels);

}  // namespace zelmar::cli
