// SPDX-License-Identifier: MIT
// The row kernels for pixels of 1, 2 or 3 bytes: every kernel set against
// the portable forms byte for byte, over tap counts, counts, samples as real
// rows make them (and repeated ones), whole rows as the engine plans them
// and weights that saturate both ways.
// Every source row ends exactly at a page boundary followed by an
// inaccessible page, so a kernel that reads past its last tap faults. And
// the portable forms against the 4-byte kernels, channel by channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "kernels/packed_kernels.h"
#include "support/guarded_pixels.h"

namespace zelmar {
namespace {

constexpr uint8_t kCanaryByte = 0x5A;

// Bytes (or 16-bit weights) copied so that the last one sits just below an
// inaccessible page.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t capacity) : pixels_((capacity + 3) / 4) {}
  template <typename T>
  const T* place(const std::vector<T>& values) {
    auto* end = reinterpret_cast<uint8_t*>(pixels_.tail(0));
    T* at = reinterpret_cast<T*>(end - values.size() * sizeof(T));
    if (!values.empty()) std::memcpy(at, values.data(), values.size() * sizeof(T));
    return at;
  }

 private:
  GuardedPixels pixels_;
};

enum class Weights { Realistic, Extreme, AllMax, AllMin };
enum class Bytes { Random, Extremes, Bright };

std::vector<int16_t> weightTable(int32_t taps, Weights kind, std::mt19937& rng) {
  std::vector<int16_t> table(size_t(kPhases) * taps);
  std::uniform_int_distribution<int32_t> lobe(-20000, 20000), any(-32768, 32767), pick(0, 2);
  for (int32_t p = 0; p < kPhases; ++p) {
    int16_t* w = table.data() + size_t(p) * taps;
    int32_t sum = 0;
    for (int32_t j = 0; j < taps; ++j) {
      int32_t v = 0;
      switch (kind) {
        case Weights::Realistic:
          v = lobe(rng) / taps;
          break;
        case Weights::Extreme:
          v = pick(rng) == 0 ? -32768 : pick(rng) == 0 ? 32767 : any(rng);
          break;
        case Weights::AllMax:
          v = 32767;
          break;
        case Weights::AllMin:
          v = -32768;
          break;
      }
      w[j] = int16_t(v);
      sum += v;
    }
    // Realistic phases add up to one, as the filters' tables do.
    if (kind == Weights::Realistic)
      w[taps / 2] = int16_t(std::clamp(w[taps / 2] + kWeightOne - sum, -32768, 32767));
  }
  return table;
}

std::vector<uint8_t> randomBytes(size_t n, Bytes kind, std::mt19937& rng) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) {
    const uint32_t r = uint32_t(rng());
    b = kind == Bytes::Random     ? uint8_t(r)
        : kind == Bytes::Extremes ? uint8_t((r & 1) ? 255 : 0)
                                  : uint8_t((r & 7) ? 255 : r >> 8);
  }
  return bytes;
}

// Monotone first taps with random phases, as a row's plan gives them; a
// spread of 0 repeats one pixel throughout. With a period the phases repeat
// every period pixels, as they do in a 2x or 4x enlargement.
std::vector<RowSample> randomSamples(int32_t count, int32_t taps, int32_t spread, std::mt19937& rng,
                                     int32_t period = 0) {
  std::vector<RowSample> samples(static_cast<size_t>(count));
  std::uniform_int_distribution<int32_t> advance(0, spread), phase(0, kPhases - 1);
  std::vector<int32_t> phases(size_t(std::max(period, 1)));
  for (int32_t& p : phases) p = phase(rng);
  int32_t pixel = int32_t(rng() % 3);
  for (size_t k = 0; k < samples.size(); ++k) {
    samples[k] = {pixel, (period ? phases[k % size_t(period)] : phase(rng)) * taps};
    pixel += period ? int32_t(k % size_t(period) == size_t(period) - 1) : advance(rng);
  }
  return samples;
}

// Source pixels the samples read: up to the last one's last tap.
int32_t sourcePixels(const std::vector<RowSample>& samples, int32_t taps) {
  return samples.empty() ? 0 : samples.back().pixel + taps;
}

struct RowCase {
  int32_t channels, taps, count, spread;
  Weights weights;
  Bytes bytes;
  int32_t period = 0;
};

std::string describe(const PackedKernels& set, const RowCase& c, int32_t half) {
  return std::string(set.name) + " channels " + std::to_string(c.channels) + " taps " +
         std::to_string(c.taps) + " count " + std::to_string(c.count) + " spread " +
         std::to_string(c.spread) + " weights " + std::to_string(int(c.weights)) + " bytes " +
         std::to_string(int(c.bytes)) + " period " + std::to_string(c.period) + " half " +
         std::to_string(half);
}

