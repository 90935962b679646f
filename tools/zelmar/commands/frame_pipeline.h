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

struct PipelineResult {
  uint64_t frames = 0;        // frames written whole
  size_t shortFrameBytes = 0; // bytes of an incomplete frame at the end of input
  std::string error;          // "standard input: ..." or "standard output: ..." when one failed
};

// Runs frames of inBytes from inFd through scale (a source frame to a
// destination frame of outBytes, each buffer 4-byte aligned) to outFd until
// the input ends or an error. afterFrame runs on the caller's thread after
// each frame is scaled.
PipelineResult runFramePipeline(int inFd, int outFd, size_t inBytes, size_t outBytes,
                                const std::function<void(const uint8_t*, uint8_t*)>& scale,
                                const std::function<void(uint64_t)>& afterFrame);

// Makes a pipe at fd hold at least bytes where the system allows it
// (F_SETPIPE_SZ, up to /proc/sys/fs/pipe-max-size); nothing for other files.
void enlargePipe(int fd, size_t bytes);

}  // namespace zelmar::cli
