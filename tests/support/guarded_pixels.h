// SPDX-License-Identifier: MIT
// Test buffers that end exactly at a page boundary followed by an
// inaccessible page, so that a kernel reading or writing one pixel past what
// it was given faults at once, sanitizer or not.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zelmar {

// Pixels whose last one sits just below an inaccessible page. tail(n) gives
// the last n pixels; everything before them holds kCanary so that stray
// writes below a destination show up too.
class GuardedPixels {
 public:
  static constexpr uint32_t kCanary = 0xA5C3E187u;

  explicit GuardedPixels(size_t capacity) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = (capacity * 4 + page - 1) / page * page;
    mapped_ = bytes + page;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(base);
    if (mprotect(base_ + bytes, page, PROT_NONE) != 0) std::abort();
    begin_ = reinterpret_cast<uint32_t*>(base_);
    end_ = reinterpret_cast<uint32_t*>(base_ + bytes);
    std::fill(begin_, end_, kCanary);
  }
  ~GuardedPixels() { munmap(base_, mapped_); }
  GuardedPixels(const GuardedPixels&) = delete;
  GuardedPixels& operator=(const GuardedPixels&) = delete;

  uint32_t* tail(size_t n) { return end_ - n; }
  // True when nothing below the last n pixels changed.
  bool intactBelow(size_t n) const {
    return std::all_of(begin_, end_ - n, [](uint32_t v) { return v == kCanary; });
  }
  void reset() { std::fill(begin_, end_, kCanary); }

 private:
  uint8_t* base_ = nullptr;
  size_t mapped_ = 0;
  uint32_t* begin_ = nullptr;
  uint32_t* end_ = nullptr;
};

}  // namespace zelmar