std::vector<RowCase> rowCases() {
  std::vector<RowCase> cases;
  const int32_t tapCounts[] = {1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 24, 33};
  const Weights weightKinds[] = {Weights::Realistic, Weights::Extreme};
  for (int32_t channels = 1; channels <= 3; ++channels)
    for (int32_t taps : tapCounts) {
      for (int32_t count = 0; count <= 70; ++count)
        cases.push_back({channels, taps, count, 3, weightKinds[count % 2],
                         count % 3 == 0 ? Bytes::Extremes : Bytes::Random});
      for (int32_t count : {257, 1001})
        for (Weights w : weightKinds) cases.push_back({channels, taps, count, 2, w, Bytes::Random});
      // Enlarging (many repeats), shrinking (long strides) and one pixel throughout.
      cases.push_back({channels, taps, 67, 1, Weights::Realistic, Bytes::Random});
      cases.push_back({channels, taps, 67, 9, Weights::Extreme, Bytes::Random});
      cases.push_back({channels, taps, 33, 0, Weights::Extreme, Bytes::Bright});
      // Phases repeating every 1, 2, 3 or 4 pixels, the first tap one on at the end of each.
      for (int32_t period : {1, 2, 3, 4})
        for (int32_t count : {16, 47, 200})
          cases.push_back({channels, taps, count, 0, Weights::Extreme, Bytes::Random, period});
    }
  // Sums beyond the signed 16-bit range after the shift, both ways: only
  // the first of the two saturating packs catches them.
  for (int32_t channels = 1; channels <= 3; ++channels)
    for (Weights w : {Weights::AllMax, Weights::AllMin})
      for (int32_t taps : {4, 128}) cases.push_back({channels, taps, 45, 3, w, Bytes::Bright});
  return cases;
}

TEST(ChannelRows, EverySetMatchesThePortableForms) {
  std::mt19937 rng(20270102);
  GuardedBytes source(64 * 1024), table(2 * kPhases * 128 + 64);
  const PackedKernels& portable = portablePackedKernels();
  for (const RowCase& c : rowCases()) {
    const std::vector<int16_t> weights = weightTable(c.taps, c.weights, rng);
    const std::vector<RowSample> samples = randomSamples(c.count, c.taps, c.spread, rng, c.period);
    const std::vector<uint8_t> row =
        randomBytes(size_t(sourcePixels(samples, c.taps)) * c.channels, c.bytes, rng);
    const uint8_t* src = source.place(row);
    const int16_t* w = table.place(weights);
    const size_t n = size_t(c.count) * c.channels;
    const int index = c.channels - 1;
    for (const PackedKernels* set : availablePackedKernels()) {
      for (int32_t half : {0, 8192}) {
        std::vector<uint8_t> expected(n + 16, kCanaryByte), actual(n + 16, kCanaryByte);
        portable.channelRow[index](expected.data(), src, c.count, samples.data(), w, c.taps, half);
        set->channelRow[index](actual.data(), src, c.count, samples.data(), w, c.taps, half);
        ASSERT_EQ(expected, actual) << describe(*set, c, half);
      }
      std::vector<int16_t> expected(n + 8, int16_t(0x5A5A)), actual(n + 8, int16_t(0x5A5A));
      portable.channelRowWide[index](expected.data(), src, c.count, samples.data(), w, c.taps);
      set->channelRowWide[index](actual.data(), src, c.count, samples.data(), w, c.taps);
      ASSERT_EQ(expected, actual) << "wide " << describe(*set, c, 512);
    }
  }
}

// The samples of a whole row as the engine plans them: centred positions
// start + k * step with the step truncated, so that the phases cycle with
// the ratio's period (2 at 3:2, 3 at 2:3, 5, 7, 9 at 16:9) and drift by a
// unit of the step now and then. Only the pixels whose taps lie inside the
// source are kept, as the middle range of a row is.
std::vector<RowSample> engineSamples(int32_t source, int32_t destination, int32_t taps) {
  const int32_t step = int32_t((int64_t(source) << 16) / destination);
  const int32_t start = (step - 65536) >> 1;
  std::vector<RowSample> samples;
  for (int32_t k = 0; k < destination; ++k) {
    const int32_t position = start + k * step;
    const int32_t first = taps == 4 ? (position >> 16) - 1 : (position >> 16) + 1 - taps / 2;
    if (first >= 0 && first + taps <= source)
      samples.push_back({first, ((position >> 8) & 255) * taps});
  }
  return samples;
}

