#include "api/worker_pool.h"

#include <system_error>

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

}  // namespace

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::start(int32_t workers) {
  try {
    threads_.reserve(std::size_t(workers));
    for (int32_t k = 1; k <= workers; ++k) threads_.emplace_back([this, k] { work(k); });
  } catch (const std::exception&) {  // std::system_error or std::bad_alloc
    stop();
    return false;
  }
  return true;
}

void WorkerPool::run(Task task, void* context) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = task;
    context_ = context;
    pending_.store(int32_t(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  task(context, 0);
  if (lookFor([this] { return pending_.load(std::memory_order_acquire) == 0; })) return;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
}

void WorkerPool::work(int32_t band) {
  uint64_t seen = 0;
  for (;;) {
    auto handedOut = [&] {
      return stopping_.load(std::memory_order_acquire) ||
             generation_.load(std::memory_order_acquire) != seen;
    };
    if (!lookFor(handedOut)) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, handedOut);
    }
    if (stopping_.load(std::memory_order_acquire)) return;
    seen = generation_.load(std::memory_order_acquire);
    task_(context_, band);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // The last band: the caller may be asleep, or about to be.
      std::lock_guard<std::mutex> lock(mutex_);
      done_.notify_one();
    }
  }
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  stopping_.store(false, std::memory_order_relaxed);
}

}  // namespace zelmar
