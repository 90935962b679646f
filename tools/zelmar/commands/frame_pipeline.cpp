// SPDX-License-Identifier: MIT
#include "commands/frame_pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace zelmar::cli {

namespace {

// Two buffers handed from a producer to a consumer in turn: the producer
// fills buffer k % 2 while the consumer empties the other.
class BufferPair {
 public:
  // Producer: waits until the next buffer is free; false once stopped.
  bool waitToFill() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return full_ < 2 || stopped_; });
    return !stopped_;
  }
  void filled() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++full_;
    changed_.notify_all();
  }
  // Producer: no more buffers will come.
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // Consumer: waits for a full buffer; false when there will be none.
  bool waitToEmpty() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return full_ > 0 || closed_ || stopped_; });
    return full_ > 0 && !stopped_;
  }
  void emptied() {
    std::lock_guard<std::mutex> lock(mutex_);
    --full_;
    changed_.notify_all();
  }
  // Either side: give up, waking the other.
  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int full_ = 0;
  bool closed_ = false;
  bool stopped_ = false;
};

std::string systemError(const char* stream, int error) {
  return std::string(stream) + ": " + std::strerror(error);
}

// Reads until count bytes, the end of input or a byte on stopFd. Returns
// the bytes read; sets error on a failed read.
size_t readFrame(int fd, uint8_t* buffer, size_t count, int stopFd, std::string& error,
                 bool& stopped) {
  size_t done = 0;
  pollfd waits[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  while (done < count) {
    // A pipe that stays quiet must not keep the command from ending when
    // the output has failed.
    if (poll(waits, 2, -1) < 0 && errno != EINTR) {
      error = systemError("standard input", errno);
      return done;
    }
    if (waits[1].revents) {
      stopped = true;
      return done;
    }
    const ssize_t got = read(fd, buffer + done, count - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      error = systemError("standard input", errno);
      return done;
    }
    done += size_t(got);
  }
  return done;
}

bool writeAll(int fd, const uint8_t* buffer, size_t count, std::string& error) {
  while (count > 0) {
    const ssize_t put = write(fd, buffer, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      error = systemError("standard output", errno);
      return false;
    }
    buffer += put;
    count -= size_t(put);
  }
  return true;
}

}  // namespace

void enlargePipe(int fd, size_t bytes) {
#ifdef F_SETPIPE_SZ
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  long largest = 1 << 20;
  if (std::FILE* limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(limit, "%ld", &largest) != 1) largest = 1 << 20;
    std::fclose(limit);
  }
  const long wanted = long(std::min<size_t>(bytes, size_t(largest)));
  const int current = fcntl(fd, F_GETPIPE_SZ);
  if (current >= 0 && current >= wanted) return;
  // Refused past the user's pipe quota: smaller sizes may still be allowed.
  for (long size = wanted; size > current && size >= 65536; size /= 2)
    if (fcntl(fd, F_SETPIPE_SZ, int(size)) >= 0) return;
#else
  (void)fd;
  (void)bytes;
#endif
}

PipelineResult runFramePipeline(int inFd, int outFd, size_t inBytes, size_t outBytes,
                                const std::function<void(const uint8_t*, uint8_t*)>& scale,
                                const std::function<void(uint64_t)>& afterFrame) {
  // Words, so that the 32-bit formats' frames are aligned as the library
  // needs them.
  const size_t inWords = (inBytes + 3) / 4, outWords = (outBytes + 3) / 4;
  std::vector<uint32_t> sources[2] = {std::vector<uint32_t>(inWords),
                                      std::vector<uint32_t>(inWords)};
  std::vector<uint32_t> destinations[2] = {std::vector<uint32_t>(outWords),
                                           std::vector<uint32_t>(outWords)};
  int stopPipe[2];
  if (pipe(stopPipe) != 0) return {0, 0, systemError("cannot start the stream", errno)};

  BufferPair read, scaled;
  PipelineResult result;
  std::string readError, writeError;
  bool readStopped = false;

  std::thread reader([&] {
    for (uint64_t k = 0; read.waitToFill(); ++k) {
      uint8_t* buffer = reinterpret_cast<uint8_t*>(sources[k % 2].data());
      const size_t got = readFrame(inFd, buffer, inBytes, stopPipe[0], readError, readStopped);
      if (got < inBytes || !readError.empty() || readStopped) {
        if (readError.empty() && !readStopped) result.shortFrameBytes = got;
        break;
      }
      read.filled();
    }
    read.close();
  });

  std::thread writer([&] {
    for (uint64_t k = 0; scaled.waitToEmpty(); ++k) {
      const uint8_t* buffer = reinterpret_cast<const uint8_t*>(destinations[k % 2].data());
      if (!writeAll(outFd, buffer, outBytes, writeError)) {
        // Nothing more can go out: stop the other stages.
        scaled.stop();
        read.stop();
        if (write(stopPipe[1], "x", 1) < 0) { /* the reader then ends with its input */ }
        break;
      }
      ++result.frames;
      scaled.emptied();
    }
  });

  for (uint64_t k = 0; read.waitToEmpty(); ++k) {
    if (!scaled.waitToFill()) break;
    scale(reinterpret_cast<const uint8_t*>(sources[k % 2].data()),
          reinterpret_cast<uint8_t*>(destinations[k % 2].data()));
    read.emptied();
    scaled.filled();
    afterFrame(k + 1);
  }
  scaled.close();
  writer.join();
  read.stop();
  if (write(stopPipe[1], "x", 1) < 0) { /* the reader has ended already */ }
  reader.join();
  close(stopPipe[0]);
  close(stopPipe[1]);
  result.error = !writeError.empty() ? writeError : readError;
  if (!writeError.empty()) result.shortFrameBytes = 0;
  return result;
}

}  // namespace zelmar::cli
