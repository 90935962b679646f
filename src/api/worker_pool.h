// SPDX-License-Identifier: MIT
// A fixed set of worker threads, started when a scaler is made and kept for
// its life, so that a frame split into bands starts no thread and allocates
// nothing.
//
// A child of fork() inherits the pool without its threads (only the forking
// thread goes on in the child). There the pool runs every band on the
// calling thread, and its end neither wakes nor joins the threads, nor
// destroys the condition variables the parent's sleeping workers wait on
// (glibc's pthread_cond_destroy would wait for them forever).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace zelmar {

class WorkerPool {
 public:
  using Task = void (*)(void* context, int32_t band);

  // What start allocates for each worker: its std::thread in threads_ and
  // the state std::thread hands to the new thread (its vtable pointer and
  // the two captures of the worker's lambda, as libstdc++ lays it out).
  static constexpr std::size_t kBytesPerWorker = sizeof(std::thread) + 3 * sizeof(void*);

  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts `workers` threads and returns once every one is running its
  // loop, so that no thread is still being set up (by the C library or a
  // sanitizer's runtime, which may hold their locks meanwhile) when the
  // caller goes on, or forks. False (and no thread left running) when the
  // system refuses one.
  bool start(int32_t workers);
  // Runs task(context, b) for b = 0 .. workers: band 0 on the calling
  // thread, band k on worker k - 1 (in a child of fork(), every band on the
  // calling thread); returns when every band is done.
  void run(Task task, void* context);

 private:
  // The mutex and condition variables, in storage the pool constructs and,
  // but in a child of fork(), destroys.
  struct Signals {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
  };
  Signals& signals() { return *std::launder(reinterpret_cast<Signals*>(signalStorage_)); }
  // Whether the threads were started in another process: this is a child of
  // fork() that inherited them.
  bool inheritedByFork() const;
  void work(int32_t band);
  void stop();

  std::vector<std::thread> threads_;
  alignas(Signals) unsigned char signalStorage_[sizeof(Signals)];
  long ownerProcess_ = 0;  // the process that started the threads
  // Written before generation_ moves on and read after it has: the atomic
  // orders them for the threads that look without the mutex.
  Task task_ = nullptr;
  void* context_ = nullptr;
  std::atomic<uint64_t> generation_{0};  // counts frames handed out
  std::atomic<int32_t> pending_{0};      // worker bands of the current frame not yet done
  std::atomic<bool> stopping_{false};
  std::atomic<int32_t> running_{0};      // workers that have entered their loop
};

}  // namespace zelmar