TEST(ChannelRows, EverySetMatchesThePortableFormsOnEngineRows) {
  std::mt19937 rng(5);
  GuardedBytes source(64 * 1024), table(2 * kPhases * 8 + 64);
  const PackedKernels& portable = portablePackedKernels();
  // Source and destination widths: periods 2, 3, 5, 7 and 9, with and
  // without drift, enlarging and shrinking, 2x, and shrinks whose groups of
  // taps just fit or just miss 16 bytes.
  const int32_t ratios[][2] = {{1920, 1280}, {1280, 1920}, {1920, 1440}, {640, 960},   {1280, 1600},
                               {1400, 1000}, {1280, 1792}, {1000, 700},  {1920, 1080}, {1280, 720},
                               {960, 1920},  {1000, 1917}, {1920, 768},  {1920, 560},  {1920, 600}};
  for (int32_t channels = 1; channels <= 3; ++channels)
    for (int32_t taps : {2, 4, 6, 8})
      for (const auto& ratio : ratios) {
        const std::vector<RowSample> all = engineSamples(ratio[0], ratio[1], taps);
        const Weights kind = (ratio[0] + taps) % 2 ? Weights::Extreme : Weights::Realistic;
        const std::vector<int16_t> weights = weightTable(taps, kind, rng);
        const int16_t* w = table.place(weights);
        // The whole row, and a part of it that starts off the groups' alignment.
        for (size_t skip : {size_t(0), size_t(5)}) {
          const std::vector<RowSample> samples(all.begin() + std::ptrdiff_t(skip), all.end());
          const int32_t count = int32_t(samples.size());
          const std::vector<uint8_t> row =
              randomBytes(size_t(sourcePixels(samples, taps)) * channels, Bytes::Random, rng);
          const uint8_t* src = source.place(row);
          const size_t n = size_t(count) * channels;
          const int index = channels - 1;
          const std::string what = " channels " + std::to_string(channels) + " taps " +
                                   std::to_string(taps) + " " + std::to_string(ratio[0]) + " to " +
                                   std::to_string(ratio[1]) + " skip " + std::to_string(skip);
          for (const PackedKernels* set : availablePackedKernels()) {
            for (int32_t half : {0, 8192}) {
              std::vector<uint8_t> expected(n + 16, kCanaryByte), actual(n + 16, kCanaryByte);
              portable.channelRow[index](expected.data(), src, count, samples.data(), w, taps,
                                         half);
              set->channelRow[index](actual.data(), src, count, samples.data(), w, taps, half);
              ASSERT_EQ(expected, actual) << set->name << what << " half " << half;
            }
            std::vector<int16_t> expected(n + 8, int16_t(0x5A5A)), actual(n + 8, int16_t(0x5A5A));
            portable.channelRowWide[index](expected.data(), src, count, samples.data(), w, taps);
            set->channelRowWide[index](actual.data(), src, count, samples.data(), w, taps);
            ASSERT_EQ(expected, actual) << set->name << " wide" << what;
          }
        }
      }
}

// 32.32 positions as the centred copy's middle range gives them.
struct CentredCase {
  int32_t channels, count;
  double start, step;
  int32_t fy;
  Bytes bytes;
};

TEST(ChannelRows, EverySetMatchesThePortableCentredBilinear) {
  std::mt19937 rng(7);
  GuardedBytes upperRow(64 * 1024), lowerRow(64 * 1024);
  const PackedKernels& portable = portablePackedKernels();
  std::vector<CentredCase> cases;
  const double steps[] = {0.1, 0.37, 0.5, 0.999, 1.0, 1.61, 3.3};
  const int32_t rowWeights[] = {0, 1, 8192, 16383, 5000};
  for (int32_t channels = 1; channels <= 3; ++channels)
    for (int32_t count = 0; count <= 70; ++count)
      cases.push_back({channels, count, 0.3 + count * 0.01, steps[count % 7], rowWeights[count % 5],
                       count % 4 == 0 ? Bytes::Extremes : Bytes::Random});
  for (int32_t channels = 1; channels <= 3; ++channels)
    for (double step : steps)
      for (int32_t fy : rowWeights)
        cases.push_back({channels, 1003, 0.75, step, fy, Bytes::Random});
  for (const CentredCase& c : cases) {
    const uint64_t one = uint64_t(1) << 32;
    const int64_t position = int64_t(c.start * double(one)) + kHalfWeightUnit;
    const int64_t step = int64_t(c.step * double(one));
    const int64_t lastColumn =
        c.count ? (position + int64_t(c.count - 1) * step) >> 32 : int64_t(-1);
    const size_t rowBytes = size_t(lastColumn + 2) * c.channels;
    const uint8_t* row = upperRow.place(randomBytes(rowBytes, c.bytes, rng));
    const uint8_t* lower = lowerRow.place(randomBytes(rowBytes, c.bytes, rng));
    const size_t n = size_t(c.count) * c.channels;
    const int index = c.channels - 1;
    std::vector<uint8_t> expected(n + 16, kCanaryByte);
    portable.channelBilinearCentred[index](expected.data(), row, lower, c.count, position, step,
                                           c.fy);
    for (const PackedKernels* set : availablePackedKernels()) {
      std::vector<uint8_t> actual(n + 16, kCanaryByte);
      set->channelBilinearCentred[index](actual.data(), row, lower, c.count, position, step, c.fy);
      ASSERT_EQ(expected, actual) << set->name << " channels " << c.channels << " count " << c.count
                                  << " step " << c.step << " fy " << c.fy;
    }
  }
}

