// SPDX-License-Identifier: MIT
// The row input: a frame whose source rows arrive in order gives the frame
// call's bytes for every filter, geometry, fourth byte and arithmetic form,
// however the rows are cut into calls; every picture row it reports made is
// final and nothing past it is written; each call reads only its own rows;
// and the calls refuse what is out of order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zelmar/zelmar.h"

namespace {

constexpr uint32_t kCanary = 0xA5A5A5A5u;

struct Sizes {
  int32_t dstWidth, dstHeight, srcWidth, srcHeight;
};

std::vector<uint32_t> noise(std::size_t count, uint32_t seed) {
  std::vector<uint32_t> v(count);
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (uint32_t& p : v) {
    x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
    p = uint32_t((x * 0x2545F4914F6CDD1Dull) >> 32);
  }
  return v;
}

struct Scaler {
  ZelmarScaler* s = nullptr;
  ZelmarError code = ZELMAR_OK;
  Scaler(const Sizes& z, const ZelmarOptions& o)
      : code(zelmarCreate(z.dstWidth, z.dstHeight, z.srcWidth, z.srcHeight, &o, &s)) {}
  ~Scaler() { zelmarDestroy(s); }
};

// Pushes the source in calls of the given sizes (cycling), each from a
// buffer that holds only that call's rows, so that ASan sees any read of
// another call's rows. After every call the picture rows reported made must
// equal the whole frame's and the rows after them must be untouched.
std::string pushInChunks(ZelmarScaler* s, const Sizes& z, const std::vector<uint32_t>& source,
                         const std::vector<int32_t>& chunks, const std::vector<uint32_t>& frame,
                         int32_t pictureTop, int32_t pictureHeight, std::vector<uint32_t>& out) {
  out.assign(std::size_t(z.dstWidth) * z.dstHeight, kCanary);
  if (zelmarBeginRows(s, out.data(), z.dstWidth * 4) != ZELMAR_OK) return "begin refused";
  int32_t pushed = 0, made = 0;
  for (std::size_t c = 0; pushed < z.srcHeight; ++c) {
    const int32_t count = std::min(chunks[c % chunks.size()], z.srcHeight - pushed);
    const std::vector<uint32_t> rows(source.begin() + std::ptrdiff_t(pushed) * z.srcWidth,
                                     source.begin() + std::ptrdiff_t(pushed + count) * z.srcWidth);
    int32_t nowMade = -1;
    if (zelmarPushRows(s, rows.data(), z.srcWidth * 4, count, &nowMade) != ZELMAR_OK)
      return "push refused at row " + std::to_string(pushed);
    if (nowMade < made) return "rows made went back at row " + std::to_string(pushed);
    made = nowMade;
    pushed += count;
    // Picture rows made so far are final; the later ones are not written.
    for (int32_t y = 0; y < pictureHeight; ++y) {
      const uint32_t* got = out.data() + std::size_t(pictureTop + y) * z.dstWidth;
      const uint32_t* want = frame.data() + std::size_t(pictureTop + y) * z.dstWidth;
      for (int32_t x = 0; x < z.dstWidth; ++x) {
        const bool inBand = got[x] == want[x] && y >= made;  // bands are filled at the start
        if (y < made ? got[x] != want[x] : (got[x] != kCanary && !inBand))
          return "picture row " + std::to_string(y) + " after " + std::to_string(pushed) +
                 " source rows (" + std::to_string(made) + " made)";
      }
    }
  }
  if (made != pictureHeight) return "made " + std::to_string(made) + " rows in all";
  return out == frame ? "" : "frame differs";
}

TEST(RowInput, GivesTheFrameCallsBytes) {
  const Sizes sizes[] = {{97, 71, 40, 30},  {40, 30, 97, 71},  {48, 36, 96, 72},
                         {32, 20, 200, 180}, {33, 25, 33, 25}, {64, 40, 5, 4},
                         {50, 120, 50, 23}};
  const std::vector<std::vector<int32_t>> chunkings = {{1}, {3}, {7, 1, 2}, {100000}};
  int32_t frames = 0;
  for (const Sizes& z : sizes) {
    const std::vector<uint32_t> source =
        noise(std::size_t(z.srcWidth) * z.srcHeight, uint32_t(z.srcWidth * 131 + z.srcHeight));
    for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter)
      for (int32_t geometry : {ZELMAR_GEOMETRY_CENTRED, ZELMAR_GEOMETRY_ENGINE})
        for (int32_t fourth = ZELMAR_FOURTH_BYTE_CHANNEL; fourth <= ZELMAR_FOURTH_BYTE_OPAQUE;
             ++fourth)
          for (int32_t arithmetic = ZELMAR_ARITHMETIC_PACKED;
               arithmetic <= ZELMAR_ARITHMETIC_SCALAR_INTEGER; ++arithmetic)
            for (bool letterbox : {false, true}) {
              ZelmarOptions o;
              zelmarInitOptions(&o);
              o.filter = filter, o.geometry = geometry, o.fourthByte = fourth;
              o.arithmetic = arithmetic, o.threads = 3;
              if (letterbox) o.pictureAspect = 1.0, o.fillColour = 0x336699;
              const Scaler scaler(z, o);
              if (scaler.code != ZELMAR_OK) continue;
              ZelmarPicture p;
              ASSERT_EQ(zelmarPlacePicture(z.dstWidth, z.dstHeight, z.srcWidth, z.srcHeight, &o,
                                           &p),
                        ZELMAR_OK);
              std::vector<uint32_t> frame(std::size_t(z.dstWidth) * z.dstHeight, kCanary);
              ASSERT_EQ(zelmarScale(scaler.s, source.data(), z.srcWidth * 4, frame.data(),
                                    z.dstWidth * 4),
                        ZELMAR_OK);
              for (const std::vector<int32_t>& chunks : chunkings) {
                std::vector<uint32_t> out;
                const std::string problem =
                    pushInChunks(scaler.s, z, source, chunks, frame, p.top, p.height, out);
                ASSERT_EQ(problem, "")
                    << "filter " << filter << " geometry " << geometry << " fourth byte "
                    << fourth << " arithmetic " << arithmetic << (letterbox ? " letterbox " : " ")
                    << z.dstWidth << "x" << z.dstHeight << " from " << z.srcWidth << "x"
                    << z.srcHeight << ", rows in calls of " << chunks[0];
                ++frames;
              }
            }
  }
  EXPECT_GT(frames, 3000);
}

