// A fixed set of worker threads, started when a scaler is made and kept for
// its life, so that a frame split into bands starts no thread and allocates
// nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zelmar {

class WorkerPool {
 public:
  using Task = void (*)(void* context, int32_t band);

  WorkerPool() = default;
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts `workers` threads. False (and no thread left running) when the
  // system refuses one.
  bool start(int32_t workers);
  // Runs task(context, b) for b = 0 .. workers: band 0 on the calling
  // thread, band k on worker k - 1; returns when every band is done.
  void run(Task task, void* context);

 private:
  void work(int32_t band);
  void stop();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  // Written before generation_ moves on and read after it has: the atomic
  // orders them for the threads that look without the mutex.
  Task task_ = nullptr;
  void* context_ = nullptr;
  std::atomic<uint64_t> generation_{0};  // counts frames handed out
  std::atomic<int32_t> pending_{0};      // worker bands of the current frame not yet done
  std::atomic<bool> stopping_{false};
};

}  // namespace zelmar
