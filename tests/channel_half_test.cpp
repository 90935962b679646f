// SPDX-License-Identifier: MIT
// The exact 2:1 rows of 1, 2 and 3-byte pixels: every kernel set against the
// portable forms byte for byte, over counts around every step width and
// bytes that saturate the cubic both ways. Each source row ends exactly at
// an inaccessible page, so a kernel that reads past its last tap faults, and
// the bytes around each destination must stay as they were. And the
// portable forms against the 4-byte kernels, channel by channel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/kernel_sets.h"
#include "kernels/packed_kernels.h"
#include "support/guarded_pixels.h"

namespace zelmar {
namespace {

constexpr uint8_t kCanaryByte = 0x5A;
constexpr int32_t kMargin = 64;

using HalfRow = void (*)(uint8_t*, const uint8_t*, int32_t);

HalfRow halfRowOf(const PackedKernels& set, int32_t taps, int32_t channels) {
  return taps == 4 ? set.channelHalfRow4[channels - 1] : set.channelHalfRow8[channels - 1];
}

// Source bytes of count outputs: pixels 0 .. 2 (count - 1) + taps - 1.
size_t sourceBytes(int32_t count, int32_t taps, int32_t channels) {
  return count == 0 ? 0 : size_t(2 * (count - 1) + taps) * size_t(channels);
}

enum class Bytes { Random, Zeros, Full, Alternating, Extremes };

std::vector<uint8_t> makeBytes(size_t n, int32_t channels, Bytes kind, std::mt19937& rng) {
  std::vector<uint8_t> bytes(n);
  std::uniform_int_distribution<int> any(0, 255), coin(0, 1);
  for (size_t j = 0; j < n; ++j) {
    switch (kind) {
      case Bytes::Random:
        bytes[j] = uint8_t(any(rng));
        break;
      case Bytes::Zeros:
        bytes[j] = 0;
        break;
      case Bytes::Full:
        bytes[j] = 255;
        break;
      case Bytes::Alternating:  // pixel by pixel
        bytes[j] = (j / size_t(channels)) % 2 ? 255 : 0;
        break;
      case Bytes::Extremes:  // the cubic's overshoot above 255 and below 0
        bytes[j] = coin(rng) ? 255 : 0;
        break;
    }
  }
  return bytes;
}

// Bytes copied so that the last one sits just below an inaccessible page.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t capacity) : pixels_((capacity + 3) / 4) {}
  const uint8_t* place(const std::vector<uint8_t>& bytes) {
    uint8_t* at = reinterpret_cast<uint8_t*>(pixels_.tail(0)) - bytes.size();
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }

 private:
  GuardedPixels pixels_;
};

// The destination of one call with kMargin canary bytes on either side.
std::vector<uint8_t> run(HalfRow kernel, const uint8_t* src, int32_t count, int32_t channels) {
  std::vector<uint8_t> out(size_t(count) * channels + 2 * kMargin, kCanaryByte);
  kernel(out.data() + kMargin, src, count);
  return out;
}

std::vector<int32_t> testCounts() {
  std::vector<int32_t> counts;
  for (int32_t n = 0; n <= 100; ++n) counts.push_back(n);
  for (int32_t n : {127, 128, 129, 1000, 1920, 4099}) counts.push_back(n);
  return counts;
}

TEST(ChannelHalfRows, EverySetMatchesPortableUpToTheLastByte) {
  const PackedKernels& portable = portablePackedKernels();
  std::mt19937 rng(20270102);
  GuardedBytes source(sourceBytes(4099, 8, 3));
  for (const PackedKernels* set : availablePackedKernels()) {
    for (int32_t taps : {4, 8}) {
      for (int32_t channels = 1; channels <= 3; ++channels) {
        const HalfRow kernel = halfRowOf(*set, taps, channels);
        const HalfRow reference = halfRowOf(portable, taps, channels);
        ASSERT_NE(kernel, nullptr);
        for (Bytes kind :
             {Bytes::Random, Bytes::Zeros, Bytes::Full, Bytes::Alternating, Bytes::Extremes}) {
          for (int32_t count : testCounts()) {
            const std::vector<uint8_t> bytes =
                makeBytes(sourceBytes(count, taps, channels), channels, kind, rng);
            const uint8_t* src = source.place(bytes);
            const std::vector<uint8_t> expected = run(reference, src, count, channels);
            const std::vector<uint8_t> actual = run(kernel, src, count, channels);
            ASSERT_EQ(actual, expected) << set->name << " taps " << taps << " channels "
                                        << channels << " count " << count << " bytes "
                                        << int(kind);
          }
        }
      }
    }
  }
}

TEST(ChannelHalfRows, WriteExactlyTheirOutputs) {
  // Against the portable form alone the canaries above prove nothing.
  std::mt19937 rng(7);
  for (const PackedKernels* set : availablePackedKernels())
    for (int32_t taps : {4, 8})
      for (int32_t channels = 1; channels <= 3; ++channels)
        for (int32_t count : {1, 7, 16, 33, 100}) {
          const std::vector<uint8_t> bytes =
              makeBytes(sourceBytes(count, taps, channels), channels, Bytes::Random, rng);
          const std::vector<uint8_t> out =
              run(halfRowOf(*set, taps, channels), bytes.data(), count, channels);
          const size_t written = size_t(count) * channels;
          for (size_t j = 0; j < size_t(kMargin); ++j) {
            ASSERT_EQ(out[j], kCanaryByte) << set->name;
            ASSERT_EQ(out[kMargin + written + j], kCanaryByte) << set->name;
          }
        }
}

TEST(ChannelHalfRows, PortableMatchesTheFourByteKernelsChannelByChannel) {
  const PackedKernels& portable = portablePackedKernels();
  std::mt19937 rng(11);
  std::uniform_int_distribution<uint32_t> any;
  for (int32_t taps : {4, 8}) {
    const auto fourBytes = taps == 4 ? halfRow4Portable : halfRow8Portable;
    for (int32_t channels = 1; channels <= 3; ++channels)
      for (Bytes kind : {Bytes::Random, Bytes::Extremes, Bytes::Alternating}) {
        const int32_t count = 300;
        const std::vector<uint8_t> bytes =
            makeBytes(sourceBytes(count, taps, channels), channels, kind, rng);
        // The same bytes in 4-byte pixels, the unused bytes random.
        std::vector<uint32_t> pixels(bytes.size() / channels);
        for (size_t j = 0; j < pixels.size(); ++j) {
          uint32_t v = any(rng);
          for (int32_t c = 0; c < channels; ++c)
            v = (v & ~(0xFFu << 8 * c)) | uint32_t(bytes[j * channels + c]) << 8 * c;
          pixels[j] = v;
        }
        std::vector<uint32_t> wide(count);
        fourBytes(wide.data(), pixels.data(), count);
        std::vector<uint8_t> narrow(size_t(count) * channels);
        halfRowOf(portable, taps, channels)(narrow.data(), bytes.data(), count);
        for (int32_t i = 0; i < count; ++i)
          for (int32_t c = 0; c < channels; ++c)
            ASSERT_EQ(narrow[size_t(i) * channels + c], uint8_t(wide[i] >> 8 * c))
                << "taps " << taps << " channels " << channels << " pixel " << i;
      }
  }
}

}  // namespace
}  // namespace zelmar
