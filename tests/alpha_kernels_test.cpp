// SPDX-License-Identifier: MIT
// The alpha rows of every packed kernel set: the premultiplication, the
// division back, the clearing of transparent pixels and the clamp to alpha,
// each against its defining quotient for every pair of colour and alpha
// bytes, and each set against the portable one, byte for byte, at every
// width from 1 to 300 with rows that end at an inaccessible page, on pixels
// of every alpha and on runs of opaque and transparent ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kernels/packed_kernels.h"
#include "support/guarded_pixels.h"

namespace zelmar {
namespace {

// The definitions, in plain integer division. c x a / 255 is never a half.
uint32_t premultipliedByte(uint32_t c, uint32_t a) { return (2 * c * a + 255) / 510; }
// round(c x 255 / a), halves up, at most 255.
uint32_t dividedByte(uint32_t c, uint32_t a) {
  const uint32_t q = (510 * c + a) / (2 * a);
  return q < 255 ? q : 255;
}

uint32_t pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}
uint32_t byteOf(uint32_t p, int32_t i) { return p >> (8 * i) & 0xFF; }

// Every colour byte value with every alpha, in each colour position: pixel
// 256 a + c holds c in blue, 255 - c in green and 37 c mod 256 in red.
std::vector<uint32_t> everyPair() {
  std::vector<uint32_t> row(65536);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) row[256 * a + c] = pixel(c, 255 - c, 37 * c & 0xFF, a);
  return row;
}

// A row function under test, in place or from a source.
struct AlphaKernel {
  const char* name;
  void (*PackedKernels::*inPlace)(uint32_t*, int32_t);
  void (*PackedKernels::*copying)(uint32_t*, const uint32_t*, int32_t);
  uint32_t (*expected)(uint32_t);  // the definition, pixel by pixel
};

void runKernel(const PackedKernels& set, const AlphaKernel& k, uint32_t* dst, const uint32_t* src,
               int32_t count) {
  if (k.copying) {
    (set.*k.copying)(dst, src, count);
  } else {
    std::copy(src, src + count, dst);
    (set.*k.inPlace)(dst, count);
  }
}

const AlphaKernel kKernels[] = {
    {"premultiplyRow", nullptr, &PackedKernels::premultiplyRow,
     [](uint32_t p) {
       const uint32_t a = byteOf(p, 3);
       return pixel(premultipliedByte(byteOf(p, 0), a), premultipliedByte(byteOf(p, 1), a),
                    premultipliedByte(byteOf(p, 2), a), a);
     }},
    {"unpremultiplyRow", &PackedKernels::unpremultiplyRow, nullptr,
     [](uint32_t p) {
       const uint32_t a = byteOf(p, 3);
       if (a == 0) return 0u;
       return pixel(dividedByte(byteOf(p, 0), a), dividedByte(byteOf(p, 1), a),
                    dividedByte(byteOf(p, 2), a), a);
     }},
    {"clearTransparentRow", &PackedKernels::clearTransparentRow, nullptr,
     [](uint32_t p) { return byteOf(p, 3) == 0 ? 0u : p; }},
    {"clampToAlphaRow", &PackedKernels::clampToAlphaRow, nullptr,
     [](uint32_t p) {
       const uint32_t a = byteOf(p, 3);
       return pixel(std::min(byteOf(p, 0), a), std::min(byteOf(p, 1), a),
                    std::min(byteOf(p, 2), a), a);
     }},
};

// Every set, the portable one first, gives the definition for every pair of
// colour and alpha, so that no rounding shortcut is off for any byte.
TEST(AlphaKernels, EverySetGivesTheDefinitionForEveryColourAndAlpha) {
  const std::vector<uint32_t> source = everyPair();
  std::vector<uint32_t> out(source.size());
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const AlphaKernel& k : kKernels) {
      runKernel(*set, k, out.data(), source.data(), int32_t(source.size()));
      for (std::size_t i = 0; i < source.size(); ++i)
        ASSERT_EQ(out[i], k.expected(source[i]))
            << set->name << " " << k.name << ": colour " << (i & 255) << ", alpha " << (i >> 8)
            << ", pixel 0x" << std::hex << source[i];
    }
  }
}

// Round trips: premultiplying and dividing back returns every colour of an
// opaque pixel, and every colour that alpha can hold apart, c x a / 255 of
// them, within the step 255 / a between them.
TEST(AlphaKernels, DividingBackUndoesThePremultiplication) {
  const PackedKernels& portable = portablePackedKernels();
  std::vector<uint32_t> row = everyPair();
  const std::vector<uint32_t> source = row;
  portable.premultiplyRow(row.data(), row.data(), int32_t(row.size()));
  portable.unpremultiplyRow(row.data(), int32_t(row.size()));
  for (std::size_t i = 0; i < row.size(); ++i) {
    const uint32_t a = uint32_t(i >> 8);
    if (a == 0) {
      ASSERT_EQ(row[i], 0u) << i;
      continue;
    }
    for (int32_t c = 0; c < 3; ++c) {
      const int32_t back = int32_t(byteOf(row[i], c)), was = int32_t(byteOf(source[i], c));
      if (a == 255) {
        ASSERT_EQ(back, was) << i;
      }
      ASSERT_LE(std::abs(back - was), int32_t(128 / a) + 1) << "colour " << was << " alpha " << a;
    }
  }
}