TEST(RowInput, RefusesRowsOutOfTurn) {
  const Sizes z{40, 30, 20, 10};
  ZelmarOptions o;
  zelmarInitOptions(&o);
  const Scaler scaler(z, o);
  ASSERT_EQ(scaler.code, ZELMAR_OK);
  ZelmarScaler* s = scaler.s;
  std::vector<uint32_t> source = noise(20 * 10, 7), out(40 * 30, kCanary);
  const std::vector<uint32_t> untouched = out;
  // No frame of rows begun.
  EXPECT_EQ(zelmarPushRows(s, source.data(), 80, 1, nullptr), ZELMAR_ERROR_ROWS);
  EXPECT_EQ(zelmarPushRows(nullptr, source.data(), 80, 1, nullptr), ZELMAR_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(zelmarBeginRows(s, nullptr, 160), ZELMAR_ERROR_NULL_BUFFER);
  EXPECT_EQ(zelmarBeginRows(s, out.data(), 156), ZELMAR_ERROR_STRIDE);
  EXPECT_EQ(zelmarBeginRows(s, out.data(), 162), ZELMAR_ERROR_ALIGNMENT);
  EXPECT_EQ(out, untouched);

  ASSERT_EQ(zelmarBeginRows(s, out.data(), 160), ZELMAR_OK);
  EXPECT_EQ(zelmarPushRows(s, source.data(), 80, 0, nullptr), ZELMAR_ERROR_ROWS);
  EXPECT_EQ(zelmarPushRows(s, source.data(), 80, 11, nullptr), ZELMAR_ERROR_ROWS);
  EXPECT_EQ(zelmarPushRows(s, nullptr, 80, 1, nullptr), ZELMAR_ERROR_NULL_BUFFER);
  EXPECT_EQ(zelmarPushRows(s, source.data(), 76, 1, nullptr), ZELMAR_ERROR_STRIDE);
  EXPECT_EQ(zelmarPushRows(s, out.data() + 40, 160, 2, nullptr), ZELMAR_ERROR_OVERLAP);
  // Refused calls leave the frame where it was: all ten rows still to come.
  int32_t made = -1;
  EXPECT_EQ(zelmarPushRows(s, source.data(), 80, 4, &made), ZELMAR_OK);
  EXPECT_EQ(zelmarPushRows(s, source.data() + 80, 80, 7, nullptr), ZELMAR_ERROR_ROWS);
  EXPECT_EQ(zelmarPushRows(s, source.data() + 80, 80, 6, &made), ZELMAR_OK);
  EXPECT_EQ(made, 30);
  // The frame is complete: no more rows until the next begins.
  EXPECT_EQ(zelmarPushRows(s, source.data(), 80, 1, nullptr), ZELMAR_ERROR_ROWS);

  // A frame call abandons a frame of rows under way.
  ASSERT_EQ(zelmarBeginRows(s, out.data(), 160), ZELMAR_OK);
  EXPECT_EQ(zelmarPushRows(s, source.data(), 80, 3, nullptr), ZELMAR_OK);
  std::vector<uint32_t> frame(40 * 30);
  ASSERT_EQ(zelmarScale(s, source.data(), 80, frame.data(), 160), ZELMAR_OK);
  EXPECT_EQ(zelmarPushRows(s, source.data() + 60, 80, 1, nullptr), ZELMAR_ERROR_ROWS);
  EXPECT_STRNE(zelmarDescribeError(ZELMAR_ERROR_ROWS), "unknown error code");
}

// Rows upward in memory, as a bottom-up decoder gives them.
TEST(RowInput, TakesNegativeStrides) {
  const Sizes z{70, 50, 31, 23};
  ZelmarOptions o;
  zelmarInitOptions(&o);
  const Scaler scaler(z, o);
  ASSERT_EQ(scaler.code, ZELMAR_OK);
  const std::vector<uint32_t> source = noise(31 * 23, 3);
  std::vector<uint32_t> frame(70 * 50), out(70 * 50);
  ASSERT_EQ(zelmarScale(scaler.s, source.data(), 31 * 4, frame.data(), 70 * 4), ZELMAR_OK);
  ASSERT_EQ(zelmarBeginRows(scaler.s, out.data(), 70 * 4), ZELMAR_OK);
  for (int32_t r = 0; r < 23; r += 2) {
    const int32_t count = std::min(2, 23 - r);
    // The call's rows stored last first: row r is the last in memory.
    std::vector<uint32_t> upward(std::size_t(count) * 31);
    for (int32_t i = 0; i < count; ++i)
      std::copy_n(source.begin() + std::ptrdiff_t(r + i) * 31, 31,
                  upward.begin() + std::ptrdiff_t(count - 1 - i) * 31);
    ASSERT_EQ(zelmarPushRows(scaler.s, upward.data() + std::ptrdiff_t(count - 1) * 31, -31 * 4,
                             count, nullptr),
              ZELMAR_OK);
  }
  EXPECT_EQ(out, frame);
}

}  // namespace
