// SPDX-License-Identifier: MIT
// The memory a scaler costs, known before it exists: zelmarMemoryNeeded and
// the memoryLimit option. Refusals under the limit make no scaler; threads
// whose rows would pass it are cut down to the bands that fit, with the
// bytes of one thread. (tests/memory/ checks the figure against what
// zelmarCreate really allocates.)
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "api/scaler.h"
#include "support/model_frames.h"
#include "zelmar/zelmar.h"

namespace {

using zelmar::test_support::Content;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::sameFrame;

struct Shape {
  int32_t dw, dh, sw, sh;
  int32_t filter;
};

ZelmarOptions optionsOf(int32_t filter, int32_t threads, uint64_t limit) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = filter;
  o.threads = threads;
  o.memoryLimit = limit;
  return o;
}

uint64_t neededFor(const Shape& s, const ZelmarOptions& o) {
  uint64_t bytes = 0;
  EXPECT_EQ(zelmarMemoryNeeded(s.dw, s.dh, s.sw, s.sh, &o, &bytes), ZELMAR_OK);
  return bytes;
}

// The tall-to-wide shrink costs its ring of about 4 x 32767 / 16 rows of
// 32767 pixels: a gigabyte that a limit refuses before anything is
// allocated, as it refuses any scaler one byte over its figure.
TEST(MemoryLimit, CreateRefusesPastTheLimitAndMakesNoScaler) {
  const Shape shapes[] = {{32767, 16, 11, 32767, ZELMAR_FILTER_CUBIC},
                          {640, 480, 320, 240, ZELMAR_FILTER_CUBIC},
                          {320, 240, 1920, 1080, ZELMAR_FILTER_LINEAR},
                          {1280, 720, 1920, 1080, ZELMAR_FILTER_FIXED_CUBIC},
                          {64, 48, 32, 24, ZELMAR_FILTER_NEAREST}};
  for (const Shape& s : shapes) {
    const std::string what = std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " +
                             std::to_string(s.dw) + "x" + std::to_string(s.dh);
    const uint64_t needed = neededFor(s, optionsOf(s.filter, 0, 0));
    for (const uint64_t limit : {uint64_t(1), needed / 2, needed - 1}) {
      const ZelmarOptions o = optionsOf(s.filter, 0, limit);
      ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(uintptr_t(0x40));
      EXPECT_EQ(zelmarCreate(s.dw, s.dh, s.sw, s.sh, &o, &scaler), ZELMAR_ERROR_MEMORY_LIMIT) << what;
      EXPECT_EQ(scaler, nullptr) << what;
      uint64_t reported = 0;
      EXPECT_EQ(zelmarMemoryNeeded(s.dw, s.dh, s.sw, s.sh, &o, &reported), ZELMAR_ERROR_MEMORY_LIMIT);
      EXPECT_EQ(reported, needed) << what << ": the figure the limit was measured against";
    }
    if (needed > (uint64_t(1) << 28)) continue;  // no gigabyte allocated here
    const ZelmarOptions exact = optionsOf(s.filter, 0, needed);
    ZelmarScaler* scaler = nullptr;
    EXPECT_EQ(zelmarCreate(s.dw, s.dh, s.sw, s.sh, &exact, &scaler), ZELMAR_OK) << what;
    zelmarDestroy(scaler);
  }
  uint64_t tallToWide = 0;
  ZelmarOptions o = optionsOf(ZELMAR_FILTER_CUBIC, 0, 0);
  ASSERT_EQ(zelmarMemoryNeeded(32767, 16, 11, 32767, &o, &tallToWide), ZELMAR_OK);
  EXPECT_GT(tallToWide, uint64_t(1) << 30);
  // Sixteen threads would want sixteen rings; the limit leaves the one.
  o.threads = 16;
  o.memoryLimit = uint64_t(3) << 29;
  uint64_t threaded = 0;
  ASSERT_EQ(zelmarMemoryNeeded(32767, 16, 11, 32767, &o, &threaded), ZELMAR_OK);
  EXPECT_EQ(threaded, tallToWide);
  o.memoryLimit = 0;
  ASSERT_EQ(zelmarMemoryNeeded(32767, 16, 11, 32767, &o, &threaded), ZELMAR_OK);
  EXPECT_GT(threaded, 16 * (tallToWide - tallToWide / 100));
}

