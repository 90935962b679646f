// SPDX-License-Identifier: MIT
// A child of fork() inherits a scaler made with worker threads, but not the
// threads: there the scaler makes its frames on the calling thread, with the
// same bytes, and zelmarDestroy does not wait for workers that do not exist.
// The parent's scaler goes on as before. Each child reports by its exit
// status; an alarm ends a child that hangs. The children only make frames
// and destroy the scaler: what else a child of a process with threads may
// do (allocate, start threads) is the C library's matter, and the
// sanitizers' allocators are not safe for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <thread>

#include "support/model_frames.h"
#include "zelmar/zelmar.h"

namespace {

using zelmar::test_support::Content;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::sameFrame;

constexpr int32_t kDw = 333, kDh = 250, kSw = 640, kSh = 480;

ZelmarScaler* makeScaler(int32_t threads) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.threads = threads;
  ZelmarScaler* scaler = nullptr;
  EXPECT_EQ(zelmarCreate(kDw, kDh, kSw, kSh, &o, &scaler), ZELMAR_OK);
  return scaler;
}

// One frame into out (allocated beforehand: a child of a process with
// threads had better not allocate), compared with expected.
bool scaleMatches(ZelmarScaler* scaler, const Frame& source, Frame& out, const Frame& expected) {
  std::fill(out.storage().begin(), out.storage().end(), kFrameCanary);
  if (zelmarScale(scaler, source.origin(), source.strideBytes(), out.origin(), out.strideBytes()) !=
      ZELMAR_OK)
    return false;
  return out.storage() == expected.storage();
}

// Runs child in a forked process, which exits with 0 when it returns true;
// the child is stopped by an alarm after 30 s. Returns the exit status.
int inChild(const std::function<bool()>& child) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    _exit(child() ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFSIGNALED(status)) << "child ended by signal " << WTERMSIG(status)
                                    << (WTERMSIG(status) == SIGALRM ? " (it hung)" : "");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Moment {
  WorkersAsleep,   // long after a frame: the workers wait on their condition
  JustAfterFrame,  // at once: the workers may still be looking for work
  BeforeAnyFrame,
};

TEST(ForkedChild, InheritedScalerMakesItsFramesAndIsDestroyed) {
  const Frame source = makeSource(kSw, kSh, kSw, Content::Noise, 91);
  Frame expected(kDw, kDh, kDw, kFrameCanary);
  {
    ZelmarScaler* single = makeScaler(0);
    ASSERT_EQ(zelmarScale(single, source.origin(), source.strideBytes(), expected.origin(),
                          expected.strideBytes()),
              ZELMAR_OK);
    zelmarDestroy(single);
  }
  for (const Moment moment : {Moment::WorkersAsleep, Moment::JustAfterFrame, Moment::BeforeAnyFrame}) {
    for (const int32_t threads : {2, 4, ZELMAR_MAX_THREADS}) {
      ZelmarScaler* scaler = makeScaler(threads);
      ASSERT_NE(scaler, nullptr);
      Frame out(kDw, kDh, kDw, kFrameCanary);
      if (moment != Moment::BeforeAnyFrame) {
        EXPECT_TRUE(scaleMatches(scaler, source, out, expected));
      }
      if (moment == Moment::WorkersAsleep) std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // Frames, then the end of the inherited scaler.
      EXPECT_EQ(inChild([&] {
                  const bool ok = scaleMatches(scaler, source, out, expected) &&
                                  scaleMatches(scaler, source, out, expected);
                  zelmarDestroy(scaler);
                  return ok;
                }),
                0)
          << threads << " threads";
      // Destroyed at once, without a frame.
      EXPECT_EQ(inChild([&] {
                  zelmarDestroy(scaler);
                  return true;
                }),
                0)
          << threads << " threads";
      // The parent's scaler and workers are untouched.
      EXPECT_TRUE(scaleMatches(scaler, source, out, expected)) << threads << " threads, parent";
      zelmarDestroy(scaler);
    }
  }
}

}  // namespace
