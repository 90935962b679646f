// SPDX-License-Identifier: MIT
// zelmarMemoryNeeded against what zelmarCreate really allocates. The library
// allocates through operator new only; this program replaces every form of
// it, counts the bytes asked for while a creation runs, and compares them
// with the figure reported beforehand. A program of its own, since the main
// test program replaces the same operators to make allocations fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "api/scaler.h"
#include "zelmar/zelmar.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<uint64_t> countedBytes{0};

void* allocate(std::size_t size) noexcept {
  if (counting.load(std::memory_order_relaxed)) countedBytes += size;
  return std::malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

struct Case {
  int32_t dw, dh, sw, sh;
  int32_t filter;
  int32_t threads = 0;
  int32_t arithmetic = ZELMAR_ARITHMETIC_PACKED;
  int32_t geometry = ZELMAR_GEOMETRY_CENTRED;
  int32_t alpha = ZELMAR_ALPHA_CHANNEL;
  int32_t format = ZELMAR_FORMAT_BGRX;
  int32_t letterbox = 0;
};

std::string nameOf(const Case& c) {
  return std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " + std::to_string(c.dw) + "x" +
         std::to_string(c.dh) + " filter " + std::to_string(c.filter) + " threads " +
         std::to_string(c.threads) + " arithmetic " + std::to_string(c.arithmetic) +
         " geometry " + std::to_string(c.geometry) + " alpha " + std::to_string(c.alpha) +
         " format " + std::to_string(c.format) + " letterbox " + std::to_string(c.letterbox);
}

// Sizes from the smallest to the largest, every filter and form, shrinks and
// enlargements in each direction, exact halves (fixed kernels), and the
// tall-to-wide shrink whose ring is a gigabyte.
const Case kCases[] = {
    {16, 16, 16, 16, ZELMAR_FILTER_CUBIC},
    {16, 16, 3, 3, ZELMAR_FILTER_CUBIC},
    {640, 480, 320, 240, ZELMAR_FILTER_CUBIC},
    {320, 240, 640, 480, ZELMAR_FILTER_CUBIC},
    {320, 240, 640, 480, ZELMAR_FILTER_CUBIC, 0, ZELMAR_ARITHMETIC_PACKED, ZELMAR_GEOMETRY_ENGINE},
    {123, 97, 1920, 1080, ZELMAR_FILTER_CUBIC},
    {1920, 1080, 1280, 720, ZELMAR_FILTER_CUBIC},
    {1920, 1080, 1280, 720, ZELMAR_FILTER_CUBIC, 0, ZELMAR_ARITHMETIC_SCALAR},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_LINEAR},
    {1280, 720, 640, 360, ZELMAR_FILTER_LINEAR},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_FIXED_CUBIC},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_BILINEAR},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_NEAREST},
    {4000, 16, 300, 7, ZELMAR_FILTER_CUBIC},
    {16, 4000, 4000, 16, ZELMAR_FILTER_CUBIC},
    {32767, 16, 16, 16, ZELMAR_FILTER_CUBIC},
    {16, 16, 32767, 32767, ZELMAR_FILTER_LINEAR},
    {3840, 2160, 1920, 1080, ZELMAR_FILTER_CUBIC, 4},
    {1920, 1080, 3840, 2160, ZELMAR_FILTER_CUBIC, 8},
    {1920, 1080, 3840, 2160, ZELMAR_FILTER_FIXED_CUBIC, 3, ZELMAR_ARITHMETIC_SCALAR},
    {640, 480, 320, 240, ZELMAR_FILTER_CUBIC, ZELMAR_MAX_THREADS},
    {32767, 16, 11, 32767, ZELMAR_FILTER_CUBIC},
    // Straight alpha's premultiplied source rows: one per band for the
    // separable filters, two for the bilinear copy, none for the copies of
    // whole pixels; premultiplied alpha allocates nothing more.
    {1920, 1080, 1280, 720, ZELMAR_FILTER_CUBIC, 0, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
    {640, 360, 3840, 2160, ZELMAR_FILTER_LINEAR, 4, ZELMAR_ARITHMETIC_SCALAR,
     ZELMAR_GEOMETRY_ENGINE, ZELMAR_ALPHA_STRAIGHT},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_BILINEAR, 0, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
    {1920, 1080, 1280, 720, ZELMAR_FILTER_BILINEAR, 3, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_NEAREST, 2, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
    {640, 480, 640, 480, ZELMAR_FILTER_CUBIC, 2, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_CUBIC, 2, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_PREMULTIPLIED},
    {16, 16, 32767, 32767, ZELMAR_FILTER_CUBIC, 0, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_STRAIGHT},
    // The formats: an engine and row buffers for each plane scaled, each
    // plane's own size and bytes a pixel, and for pixel pairs the planes
    // apart; with the letterbox, whose chroma picture is put on even luma.
    {1920, 1080, 1280, 720, ZELMAR_FILTER_CUBIC, 1, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_I420, 1},
    {1279, 719, 1920, 1081, ZELMAR_FILTER_CUBIC, 3, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_I420, 1},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_LINEAR, 1, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_NV12, 1},
    {1921, 1079, 1280, 720, ZELMAR_FILTER_CUBIC, 3, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_NV12, 1},
    {1281, 720, 641, 360, ZELMAR_FILTER_CUBIC, 1, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_YUY2, 1},
    {641, 361, 1919, 1080, ZELMAR_FILTER_BILINEAR, 3, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_YUY2, 1},
    {1920, 1080, 1280, 720, ZELMAR_FILTER_CUBIC, 1, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_RGB24, 1},
    {1280, 720, 1920, 1080, ZELMAR_FILTER_LINEAR, 3, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_RGB24, 1},
    {1920, 1080, 1280, 720, ZELMAR_FILTER_CUBIC, 1, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_GRAY8, 1},
    {640, 360, 3840, 2160, ZELMAR_FILTER_CUBIC, 3, ZELMAR_ARITHMETIC_PACKED,
     ZELMAR_GEOMETRY_CENTRED, ZELMAR_ALPHA_CHANNEL, ZELMAR_FORMAT_GRAY8, 1},
};

