#include "api/worker_pool.h"

#include <system_error>

namespace zelmar {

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
    pending_ = int32_t(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
  task(context, 0);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return pending_ == 0; });
}

void WorkerPool::work(int32_t band) {
  uint64_t seen = 0;
  for (;;) {
    Task task;
    void* context;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      task = task_;
      context = context_;
    }
    task(context, band);
    std::lock_guard<std::mutex> lock(mutex_);
    if (--pending_ == 0) done_.notify_one();
  }
}

void WorkerPool::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  stopping_ = false;
}

}  // namespace zelmar
