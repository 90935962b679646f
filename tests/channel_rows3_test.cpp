// SPDX-License-Identifier: MIT
// The row kernels on 3-byte pixels of every kernel set give the portable
// forms' bytes: all counts up to past the sets' groups of eight and a few
// long rows, tap counts from 1 to 33 (the specialised 2, 4, 6 and 8 and the
// loops over tap pairs and quads with every remainder) and those of large
// shrinks, samples that advance by random steps with random phases and
// samples whose phases repeat, exactly or drifting, with one phase changed,
// both rounding terms, weights that drive
// the sums past both saturation limits, and source rows, weight tables and
// destinations that end at an inaccessible page, so that a read or write
// past what the samples name faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/row_geometry.h"
#include "kernels/channel_row_groups.h"
#include "kernels/packed_kernels.h"
#include "kernels/passes.h"
#include "support/guarded_pixels.h"

namespace zelmar {
namespace {

// Bytes that end at an inaccessible page, those below them kept at a
// canary so that stray writes show.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t capacity) : pixels_((capacity + 3) / 4 + 1) {}
  uint8_t* tail(size_t bytes) { return reinterpret_cast<uint8_t*>(pixels_.tail(0)) - bytes; }
  bool intactBelow(size_t bytes) const {
    // Whole words below the tail's first word, and the tail word's bytes
    // below the tail.
    auto& self = const_cast<GuardedBytes&>(*this);
    const size_t words = (bytes + 3) / 4;
    if (!pixels_.intactBelow(words)) return false;
    const uint8_t* word = reinterpret_cast<const uint8_t*>(self.pixels_.tail(words));
    uint8_t canary[4];
    const uint32_t c = GuardedPixels::kCanary;
    std::memcpy(canary, &c, 4);
    for (size_t i = 0; i < words * 4 - bytes; ++i)
      if (word[i] != canary[i]) return false;
    return true;
  }
  void reset() { pixels_.reset(); }

 private:
  GuardedPixels pixels_;
};

enum class Weights { Normal, Extreme };

struct RowCase {
  int32_t count;
  int32_t taps;
  Weights weights;
  int32_t maxAdvance;  // source pixels between samples: 0 .. maxAdvance
  // Or samples at 16.16 steps, which repeat their phases when the step is
  // a ratio of small numbers, with the phase of one sample changed where
  // brokenAt is not -1.
  int32_t step = 0;
  int32_t brokenAt = -1;
};

std::string nameOf(const RowCase& c) {
  return "count " + std::to_string(c.count) + ", taps " + std::to_string(c.taps) +
         (c.weights == Weights::Extreme ? ", extreme weights" : "") +
         (c.step ? ", step " + std::to_string(c.step) + ", broken at " + std::to_string(c.brokenAt)
                 : ", advance up to " + std::to_string(c.maxAdvance));
}

// A source row, a weight table of 256 phases and samples into them, each
// ending at a page end; the row ends with the last sample's last tap.
struct RowInput {
  GuardedBytes srcMemory, weightMemory;
  const uint8_t* src = nullptr;
  const int16_t* weights = nullptr;
  std::vector<RowSample> samples;