// OpaqueRuns: sixteen opaque pixels, then eight of any alpha, from three
// pixels into the row: steps of eight and sixteen pixels meet all-opaque
// halves beside others.
enum class PixelKind { Random, Transparent, Opaque, ColourAboveAlpha, OpaqueRuns };

void fillPixels(uint32_t* p, int32_t n, PixelKind kind, std::mt19937& rng) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t v = uint32_t(rng());
    switch (kind) {
      case PixelKind::Random: break;
      case PixelKind::Transparent: if (rng() & 1) v &= 0x00FFFFFFu; break;
      case PixelKind::Opaque: v |= 0xFF000000u; break;
      case PixelKind::ColourAboveAlpha: v = (v & 0x00FFFFFFu) | (v & 0x0F000000u); break;
      case PixelKind::OpaqueRuns: if (i % 24 < 3 || i % 24 >= 11) v |= 0xFF000000u; break;
    }
    p[i] = v;
  }
}

// Every set against the portable one at every width to 300, in place and
// from a source, rows ending at a guard page: nothing past count is read
// or written, and nothing before the row.
TEST(AlphaKernels, EverySetMatchesPortableAtEveryWidth) {
  constexpr int32_t kMaxCount = 300;
  std::mt19937 rng(25);
  GuardedPixels srcBuf(kMaxCount + 16), dstBuf(kMaxCount + 16);
  const PixelKind kinds[] = {PixelKind::Random, PixelKind::Transparent, PixelKind::Opaque,
                             PixelKind::ColourAboveAlpha, PixelKind::OpaqueRuns};
  std::vector<const PackedKernels*> sets = availablePackedKernels();
  sets.erase(sets.begin());
  for (const PackedKernels* set : sets) {
    for (const AlphaKernel& k : kKernels) {
      for (PixelKind kind : kinds) {
        for (int32_t count = 1; count <= kMaxCount; ++count) {
          uint32_t* src = srcBuf.tail(std::size_t(count));
          fillPixels(src, count, kind, rng);
          std::vector<uint32_t> want(static_cast<std::size_t>(count));
          runKernel(portablePackedKernels(), k, want.data(), src, count);
          dstBuf.reset();
          uint32_t* dst = dstBuf.tail(std::size_t(count));
          runKernel(*set, k, dst, src, count);
          const std::string what =
              std::string(set->name) + " " + k.name + " count " + std::to_string(count);
          for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(dst[i], want[std::size_t(i)]) << what << " pixel " << i;
          ASSERT_TRUE(dstBuf.intactBelow(std::size_t(count))) << what;
        }
      }
    }
  }
}

// Runs of opaque pixels, of transparent ones and of other alphas (1, 254 or
// any between), each run 1 to 40 pixels long, with colours of every value:
// the steps of 4, 8 and 16 pixels fall wholly inside a run of 0 or 255,
// across its ends or beside a single pixel of another alpha.
void fillAlphaRuns(uint32_t* p, int32_t n, std::mt19937& rng) {
  const uint32_t others[] = {1, 254};
  int32_t kind = 0;
  for (int32_t i = 0; i < n; kind = (kind + 1 + int32_t(rng() % 2)) % 3) {
    const int32_t end = std::min(n, i + 1 + int32_t(rng() % 40));
    for (; i < end; ++i) {
      uint32_t a = kind == 0 ? 255 : kind == 1 ? 0 : 1 + rng() % 254;
      if (kind == 2 && rng() % 4 == 0) a = others[rng() % 2];
      p[i] = (uint32_t(rng()) & 0x00FFFFFFu) | a << 24;
    }
  }
}

// Every set, the portable one first, gives the definition on runs of
// opaque and transparent pixels, which skip the arithmetic, at every width
// to 300, rows ending at a guard page.
TEST(AlphaKernels, RunsOfOpaqueAndTransparentPixelsGiveTheDefinition) {
  constexpr int32_t kMaxCount = 300;
  std::mt19937 rng(31);
  GuardedPixels srcBuf(kMaxCount + 16), dstBuf(kMaxCount + 16);
  for (const PackedKernels* set : availablePackedKernels()) {
    for (const AlphaKernel& k : kKernels) {
      for (int32_t count = 1; count <= kMaxCount; ++count) {
        uint32_t* src = srcBuf.tail(std::size_t(count));
        fillAlphaRuns(src, count, rng);
        dstBuf.reset();
        uint32_t* dst = dstBuf.tail(std::size_t(count));
        runKernel(*set, k, dst, src, count);
        const std::string what =
            std::string(set->name) + " " + k.name + " count " + std::to_string(count);
        for (int32_t i = 0; i < count; ++i)
          ASSERT_EQ(dst[i], k.expected(src[i])) << what << " pixel " << i;
        ASSERT_TRUE(dstBuf.intactBelow(std::size_t(count))) << what;
      }
    }
  }
}

}  // namespace
}  // namespace zelmar