// Every other problem is reported as zelmarCreate reports it, before the
// limit, and leaves the figure 0; a null figure is refused.
TEST(MemoryLimit, MemoryNeededReportsTheCodesOfCreate) {
  struct Case {
    int32_t dw, dh, sw, sh;
    int32_t filter, threads;
    ZelmarError code;
  };
  const Case cases[] = {
      {0, 48, 32, 24, ZELMAR_FILTER_CUBIC, 0, ZELMAR_ERROR_DESTINATION_SIZE},
      {64, 48, 0, 24, ZELMAR_FILTER_CUBIC, 0, ZELMAR_ERROR_SOURCE_SIZE},
      {64, 48, 32, 24, 9, 0, ZELMAR_ERROR_FILTER},
      {64, 48, 32, 24, ZELMAR_FILTER_CUBIC, ZELMAR_MAX_THREADS + 1, ZELMAR_ERROR_THREADS},
  };
  for (const Case& c : cases) {
    const ZelmarOptions o = optionsOf(c.filter, c.threads, 1);
    uint64_t bytes = 12345;
    EXPECT_EQ(zelmarMemoryNeeded(c.dw, c.dh, c.sw, c.sh, &o, &bytes), c.code);
    EXPECT_EQ(bytes, 0u);
    ZelmarScaler* scaler = nullptr;
    EXPECT_EQ(zelmarCreate(c.dw, c.dh, c.sw, c.sh, &o, &scaler), c.code);
  }
  ZelmarOptions bad = optionsOf(ZELMAR_FILTER_CUBIC, 0, 0);
  bad.structSize = 3;
  uint64_t bytes = 1;
  EXPECT_EQ(zelmarMemoryNeeded(64, 48, 32, 24, &bad, &bytes), ZELMAR_ERROR_OPTIONS);
  EXPECT_EQ(zelmarMemoryNeeded(64, 48, 32, 24, nullptr, nullptr), ZELMAR_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zelmarMemoryNeeded(64, 48, 32, 24, nullptr, &bytes), ZELMAR_OK);
  const std::string text = zelmarDescribeError(ZELMAR_ERROR_MEMORY_LIMIT);
  EXPECT_NE(text.find("memoryLimit"), std::string::npos) << text;
}

// Threads whose row buffers would pass the limit share the frame in fewer
// bands, as many as fit, and the frame keeps the bytes of one thread.
TEST(MemoryLimit, FewerBandsUnderTheLimitGiveTheBytesOfOneThread) {
  const Shape shapes[] = {{1500, 40, 200, 1200, ZELMAR_FILTER_CUBIC},
                          {700, 64, 300, 900, ZELMAR_FILTER_LINEAR},
                          {600, 120, 300, 200, ZELMAR_FILTER_FIXED_CUBIC}};
  for (const Shape& s : shapes) {
    const Frame source = makeSource(s.sw, s.sh, s.sw, Content::Noise, uint32_t(s.sh));
    const uint64_t one = neededFor(s, optionsOf(s.filter, 1, 0));
    const uint64_t perBand = neededFor(s, optionsOf(s.filter, 2, 0)) - one;
    Frame single(s.dw, s.dh, s.dw, kFrameCanary);
    {
      ZelmarScaler* scaler = nullptr;
      const ZelmarOptions o = optionsOf(s.filter, 0, 0);
      ASSERT_EQ(zelmarCreate(s.dw, s.dh, s.sw, s.sh, &o, &scaler), ZELMAR_OK);
      ASSERT_EQ(zelmarScale(scaler, source.origin(), source.strideBytes(), single.origin(),
                            single.strideBytes()),
                ZELMAR_OK);
      zelmarDestroy(scaler);
    }
    for (const int32_t room : {0, 1, 2, 5, 7}) {
      const ZelmarOptions o = optionsOf(s.filter, 8, one + room * perBand + perBand / 2);
      EXPECT_EQ(neededFor(s, o), one + room * perBand);
      ZelmarScaler* scaler = nullptr;
      ASSERT_EQ(zelmarCreate(s.dw, s.dh, s.sw, s.sh, &o, &scaler), ZELMAR_OK);
      EXPECT_EQ(scaler->bands, 1 + room) << "room for " << room << " more bands";
      Frame banded(s.dw, s.dh, s.dw, kFrameCanary);
      ASSERT_EQ(zelmarScale(scaler, source.origin(), source.strideBytes(), banded.origin(),
                            banded.strideBytes()),
                ZELMAR_OK);
      EXPECT_TRUE(sameFrame(single, banded)) << s.sw << "x" << s.sh << ", " << 1 + room << " bands";
      zelmarDestroy(scaler);
    }
  }
}

}  // namespace