  RowInput(const RowCase& c, std::mt19937& rng)
      : srcMemory(size_t(c.count) * (c.maxAdvance + 1) * 3 + size_t(c.taps) * 3 + 64),
        weightMemory(size_t(256) * c.taps * 2) {
    std::uniform_int_distribution<int32_t> advance(0, c.maxAdvance), phase(0, 255);
    if (c.step) {
      samples.resize(size_t(c.count));
      planRowSamples(samples.data(), c.count, c.step / 2, c.step, 0, c.taps);
      if (c.brokenAt >= 0 && c.brokenAt < c.count)
        samples[size_t(c.brokenAt)].weights =
            (samples[size_t(c.brokenAt)].weights + 7 * c.taps) % (256 * c.taps);
    } else {
      int32_t pixel = 0;
      for (int32_t k = 0; k < c.count; ++k) {
        samples.push_back({pixel, phase(rng) * c.taps});
        pixel += advance(rng);
      }
      if (c.count > 0) samples.back().weights = 255 * c.taps;  // the table's last phase
    }
    const int32_t pixels = c.count > 0 ? samples.back().pixel + c.taps : 0;
    uint8_t* row = srcMemory.tail(size_t(pixels) * 3);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    for (int32_t i = 0; i < pixels * 3; ++i) row[i] = uint8_t(byte(rng));
    src = row;
    auto* table = reinterpret_cast<int16_t*>(weightMemory.tail(size_t(256) * c.taps * 2));
    // Normal: phases of a smooth kernel around 16384 in all, with negative
    // lobes. Extreme: any 16-bit weight, so that the sums pass both limits.
    std::uniform_int_distribution<int32_t> any(-32768, 32767), lobe(-3000, 3000);
    for (int32_t p = 0; p < 256; ++p) {
      int32_t total = 0;
      for (int32_t j = 0; j < c.taps; ++j) {
        const int32_t w = c.weights == Weights::Extreme ? any(rng) : lobe(rng);
        table[p * c.taps + j] = int16_t(w);
        total += w;
      }
      if (c.weights == Weights::Normal) {
        const int32_t middle = c.taps / 2;
        table[p * c.taps + middle] = int16_t(table[p * c.taps + middle] + 16384 - total);
      }
    }
    weights = table;
  }
};

std::vector<RowCase> rowCases() {
  std::vector<RowCase> cases;
  const int32_t kTaps[] = {1, 2, 3, 4, 5, 6, 8, 12, 16, 33};
  for (const int32_t taps : kTaps) {
    for (int32_t count = 0; count <= 70; ++count) {
      cases.push_back({count, taps, Weights::Normal, 2});
      cases.push_back({count, taps, Weights::Extreme, count % 2 ? 1 : taps + 2});
    }
    for (const int32_t count : {255, 1023, 3840}) {
      cases.push_back({count, taps, Weights::Normal, 1});
      cases.push_back({count, taps, Weights::Extreme, 3});
    }
  }
  // Phases that repeat every 1, 2, 3, 5, 8 and 16 pixels, and steps that
  // are not exact ratios, whose phases drift; the same with one phase
  // changed in a group and at the row's end.
  const int32_t kSteps[] = {
      2 << 16,       3 << 15,       1 << 15, (2 << 16) / 3,      (1280 << 16) / 1920,
      (5 << 16) / 3, (5 << 16) / 8, 1 << 12, (1920 << 16) / 1281};
  for (const int32_t taps : {2, 4, 6, 8, 9}) {
    for (const int32_t step : kSteps) {
      for (const int32_t count : {8, 63, 64, 300, 1920}) {
        for (const int32_t brokenAt : {-1, count / 2, count - 1})
          cases.push_back({count, taps, Weights::Normal, (step >> 16) + 1, step, brokenAt});
      }
    }
  }
  // The widened kernels of large shrinks.
  cases.push_back({20, 1001, Weights::Normal, 600});
  cases.push_back({37, 258, Weights::Normal, 100});
  return cases;
}

template <typename Lane>
bool sameLanes(const Lane* a, const Lane* b, size_t n, size_t& at) {
  for (at = 0; at < n; ++at)
    if (a[at] != b[at]) return false;
  return true;
}

TEST(ChannelRows3, EverySetGivesThePortableBytes) {
  const PackedKernels& portable = portablePackedKernels();
  std::mt19937 rng(20270102);
  for (const RowCase& c : rowCases()) {
    const RowInput in(c, rng);
    const size_t bytes = size_t(c.count) * 3;
    for (const int32_t half : {0, 8192}) {
      std::vector<uint8_t> expected(bytes + 1);
      portable.channelRow[2](expected.data(), in.src, c.count, in.samples.data(), in.weights,
                             c.taps, half);
      std::vector<int16_t> expectedWide(bytes + 1);
      portable.channelRowWide[2](expectedWide.data(), in.src, c.count, in.samples.data(),
                                 in.weights, c.taps);
      for (const PackedKernels* set : availablePackedKernels()) {
        SCOPED_TRACE(std::string(set->name) + ", " + nameOf(c) + ", half " + std::to_string(half));
        GuardedBytes out(bytes * 2 + 16);
        uint8_t* dst = out.tail(bytes);
        set->channelRow[2](dst, in.src, c.count, in.samples.data(), in.weights, c.taps, half);
        size_t at = 0;
        EXPECT_TRUE(sameLanes(dst, expected.data(), bytes, at)) << "byte " << at;
        EXPECT_TRUE(out.intactBelow(bytes));
        if (half != 0) continue;
        out.reset();
        auto* wide = reinterpret_cast<int16_t*>(out.tail(bytes * 2));
        set->channelRowWide[2](wide, in.src, c.count, in.samples.data(), in.weights, c.taps);
        EXPECT_TRUE(sameLanes(wide, expectedWide.data(), bytes, at)) << "wide lane " << at;
        EXPECT_TRUE(out.intactBelow(bytes * 2));
      }
    }
  }
}

// Rows for the group kernels: samples whose taps start 0 to 4 pixels apart
// (every form of window, and steps longer than a layout serves), at steps that
// repeat their phases and groups or drift, with one phase changed, and at
// random advances; tap counts with and without a pair's lone last tap.
std::vector<RowCase> groupCases() {
  std::vector<RowCase> cases;
  const int32_t kSteps[] = {(1 << 16) / 3,     1 << 15,       (2 << 16) / 3, (1 << 16) + 77,
                            3 << 15,           (1280 << 16) / 1000, 2 << 16, (5 << 16) / 2,
                            3 << 16,           (7 << 16) / 2, 4 << 16};
  for (const int32_t taps : {1, 2, 3, 4, 5, 6, 8, 9, 12, 16, 17}) {
    for (const int32_t step : kSteps)
      for (const int32_t count : {8, 9, 23, 64, 100, 1000})
        for (const int32_t brokenAt : {-1, count / 2})
          cases.push_back({count, taps, Weights::Normal, (step >> 16) + 1, step, brokenAt});
    for (const int32_t advance : {0, 1, 2, 3, 4, 6})
      for (const int32_t count : {8, 17, 40, 333}) {
        cases.push_back({count, taps, Weights::Normal, advance});
        cases.push_back({count, taps, Weights::Extreme, advance});
      }
  }
  return cases;
}

// The rows' ends by the portable form, then the groups that read the row
// itself from their layout: every byte as the portable form gives it, none
// written past the groups' own, none read past the row.
TEST(ChannelRows3, GroupKernelsGiveThePortableBytes) {
  const PackedKernels& portable = portablePackedKernels();
  std::mt19937 rng(20270103);
  bool forms[3] = {}, shared = false;
  for (const RowCase& c : groupCases()) {
    const RowInput in(c, rng);
    const size_t bytes = size_t(c.count) * 3;
    const int32_t pixels = c.count > 0 ? in.samples.back().pixel + c.taps : 0;
    std::vector<uint8_t> storage(channelLayoutBytes(c.taps, c.count));
    const ChannelRowGroups row = layoutChannelGroups(storage.data(), in.samples.data(), c.count,
                                                     pixels, in.weights, c.taps);
    const ChannelGroups groups = row.run(row.head, row.straight, row.straightAlike);
    const int32_t first = std::min(8 * row.head, c.count), done = 8 * row.straight;
    const int32_t after = c.count - first - done;
    if (row.groups.windows.pairs > 0)
      forms[row.groups.windows.pairs - 1 + !row.groups.windows.wideLoads] = true;
    // Layouts shared by groups that are not all alike.
    for (int32_t g = 1; g < groups.groups && !row.straightAlike; ++g)
      shared |= groups.entries[g] < g + row.head && groups.entries[g] != groups.entries[0];
    if (c.step && c.step <= (3 << 16) && c.count >= 64) {
      EXPECT_GT(done, 0) << nameOf(c);
    }
    const RowSample* samples = in.samples.data();
    for (const int32_t half : {0, 8192}) {
      std::vector<uint8_t> expected(bytes + 1);
      portable.channelRow[2](expected.data(), in.src, c.count, in.samples.data(), in.weights,
                             c.taps, half);
      std::vector<int16_t> expectedWide(bytes + 1);
      portable.channelRowWide[2](expectedWide.data(), in.src, c.count, in.samples.data(),
                                 in.weights, c.taps);
      for (const PackedKernels* set : availablePackedKernels()) {
        if (!set->channelRow3Groups) continue;
        SCOPED_TRACE(std::string(set->name) + ", " + nameOf(c) + ", half " + std::to_string(half) +
                     ", groups " + std::to_string(row.head) + " " + std::to_string(row.straight) +
                     " " + std::to_string(row.tail));
        GuardedBytes out(bytes * 2 + 16);
        uint8_t* dst = out.tail(bytes);
        portable.channelRow[2](dst, in.src, first, samples, in.weights, c.taps, half);
        portable.channelRow[2](dst + 3 * (first + done), in.src, after, samples + first + done,
                               in.weights, c.taps, half);
        if (done > 0)
          set->channelRow3Groups(dst + 3 * first, in.src, samples + first, groups, half);
        size_t at = 0;
        EXPECT_TRUE(sameLanes(dst, expected.data(), bytes, at)) << "byte " << at;
        EXPECT_TRUE(out.intactBelow(bytes));
        if (half != 0) continue;
        out.reset();
        auto* wide = reinterpret_cast<int16_t*>(out.tail(bytes * 2));
        portable.channelRowWide[2](wide, in.src, first, samples, in.weights, c.taps);
        portable.channelRowWide[2](wide + 3 * (first + done), in.src, after,
                                   samples + first + done, in.weights, c.taps);
        if (done > 0) set->channelRowWide3Groups(wide + 3 * first, in.src, samples + first, groups);
        EXPECT_TRUE(sameLanes(wide, expectedWide.data(), bytes, at)) << "wide lane " << at;
        EXPECT_TRUE(out.intactBelow(bytes * 2));
      }
    }
  }
  EXPECT_TRUE(forms[0] && forms[1] && forms[2] && shared);
}

// Whole rows through the pass: the groups at the rows' ends read clamped
// copies of them, and give the bytes of the scalar edge pixels; sizes from
// a row of one group to long ones, enlargements and shrinks up to the
// longest step a layout serves, both rounding terms, source rows and
// destinations that end at an inaccessible page.
TEST(ChannelRows3, GroupRowPassGivesThePortablePass) {
  const PackedKernels& portable = portablePackedKernels();
  std::mt19937 rng(20270104);
  struct Sizes {
    int32_t src, dst;
  };
  const Sizes kSizes[] = {{1, 8},     {3, 9},      {5, 16},    {8, 8},     {16, 13},
                          {40, 17},   {33, 64},    {64, 23},   {100, 37},  {1280, 1000},
                          {1920, 640}, {640, 1280}, {321, 1919}, {1919, 641}};
  int32_t grouped = 0;
  for (const Sizes size : kSizes) {
    for (const int32_t taps : {2, 4, 6, 8, 9, 12}) {
      const int32_t step = int32_t((int64_t(size.src) << 16) / size.dst);
      const int32_t start = step / 2 - 32768;
      const int32_t firstTap = 1 - taps / 2;
      std::vector<RowSample> samples(size_t(size.dst));
      planRowSamples(samples.data(), size.dst, start, step, firstTap, taps);
      std::vector<int16_t> table(size_t(256) * taps);
      std::uniform_int_distribution<int32_t> lobe(-3000, 3000), byte(0, 255);
      for (int32_t p = 0; p < 256; ++p) {
        int32_t total = 0;
        int16_t* phase = table.data() + size_t(p) * taps;
        for (int32_t j = 0; j < taps; ++j) total += phase[j] = int16_t(lobe(rng));
        phase[taps / 2] = int16_t(phase[taps / 2] + 16384 - total);
      }
      const size_t srcBytes = size_t(size.src) * 3, dstBytes = size_t(size.dst) * 3;
      GuardedBytes srcMemory(srcBytes);
      uint8_t* src = srcMemory.tail(srcBytes);
      for (size_t i = 0; i < srcBytes; ++i) src[i] = uint8_t(byte(rng));
      const RowRanges ranges =
          rangesWithin(size.dst, size.src, start, step, firstTap, firstTap + taps - 1);
      for (const PackedKernels* set : availablePackedKernels()) {
        const size_t storageBytes = channelGroupStorage(*set, 3, taps, step, size.dst);
        if (storageBytes == 0) continue;
        std::vector<uint8_t> storage(storageBytes);
        ChannelFilter filter;
        filter.channels = 3;
        filter.weights = table.data();
        filter.taps = taps;
        filter.firstTap = firstTap;
        const ChannelFilter plain = filter;
        filter.pixelGroups = layoutChannelGroups(storage.data(), samples.data(), size.dst, size.src,
                                            table.data(), taps);
        if (filter.pixelGroups.groups.groups == 0) continue;
        grouped += 1;
        for (const bool wide : {false, true}) {
          for (const int32_t half : {0, 8192}) {
            if (wide && half == 0) continue;
            filter.half = half;
            ChannelFilter reference = plain;
            reference.half = half;
            SCOPED_TRACE(std::string(set->name) + ", " + std::to_string(size.src) + " -> " +
                         std::to_string(size.dst) + ", taps " + std::to_string(taps) +
                         (wide ? ", wide" : "") + ", half " + std::to_string(half));
            const size_t outBytes = wide ? 2 * dstBytes : dstBytes;
            std::vector<uint8_t> expected(outBytes + 4);
            const RowPass expectedPass = channelRowPass(portable, reference, ranges, start, step,
                                                        size.src, samples.data(), wide);
            expectedPass.run(expectedPass, reinterpret_cast<uint32_t*>(expected.data()),
                             reinterpret_cast<const uint32_t*>(src));
            GuardedBytes out(outBytes);
            uint8_t* dst = out.tail(outBytes);
            const RowPass pass =
                channelRowPass(*set, filter, ranges, start, step, size.src, samples.data(), wide);
            pass.run(pass, reinterpret_cast<uint32_t*>(dst),
                     reinterpret_cast<const uint32_t*>(src));
            size_t at = 0;
            EXPECT_TRUE(sameLanes(dst, expected.data(), outBytes, at)) << "byte " << at;
            EXPECT_TRUE(out.intactBelow(outBytes));
          }
        }
      }
    }
  }
  EXPECT_GT(grouped, 0);
}

// The centred bilinear copy's middle range: columns c and c + 1 of both
// rows, the last pair at the rows' ends.
TEST(ChannelRows3, CentredBilinearGivesThePortableBytes) {
  const PackedKernels& portable = portablePackedKernels();
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> byte(0, 255), fyOf(1, 16383);
  std::uniform_int_distribution<int64_t> fraction(0, (int64_t(1) << 32) - 1);
  const int64_t kSteps[] = {int64_t(1) << 31, (int64_t(2) << 32) / 3, (int64_t(1) << 32) + 12345,
                            (int64_t(5) << 32) / 2, int64_t(1) << 29};
  for (const int64_t step : kSteps) {
    for (int32_t count = 1; count <= 40; ++count) {
      const int64_t position = fraction(rng);
      const int64_t lastColumn = (position + (count - 1) * step) >> 32;
      const size_t bytes = size_t(lastColumn + 2) * 3;
      GuardedBytes rowMemory(bytes), lowerMemory(bytes);
      uint8_t* row = rowMemory.tail(bytes);
      uint8_t* lower = lowerMemory.tail(bytes);
      for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(byte(rng)), lower[i] = uint8_t(byte(rng));
      for (const int32_t fy : {0, fyOf(rng), 16383}) {
        const size_t out = size_t(count) * 3;
        std::vector<uint8_t> expected(out);
        portable.channelBilinearCentred[2](expected.data(), row, lower, count, position, step, fy);
        for (const PackedKernels* set : availablePackedKernels()) {
          SCOPED_TRACE(std::string(set->name) + ", count " + std::to_string(count) + ", step " +
                       std::to_string(step) + ", fy " + std::to_string(fy));
          GuardedBytes dstMemory(out + 16);
          uint8_t* dst = dstMemory.tail(out);
          set->channelBilinearCentred[2](dst, row, lower, count, position, step, fy);
          size_t at = 0;
          EXPECT_TRUE(sameLanes(dst, expected.data(), out, at)) << "byte " << at;
          EXPECT_TRUE(dstMemory.intactBelow(out));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelmar
