// SPDX-License-Identifier: MIT
#include "api/worker_pool.h"

#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zelmar {

namespace {

// How long a thread looks for what it waits on before it sleeps: some tens
// of microseconds (2000 pauses). Waking a sleeping thread costs as much, and
// frames made back to back would pay it for every band of every frame; the
// looking costs at most that much processor time per frame when no frame
// follows.
constexpr int32_t kLooks = 2000;

inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

template <typename Ready>
bool lookFor(Ready ready) {
  for (int32_t i = 0; i < kLooks; ++i) {
    if (ready()) return true;
    pause();
  }
  return ready();
}

// The process's id, read afresh on every call: a child of fork() has its own.
long currentProcess() {
#if defined(_WIN32)
  return 0;  // no fork()
#else
  return long(getpid());
#endif
}

}  // namespace

WorkerPool::WorkerPool() { new (signalStorage_) Signals; }

WorkerPool::~WorkerPool() {
  if (inheritedByFork()) {
    // The threads do not exist here: forget them without joining (a joinable
    // std::thread would end the process), and leave the signals as they are.
    for (std::thread& t : threads_) t.detach();
    return;
  }
  stop();
  signals().~Signals();
}

bool WorkerPool::inheritedByFork() const {
  return !threads_.empty() && ownerProcess_ != currentProcess();
}

bool WorkerPool::start(int32_t workers) {
  ownerProcess_ = currentProcess();
  try {
    threads_.reserve(std::size_t(workers));
    for (int32_t k = 1; k <= workers; ++k) threads_.emplace_back([this, k] { work(k); });
  } catch (const std::exception&) {  // std::system_error or std::bad_alloc
    stop();
    return false;
  }
  Signals& s = signals();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.done.wait(lock, [&] { return running_.load(std::memory_order_acquire) == workers; });
  return true;
}

void WorkerPool::run(Task task, void* context) {
  if (inheritedByFork()) {
    for (int32_t band = 0; band <= int32_t(threads_.size()); ++band) task(context, band);
    return;
  }
  Signals& s = signals();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    task_ = task;
    context_ = context;
    pending_.store(int32_t(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  s.wake.notify_all();
  task(context, 0);
  if (lookFor([this] { return pending_.load(std::memory_order_acquire) == 0; })) return;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.done.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
}

void WorkerPool::work(int32_t band) {
  Signals& s = signals();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    running_.fetch_add(1, std::memory_order_release);
  }
  s.done.notify_all();
  uint64_t seen = 0;
  for (;;) {
    auto handedOut = [&] {
      return stopping_.load(std::memory_order_acquire) ||
             generation_.load(std::memory_order_acquire) != seen;
    };
    if (!lookFor(handedOut)) {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.wake.wait(lock, handedOut);
    }
    if (stopping_.load(std::memory_order_acquire)) return;
    seen = generation_.load(std::memory_order_acquire);
    task_(context_, band);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // The last band: the caller may be asleep, or about to be.
      std::lock_guard<std::mutex> lock(s.mutex);
      s.done.notify_one();
    }
  }
}

void WorkerPool::stop() {
  Signals& s = signals();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    stopping_.store(true, std::memory_order_release);
  }
  s.wake.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  running_.store(0, std::memory_order_relaxed);
  stopping_.store(false, std::memory_order_relaxed);
}

}  // namespace zelmar