// The weights of a channel phase as a packed TapTable phase holds them:
// word j carries taps j & ~1 (low half) and j | 1 (high half).
std::vector<int32_t> packedTable(const std::vector<int16_t>& weights, int32_t taps) {
  std::vector<int32_t> packed(weights.size());
  for (size_t p = 0; p < weights.size(); p += size_t(taps))
    for (int32_t j = 0; j < taps; ++j) {
      const int32_t pair = j & ~1;
      packed[p + j] = int32_t(uint32_t(uint16_t(weights[p + pair])) |
                              uint32_t(uint16_t(weights[p + pair + 1])) << 16);
    }
  return packed;
}

// 4-byte pixels whose first channels bytes are the channel row's, the rest
// random (they must not reach the channels compared).
std::vector<uint32_t> asFourBytePixels(const std::vector<uint8_t>& row, int32_t channels,
                                       std::mt19937& rng) {
  std::vector<uint32_t> pixels(row.size() / size_t(channels));
  for (size_t i = 0; i < pixels.size(); ++i) {
    uint32_t v = uint32_t(rng());
    for (int32_t c = 0; c < channels; ++c)
      v = (v & ~(0xFFu << (8 * c))) | uint32_t(row[i * size_t(channels) + size_t(c)]) << (8 * c);
    pixels[i] = v;
  }
  return pixels;
}

TEST(ChannelRows, EachChannelIsTheSameChannelOfTheFourByteKernels) {
  std::mt19937 rng(11);
  const PackedKernels& portable = portablePackedKernels();
  for (int32_t channels = 1; channels <= 3; ++channels)
    for (int32_t taps : {2, 4, 6, 8, 16})
      for (Weights kind : {Weights::Realistic, Weights::Extreme}) {
        const int32_t count = 77;
        const std::vector<int16_t> weights = weightTable(taps, kind, rng);
        const std::vector<RowSample> samples = randomSamples(count, taps, 3, rng);
        const std::vector<uint8_t> row =
            randomBytes(size_t(sourcePixels(samples, taps)) * channels, Bytes::Random, rng);
        const std::vector<uint32_t> pixels = asFourBytePixels(row, channels, rng);
        const std::vector<int32_t> packed = packedTable(weights, taps);
        std::vector<uint8_t> bytes(size_t(count) * channels);
        std::vector<uint32_t> four(static_cast<size_t>(count));
        portable.channelRow[channels - 1](bytes.data(), row.data(), count, samples.data(),
                                          weights.data(), taps, 8192);
        tapRowPortable(four.data(), pixels.data(), count, samples.data(), packed.data(), taps);
        std::vector<int16_t> lanes(size_t(count) * channels);
        std::vector<uint64_t> wide(static_cast<size_t>(count));
        if (taps == 4) {
          portable.channelRowWide[channels - 1](lanes.data(), row.data(), count, samples.data(),
                                                weights.data(), taps);
          cubicRowWidePortable(wide.data(), pixels.data(), count, samples.data(), packed.data());
        }
        for (int32_t k = 0; k < count; ++k)
          for (int32_t c = 0; c < channels; ++c) {
            const size_t at = size_t(k) * channels + size_t(c);
            ASSERT_EQ(bytes[at], uint8_t(four[size_t(k)] >> (8 * c)))
                << "channels " << channels << " taps " << taps << " pixel " << k;
            if (taps == 4) {
              ASSERT_EQ(lanes[at], int16_t(uint16_t(wide[size_t(k)] >> (16 * c))))
                  << "wide, channels " << channels << " pixel " << k;
            }
          }
      }
}

}  // namespace
}  // namespace zelmar
