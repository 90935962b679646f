// SPDX-License-Identifier: MIT
// The grouped rows of 1- and 2-byte pixels: the layout read back by the
// portable group kernels gives channelRow's bytes, and every set's group
// kernels give the portable ones, over channels, even tap counts, ratios
// that enlarge and shrink (with drifting and random phases), counts, and
// weights that saturate. Source rows end at an inaccessible page, and so
// do the destinations, at the last grouped byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/byte_row_groups.h"
#include "kernels/fixed_point.h"
#include "kernels/kernel_sets.h"
#include "support/guarded_pixels.h"

namespace zelmar {
namespace {

// Values copied so that the last one sits just below an inaccessible page.
class Guarded {
 public:
  explicit Guarded(size_t bytes) : pixels_((bytes + 3) / 4) {}
  template <typename T>
  T* place(const std::vector<T>& values) {
    T* at = end<T>(values.size());
    if (!values.empty()) std::memcpy(at, values.data(), values.size() * sizeof(T));
    return at;
  }
  template <typename T>
  T* end(size_t n) {
    return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(pixels_.tail(0)) - n * sizeof(T));
  }

 private:
  GuardedPixels pixels_;
};

std::vector<int16_t> weightTable(int32_t taps, bool extreme, std::mt19937& rng) {
  std::vector<int16_t> table(size_t(kPhases) * size_t(taps));
  std::uniform_int_distribution<int32_t> lobe(-20000, 20000), any(-32768, 32767);
  for (int32_t p = 0; p < kPhases; ++p) {
    int32_t sum = 0;
    for (int32_t j = 0; j < taps; ++j) {
      const int32_t v = extreme ? ((rng() & 3) == 0 ? 32767 : (rng() & 3) == 0 ? -32768 : any(rng))
                                : lobe(rng) / taps;
      table[size_t(p * taps + j)] = int16_t(v);
      sum += v;
    }
    if (!extreme) {
      int16_t& middle = table[size_t(p * taps + taps / 2)];
      middle = int16_t(std::clamp(middle + kWeightOne - sum, -32768, 32767));
    }
  }
  return table;
}

// The samples of a row's middle range as the engine plans them (16.16
// positions, the step truncated), or with random phases at the same pixels.
std::vector<RowSample> rowSamples(int32_t source, int32_t destination, int32_t taps,
                                  bool randomPhases, std::mt19937& rng) {
  const int32_t step = int32_t((int64_t(source) << 16) / destination);
  const int32_t start = (step - 65536) >> 1;
  std::vector<RowSample> samples;
  for (int32_t k = 0; k < destination; ++k) {
    const int32_t position = start + k * step;
    const int32_t first = (position >> 16) + 1 - taps / 2;
    const int32_t phase = randomPhases ? int32_t(rng() % kPhases) : (position >> 8) & 255;
    if (first >= 0 && first + taps <= source) samples.push_back({first, phase * taps});
  }
  return samples;
}

struct Case {
  int32_t channels, taps, source, destination;
  bool randomPhases, extreme;
  size_t skip;  // samples dropped from the front, off the groups' alignment
};

std::string describe(const Case& c) {
  return "channels " + std::to_string(c.channels) + " taps " + std::to_string(c.taps) + " " +
         std::to_string(c.source) + " to " + std::to_string(c.destination) + " random phases " +
         std::to_string(c.randomPhases) + " extreme " + std::to_string(c.extreme) + " skip " +
         std::to_string(c.skip);
}

std::vector<Case> cases() {
  std::vector<Case> out;
  // Enlargements, 2:1 to beyond 4:1 shrinks, periodic and drifting ratios,
  // and short rows.
  const int32_t ratios[][2] = {{640, 1280}, {1280, 1920}, {320, 1920}, {300, 1000}, {1920, 1280},
                               {1280, 1000}, {1920, 1080}, {1000, 563}, {1920, 640}, {3840, 1280},
                               {1920, 960},  {1600, 400},  {2000, 420}, {90, 67},    {40, 23},
                               {37, 11},     {24, 96}};
  for (int32_t channels : {1, 2})
    for (int32_t taps = 2; taps <= 18; taps += 2)
      for (const auto& r : ratios)
        for (bool randomPhases : {false, true})
          out.push_back({channels, taps, r[0], r[1], randomPhases, (taps + r[1]) % 3 == 0,
                         size_t(randomPhases ? 3 : 0)});
  return out;
}

TEST(ByteRowGroups, LaidOutRowsGiveThePixelByPixelBytesOnEverySet) {
  std::mt19937 rng(20270102);
  Guarded source(64 * 1024), narrow(64 * 1024), wide(128 * 1024);
  const PackedKernels& portable = portablePackedKernels();
  using Narrow = void (*)(uint8_t*, const uint8_t*, const ByteRowGroups&, int32_t, int32_t);
  using Wide = void (*)(int16_t*, const uint8_t*, const ByteRowGroups&, int32_t);
  const Narrow portableNarrow[] = {channelRowGroups1Portable, channelRowGroups2Portable};
  const Wide portableWide[] = {channelRowGroupsWide1Portable, channelRowGroupsWide2Portable};
  for (const Case& c : cases()) {
    std::vector<RowSample> samples =
        rowSamples(c.source, c.destination, c.taps, c.randomPhases, rng);
    samples.erase(samples.begin(),
                  samples.begin() + std::ptrdiff_t(std::min(c.skip, samples.size())));
    if (samples.empty()) continue;
    const int32_t count = int32_t(samples.size()), n = c.channels, index = n - 1;
    const std::vector<int16_t> weights = weightTable(c.taps, c.extreme, rng);
    std::vector<uint8_t> row(size_t(samples.back().pixel + c.taps) * size_t(n));
    for (uint8_t& b : row) b = c.extreme && (rng() & 1) ? 255 : uint8_t(rng());
    const uint8_t* src = source.place(row);
    std::vector<int32_t> records(size_t(count) * size_t(n) / 8 * size_t(byteGroupWords(c.taps)));
    const ByteRowGroups groups =
        layoutByteRowGroups(records.data(), samples.data(), count, weights.data(), c.taps, n);
    if (groups.groups == 0) continue;
    const size_t bytes = size_t(groups.groups) * 8;
    ASSERT_LE(bytes, size_t(count) * size_t(n)) << describe(c);
    ASSERT_EQ(bytes % size_t(n), 0u) << describe(c);
    for (int32_t half : {0, 8192}) {
      std::vector<uint8_t> expected(size_t(count) * size_t(n));
      portable.channelRow[index](expected.data(), src, count, samples.data(), weights.data(),
                                 c.taps, half);
      expected.resize(bytes);
      uint8_t* out = narrow.end<uint8_t>(bytes);
      portableNarrow[index](out, src, groups, c.taps, half);
      ASSERT_EQ(std::vector<uint8_t>(out, out + bytes), expected) << "portable " << describe(c);
      for (const PackedKernels* set : availablePackedKernels()) {
        if (!set->channelRowGroups[index]) continue;
        std::memset(out, 0x5A, bytes);
        set->channelRowGroups[index](out, src, groups, c.taps, half);
        ASSERT_EQ(std::vector<uint8_t>(out, out + bytes), expected)
            << set->name << " " << describe(c) << " half " << half;
      }
    }
    std::vector<int16_t> expected(size_t(count) * size_t(n));
    portable.channelRowWide[index](expected.data(), src, count, samples.data(), weights.data(),
                                   c.taps);
    expected.resize(bytes);
    int16_t* out = wide.end<int16_t>(bytes);
    portableWide[index](out, src, groups, c.taps);
    ASSERT_EQ(std::vector<int16_t>(out, out + bytes), expected) << "portable wide " << describe(c);
    for (const PackedKernels* set : availablePackedKernels()) {
      if (!set->channelRowGroupsWide[index]) continue;
      std::memset(out, 0x5A, bytes * sizeof(int16_t));
      set->channelRowGroupsWide[index](out, src, groups, c.taps);
      ASSERT_EQ(std::vector<int16_t>(out, out + bytes), expected)
          << set->name << " wide " << describe(c);
    }
  }
}

// The rows of the common ratios are laid out but for their last groups,
// whose windows would pass the row's last tap; those of exact ratios whose
// period divides a group's pixels as one record stepped along the row.
TEST(ByteRowGroups, CommonRatiosAreLaidOutToNearTheirEnd) {
  std::mt19937 rng(3);
  const int32_t rows[][3] = {{640, 1280, 4}, {1280, 1920, 4}, {1920, 1280, 8}, {1280, 1000, 8},
                             {1920, 640, 12}, {3840, 1280, 12}};
  for (int32_t channels : {1, 2})
    for (const auto& r : rows) {
      const std::vector<RowSample> samples = rowSamples(r[0], r[1], r[2], false, rng);
      const std::vector<int16_t> weights = weightTable(r[2], false, rng);
      const int32_t count = int32_t(samples.size());
      std::vector<int32_t> records(size_t(count) * size_t(channels) / 8 *
                                   size_t(byteGroupWords(r[2])));
      const ByteRowGroups groups = layoutByteRowGroups(records.data(), samples.data(), count,
                                                       weights.data(), r[2], channels);
      EXPECT_GE(groups.groups * 8, count * channels - 64)
          << channels << " channels " << r[0] << " to " << r[1];
      const bool exact = r[1] == 2 * r[0] || r[0] == 3 * r[1] || 2 * r[0] == 3 * r[1];
      EXPECT_EQ(groups.advance != 0, exact) << channels << " channels " << r[0] << " to " << r[1];
      // An enlargement's groups read few enough pixels for one window of both lanes.
      EXPECT_EQ(groups.shared, r[1] > r[0]) << channels << " channels " << r[0] << " to " << r[1];
    }
}

}  // namespace
}  // namespace zelmar