ZelmarOptions optionsOf(const Case& c) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = c.filter;
  o.threads = c.threads;
  o.arithmetic = c.arithmetic;
  o.geometry = c.geometry;
  o.alpha = c.alpha;
  o.format = c.format;
  o.letterbox = c.letterbox;
  o.pictureAspect = c.letterbox ? 16.0 / 9 : 0.0;
  return o;
}

// The bytes zelmarCreate allocates, the scaler's own and its threads'.
uint64_t allocatedByCreate(const Case& c, const ZelmarOptions& o, ZelmarScaler** scaler) {
  countedBytes = 0;
  counting = true;
  const ZelmarError e = zelmarCreate(c.dw, c.dh, c.sw, c.sh, &o, scaler);
  counting = false;
  EXPECT_EQ(e, ZELMAR_OK) << nameOf(c);
  return countedBytes;
}

TEST(MemoryAccounting, NeededBytesMatchWhatCreateAllocates) {
  for (const Case& c : kCases) {
    const ZelmarOptions o = optionsOf(c);
    uint64_t needed = 0;
    ASSERT_EQ(zelmarMemoryNeeded(c.dw, c.dh, c.sw, c.sh, &o, &needed), ZELMAR_OK) << nameOf(c);
    ZelmarScaler* scaler = nullptr;
    const uint64_t allocated = allocatedByCreate(c, o, &scaler);
    const double ratio = double(allocated) / double(needed);
    std::printf("%-60s needed %12llu allocated %12llu ratio %.6f\n", nameOf(c).c_str(),
                static_cast<unsigned long long>(needed), static_cast<unsigned long long>(allocated),
                ratio);
    EXPECT_NEAR(ratio, 1.0, 0.01) << nameOf(c);
    zelmarDestroy(scaler);
  }
}

// Under a limit the scaler uses the bands it can afford, and what it
// allocates is still what zelmarMemoryNeeded says under that limit.
TEST(MemoryAccounting, FewerBandsUnderALimitAllocateWhatIsReported) {
  const Case c{1920, 1080, 3840, 2160, ZELMAR_FILTER_CUBIC, 8};
  ZelmarOptions o = optionsOf(c);
  uint64_t one = 0, two = 0;
  o.threads = 1;
  ASSERT_EQ(zelmarMemoryNeeded(c.dw, c.dh, c.sw, c.sh, &o, &one), ZELMAR_OK);
  o.threads = 2;
  ASSERT_EQ(zelmarMemoryNeeded(c.dw, c.dh, c.sw, c.sh, &o, &two), ZELMAR_OK);
  o.threads = 8;
  o.memoryLimit = one + 3 * (two - one) + (two - one) / 2;  // room for 4 bands
  uint64_t needed = 0;
  ASSERT_EQ(zelmarMemoryNeeded(c.dw, c.dh, c.sw, c.sh, &o, &needed), ZELMAR_OK);
  EXPECT_EQ(needed, one + 3 * (two - one));
  ZelmarScaler* scaler = nullptr;
  const uint64_t allocated = allocatedByCreate(c, o, &scaler);
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->bands, 4);
  EXPECT_NEAR(double(allocated) / double(needed), 1.0, 0.01);
  EXPECT_LE(allocated, o.memoryLimit);
  zelmarDestroy(scaler);
}

}  // namespace
