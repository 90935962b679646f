// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/reference_model.h"
#include "support/model_frames.h"
#include "zelmar/zelmar.h"
#include "zelmar/zelmar.hpp"

namespace {

// Exercises the C interface and its C++ wrapper: which sizes, options and buffers are refused and
// with which code, what each error text says, and whether frames stay the same under threads.
// Frame tests scale seeded random or generated sources and compare the output byte for byte with a
// second way of getting it: a fresh scaler, a sequential run, the reference model or a one-thread
// run. Destinations that must show stray or absent writes are filled with this canary first.
constexpr uint32_t kCanary = 0xC0FFEE11u;

// The C++ standard fixes the output of mt19937 for a given seed, so equal arguments give equal
// pixels. The concurrency test relies on this, since each run makes its sources anew.
std::vector<uint32_t> randomPixels(std::size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> v(count);
  for (auto& p : v) p = rng();
  return v;
}

// Destination first, as zelmarCreate takes its arguments, while name() prints the source first:
// {640, 480, 320, 240} reads "320x240->640x480".
struct Sizes {
  int32_t dw, dh, sw, sh;
};

std::string name(const Sizes& s) {
  return std::to_string(s.sw) + "x" + std::to_string(s.sh) + "->" + std::to_string(s.dw) + "x" +
         std::to_string(s.dh);
}

const char* filterName(int32_t filter) {
  switch (filter) {
    case ZELMAR_FILTER_NEAREST: return "nearest";
    case ZELMAR_FILTER_BILINEAR: return "bilinear";
    case ZELMAR_FILTER_FIXED_CUBIC: return "fixed cubic";
    case ZELMAR_FILTER_LINEAR: return "linear";
    case ZELMAR_FILTER_CUBIC: return "cubic";
  }
  return "?";
}

// Accepted calls stand beside the refused ones to pin down where each limit lies, not only that
// there is one.
TEST(ScalerApi, CreationRefusals) {
  ZelmarOptions o;
  // Starts from a non-null pointer, so that a refused creation passes only if it stores null
  // itself. The scaler, or that null, is then destroyed here, and callers only see the code.
  auto create = [&](int32_t dw, int32_t dh, int32_t sw, int32_t sh, const ZelmarOptions* opt) {
    ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(&o);  // must be overwritten
    const ZelmarError e = zelmarCreate(dw, dh, sw, sh, opt, &scaler);
    if (e != ZELMAR_OK) {
      EXPECT_EQ(scaler, nullptr);
    }
    zelmarDestroy(scaler);
    return e;
  };
  zelmarInitOptions(&o);
  EXPECT_EQ(zelmarCreate(64, 64, 32, 32, nullptr, nullptr), ZELMAR_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(create(0, 64, 32, 32, nullptr), ZELMAR_ERROR_DESTINATION_SIZE);
  EXPECT_EQ(create(64, 0, 32, 32, nullptr), ZELMAR_ERROR_DESTINATION_SIZE);
  // One past the longest side: 32767 is accepted for both widths at the end of this test.
  EXPECT_EQ(create(32768, 16, 32, 32, nullptr), ZELMAR_ERROR_DESTINATION_SIZE);
  EXPECT_EQ(create(64, 64, 0, 32, nullptr), ZELMAR_ERROR_SOURCE_SIZE);
  EXPECT_EQ(create(64, 64, 32768, 32, nullptr), ZELMAR_ERROR_SOURCE_SIZE);
  EXPECT_EQ(create(64, 64, -4, 32, nullptr), ZELMAR_ERROR_SOURCE_SIZE);
  // The engine geometry keeps its smallest picture and its cubic's smallest
  // source.
  ZelmarOptions engine = o;
  engine.geometry = ZELMAR_GEOMETRY_ENGINE;
  // A side of 15 is refused under the engine geometry only; the default options below accept the
  // same 15 by 64 destination and the same source 2 pixels wide.
  EXPECT_EQ(create(15, 64, 32, 32, &engine), ZELMAR_ERROR_DESTINATION_SIZE);
  EXPECT_EQ(create(64, 15, 32, 32, &engine), ZELMAR_ERROR_DESTINATION_SIZE);
  EXPECT_EQ(create(64, 64, 2, 32, &engine), ZELMAR_ERROR_SOURCE_SIZE);
  EXPECT_EQ(create(15, 64, 32, 32, nullptr), ZELMAR_OK);
  EXPECT_EQ(create(64, 64, 2, 32, nullptr), ZELMAR_OK);

  // Each group starts again from the defaults, so that one wrong field decides the code. Within a
  // group, fields set earlier stay set.
  ZelmarOptions bad = o;
  bad.structSize = 8;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_OPTIONS);
  bad = o;
  bad.filter = 5;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_FILTER);
  bad.filter = -1;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_FILTER);
  bad = o;
  // One pixel wider than the destination of 64.
  bad.pictureWidth = 65;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_PICTURE_WIDTH);
  bad.pictureWidth = -1;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_PICTURE_WIDTH);
  // 15 fits within the destination's 64 columns, so the picture width itself is acceptable; the
  // engine geometry's smallest picture then refuses it, with the destination size code.
  bad.pictureWidth = 15;
  bad.geometry = ZELMAR_GEOMETRY_ENGINE;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_DESTINATION_SIZE);
  bad = o;
  bad.letterbox = 1;
  bad.aspect = 0.1;  // a picture 21 rows high on 160 rows is fine, 2 on 16 is not
  bad.geometry = ZELMAR_GEOMETRY_ENGINE;
  EXPECT_EQ(create(160, 160, 32, 32, &bad), ZELMAR_OK);
  EXPECT_EQ(create(16, 16, 32, 32, &bad), ZELMAR_ERROR_DESTINATION_SIZE);
  // The same low picture that the engine geometry has just refused is accepted here, so the limit
  // belongs to the geometry and not to letterboxing.
  bad.geometry = ZELMAR_GEOMETRY_CENTRED;
  EXPECT_EQ(create(16, 16, 32, 32, &bad), ZELMAR_OK);
  bad = o;
  bad.threads = -1;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_THREADS);
  // The limit is inclusive: ZELMAR_MAX_THREADS itself is accepted just below.
  bad.threads = ZELMAR_MAX_THREADS + 1;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_THREADS);
  bad.threads = ZELMAR_MAX_THREADS;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_OK);
  bad = o;
  // The values just outside the range at either end are refused, then the three named forms are
  // accepted with the same options otherwise.
  bad.arithmetic = ZELMAR_ARITHMETIC_SCALAR_INTEGER + 1;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_ARITHMETIC);
  bad.arithmetic = -1;
  EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_ERROR_ARITHMETIC);
  for (int32_t arithmetic :
       {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR, ZELMAR_ARITHMETIC_SCALAR_INTEGER}) {
    bad.arithmetic = arithmetic;
    EXPECT_EQ(create(64, 64, 32, 32, &bad), ZELMAR_OK) << arithmetic;
  }
  // The smallest and largest sizes tried, both with default options.
  EXPECT_EQ(create(16, 16, 3, 3, nullptr), ZELMAR_OK);
  EXPECT_EQ(create(32767, 16, 32767, 16, nullptr), ZELMAR_OK);
}

// One scaler takes every refused call in turn and must afterwards still give the bytes of a scaler
// that never saw one.
TEST(ScalerApi, FrameRefusalsWriteNothingAndKeepTheScaler) {
  const int32_t sw = 48, sh = 40, dw = 64, dh = 50;
  ZelmarScaler* scaler = nullptr;
  ASSERT_EQ(zelmarCreate(dw, dh, sw, sh, nullptr, &scaler), ZELMAR_OK);
  auto src = randomPixels(std::size_t(sw) * sh, 3);
  std::vector<uint32_t> dst(std::size_t(dw) * dh, kCanary);
  const std::vector<uint32_t> untouched = dst;
  // One buffer holding both frames, for the overlap cases.
  std::vector<uint32_t> shared(std::size_t(sw) * sh + std::size_t(dw) * dh + 64, 0);

  // The last four fields are the arguments of zelmarScale in its own order: source, source stride,
  // destination, destination stride, with strides in bytes.
  struct Refusal { const char* what; ZelmarError code; const void* s; ptrdiff_t ss; void* d; ptrdiff_t ds; };
  // A source row is 48 * 4 = 192 bytes, so strides of 188 and -188 are too short, while 194 is
  // long enough but no multiple of 4. In the last entry the destination starts at pixel 48 * 40 -
  // 1 = 1919 of the shared buffer, which is the last source pixel; starting one pixel later, as
  // the call after the loop does, is accepted.
  const Refusal refusals[] = {
      {"null source", ZELMAR_ERROR_NULL_BUFFER, nullptr, sw * 4, dst.data(), dw * 4},
      {"null destination", ZELMAR_ERROR_NULL_BUFFER, src.data(), sw * 4, nullptr, dw * 4},
      {"short source stride", ZELMAR_ERROR_STRIDE, src.data(), sw * 4 - 4, dst.data(), dw * 4},
      {"short negative stride", ZELMAR_ERROR_STRIDE, src.data(), -(sw * 4 - 4), dst.data(), dw * 4},
      {"zero destination stride", ZELMAR_ERROR_STRIDE, src.data(), sw * 4, dst.data(), 0},
      {"huge stride", ZELMAR_ERROR_STRIDE, src.data(), ptrdiff_t(1) << 33, dst.data(), dw * 4},
      {"odd stride", ZELMAR_ERROR_ALIGNMENT, src.data(), sw * 4 + 2, dst.data(), dw * 4},
      {"odd address", ZELMAR_ERROR_ALIGNMENT, reinterpret_cast<const uint8_t*>(src.data()) + 1,
       sw * 4, dst.data(), dw * 4},
      {"same buffer", ZELMAR_ERROR_OVERLAP, shared.data(), sw * 4, shared.data(), dw * 4},
      {"last source row meets destination", ZELMAR_ERROR_OVERLAP, shared.data(), sw * 4,
       shared.data() + std::size_t(sw) * sh - 1, dw * 4},
  };
  // The destination is compared after each call and not once at the end, so a stray write is
  // reported under the name of the case that made it.
  for (const Refusal& r : refusals) {
    EXPECT_EQ(zelmarScale(scaler, r.s, r.ss, r.d, r.ds), r.code) << r.what;
    EXPECT_EQ(dst, untouched) << r.what;
  }
  EXPECT_EQ(zelmarScale(nullptr, src.data(), sw * 4, dst.data(), dw * 4), ZELMAR_ERROR_NULL_ARGUMENT);
  // Adjacent but not overlapping is fine.
  EXPECT_EQ(zelmarScale(scaler, shared.data(), sw * 4, shared.data() + std::size_t(sw) * sh, dw * 4),
            ZELMAR_OK);
  // Still usable after every refusal: the same bytes as a fresh scaler.
  ASSERT_EQ(zelmarScale(scaler, src.data(), sw * 4, dst.data(), dw * 4), ZELMAR_OK);
  std::vector<uint32_t> fresh(std::size_t(dw) * dh, kCanary);
  // Made through the wrapper with the same sizes and default options, and used for this one frame
  // only.
  zelmar::Scaler reference({dw, dh}, {sw, sh});
  reference.scale(src.data(), sw * 4, fresh.data(), dw * 4);
  EXPECT_EQ(dst, fresh);
  zelmarDestroy(scaler);
}

// Every code has a text of its own; the first value past the last code and
// any other number get the text for unknown codes.
TEST(ScalerApi, ErrorTexts) {
  // Must name the last code. If a code with its own text is added after it, the check of kLastCode
  // + 1 below fails until this constant is moved.
  constexpr int kLastCode = ZELMAR_ERROR_CHROMA;
  std::vector<std::string> texts;
  for (int code = ZELMAR_OK; code <= kLastCode; ++code) {
    const std::string text = zelmarDescribeError(ZelmarError(code));
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "unknown error code") << code;
    // Comparing each text with all the earlier ones covers every pair once.
    for (std::size_t other = 0; other < texts.size(); ++other)
      EXPECT_NE(text, texts[other]) << "codes " << other << " and " << code;
    texts.push_back(text);
  }
  EXPECT_STREQ(zelmarDescribeError(ZelmarError(kLastCode + 1)), "unknown error code");
  EXPECT_STREQ(zelmarDescribeError(ZelmarError(999)), "unknown error code");
  EXPECT_STREQ(zelmarDescribeError(ZelmarError(-1)), "unknown error code");
}

// Scalers share nothing mutable: running them at once on separate threads
// gives the bytes of running them one after another.
TEST(ScalerApi, ConcurrentScalersMatchSequentialRuns) {
  // The jobs mix filters, enlarging and reducing, so that the threads are in different code at the
  // same time.
  struct Job { Sizes s; zelmar::Filter filter; };
  const Job jobs[] = {{{640, 360, 320, 180}, zelmar::Filter::Cubic},
                      {{300, 200, 640, 480}, zelmar::Filter::Cubic},
                      {{320, 240, 640, 480}, zelmar::Filter::Linear},
                      {{200, 100, 100, 50}, zelmar::Filter::FixedCubic},
                      {{256, 256, 100, 100}, zelmar::Filter::Bilinear},
                      {{128, 96, 96, 128}, zelmar::Filter::Nearest}};
  constexpr int kFrames = 6;
  // Everything here is local to the call except out, to which each frame is appended. Frame f is
  // made from seed 100 + f, so the sequential and the concurrent run of a job see the same six
  // sources.
  auto run = [&](const Job& job, std::vector<uint32_t>& out) {
    const Sizes& s = job.s;
    zelmar::Scaler scaler({s.dw, s.dh}, {s.sw, s.sh}, zelmar::Options().filter(job.filter));
    std::vector<uint32_t> dst(std::size_t(s.dw) * s.dh);
    for (int f = 0; f < kFrames; ++f) {
      const auto src = randomPixels(std::size_t(s.sw) * s.sh, 100 + f);
      scaler.scale(src.data(), s.sw * 4, dst.data(), s.dw * 4);
      out.insert(out.end(), dst.begin(), dst.end());
    }
  };
  // Sized before any thread starts, so that each thread appends to an element of its own and the
  // outer vectors never move.
  std::vector<std::vector<uint32_t>> sequential(std::size(jobs)), concurrent(std::size(jobs));
  for (std::size_t i = 0; i < std::size(jobs); ++i) run(jobs[i], sequential[i]);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing i while the threads run.
  for (std::size_t i = 0; i < std::size(jobs); ++i)
    threads.emplace_back([&, i] { run(jobs[i], concurrent[i]); });
  // The results may be read only once every thread has finished writing them.
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < std::size(jobs); ++i) EXPECT_EQ(concurrent[i], sequential[i]) << i;
}

// Two scalers of different arithmetic, each many frames long on a thread of
// its own at the same time: each keeps giving its own form's bytes, as the
// model makes them, whatever the other computes in between. The model
// computes the engine geometry and fourth byte, so the scalers are made so.
TEST(ScalerApi, ConcurrentScalersOfDifferentArithmeticKeepTheirOwnForms) {
  using zelmar::test_support::Content;
  using zelmar::test_support::Frame;
  const int32_t sw = 120, sh = 90, dw = 250, dh = 190;
  // Pairs the option given to the scaler with the model's settings for the same form. The thread
  // running the job is the only one to touch framesDiffering until it is joined.
  struct Job {
    zelmar::Arithmetic option;
    reference::Arithmetic model;
    std::vector<Frame> expected;  // for each source
    int framesDiffering = 0;
  };
  Job jobs[] = {
      {zelmar::Arithmetic::Packed,
       {reference::FilterArithmetic::Packed, reference::BlendArithmetic::Packed}, {}, 0},
      {zelmar::Arithmetic::Scalar,
       {reference::FilterArithmetic::Scalar, reference::BlendArithmetic::ScalarFloat}, {}, 0},
  };
  // Two different sources, used in turn, so that a frame left over from the previous call would
  // not match.
  const Frame sources[] = {zelmar::test_support::makeSource(sw, sh, sw, Content::Noise, 41),
                           zelmar::test_support::makeSource(sw, sh, sw, Content::Blocks, 42)};
  // The expected frames are all made here, before the threads start, so the model runs on one
  // thread only. They start from the same canary as the scaler's output, which lets whole buffers
  // be compared.
  for (Job& job : jobs) {
    reference::FrameSettings settings;
    settings.filter = reference::Filter::Cubic;
    settings.activeWidth = dw;
    settings.activeHeight = dh;
    settings.arithmetic = job.model;
    for (const Frame& source : sources)
      job.expected.push_back(zelmar::test_support::modelFrame(
          settings, source, Frame(dw, dh, dw, zelmar::test_support::kFrameCanary)));
  }
  // Otherwise a scaler that took the other's form would go unnoticed.
  ASSERT_FALSE(zelmar::test_support::sameFrame(jobs[0].expected[0], jobs[1].expected[0]));

  constexpr int kFrames = 40;
  // Differences are counted and not asserted on the thread, so a failure reports how many of the
  // 40 frames were wrong. Even frames use source 0 and odd ones source 1, 20 of each.
  auto run = [&](Job& job) {
    zelmar::Scaler scaler({dw, dh}, {sw, sh},
                          zelmar::Options()
                              .filter(zelmar::Filter::Cubic)
                              .arithmetic(job.option)
                              .geometry(zelmar::Geometry::Engine)
                              .fourthByte(zelmar::FourthByte::Engine));
    for (int f = 0; f < kFrames; ++f) {
      Frame out(dw, dh, dw, zelmar::test_support::kFrameCanary);
      const Frame& source = sources[f % 2];
      scaler.scale(source.origin(), source.strideBytes(), out.origin(), out.strideBytes());
      if (out.storage() != job.expected[f % 2].storage()) ++job.framesDiffering;
    }
  };
  // std::thread hands its function copies of the arguments, which a Job& parameter cannot take.
  // With std::ref the threads work on the entries of jobs themselves, where the counts are read
  // after the joins.
  std::thread packed(run, std::ref(jobs[0])), scalar(run, std::ref(jobs[1]));
  packed.join();
  scalar.join();
  EXPECT_EQ(jobs[0].framesDiffering, 0) << "packed";
  EXPECT_EQ(jobs[1].framesDiffering, 0) << "scalar";
}

// Follows the wrapper through its two ways of reporting failure, the exception and the returned
// code, and through moving a scaler out and back.
TEST(ScalerApi, CppWrapper) {
  EXPECT_THROW(zelmar::Scaler({0, 8}, {32, 32}), zelmar::Error);
  try {
    // A picture of 80 columns cannot fit the destination's 64. The exception must carry the C code
    // and that code's own text.
    zelmar::Scaler({64, 64}, {32, 32}, zelmar::Options().pictureWidth(80));
    FAIL();
  } catch (const zelmar::Error& e) {
    EXPECT_EQ(e.code(), ZELMAR_ERROR_PICTURE_WIDTH);
    EXPECT_STREQ(e.what(), zelmarDescribeError(ZELMAR_ERROR_PICTURE_WIDTH));
  }
  zelmar::Scaler a({64, 48}, {32, 24});
  zelmar::Scaler b = std::move(a);
  // A moved-from scaler is empty and tests false, yet may still be called: tryScale then returns
  // the code the C interface gives for a null scaler.
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  std::vector<uint32_t> src(32 * 24, 0x00808080u), dst(64 * 48);
  EXPECT_EQ(a.tryScale(src.data(), 128, dst.data(), 256), ZELMAR_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(b.tryScale(src.data(), 128, dst.data(), 256), ZELMAR_OK);
  // A source row needs 32 * 4 = 128 bytes, so the stride of 4 is refused, and scale throws where
  // tryScale would return the code.
  EXPECT_THROW(b.scale(src.data(), 4, dst.data(), 256), zelmar::Error);
  // Assigning into the emptied object makes it usable again.
  a = std::move(b);
  EXPECT_TRUE(a);
}

}  // namespace

namespace {

// A frame split into bands of rows made on worker threads is the frame made
// on one thread, byte for byte, in every mode and layout, in both
// geometries and with every fourth byte.
TEST(ScalerApi, ThreadedBandsMatchOneThread) {
  // picture: 0 for the whole destination, 1 for the old letterbox aspect,
  // 2 for a picture of a ratio, 3 for a picture of given width and height.
  struct Case { int32_t filter; Sizes s; int picture; };
  constexpr int32_t kCubic = ZELMAR_FILTER_CUBIC, kLinear = ZELMAR_FILTER_LINEAR,
                    kFixedCubic = ZELMAR_FILTER_FIXED_CUBIC;
  // Every case also runs under the engine geometry, so each must keep within its limits:
  // destination sides of at least 16, and for the cubic filter a source wider than 2. Some sit
  // close to those limits, such as 64 by 16 from 64 by 1000 and 33 by 17 from 3 by 3.
  const Case cases[] = {
      {kCubic, {640, 480, 320, 240}, 0},      {kCubic, {320, 240, 640, 480}, 0},
      {kCubic, {300, 200, 640, 480}, 0},      {kCubic, {100, 563, 1280, 720}, 0},
      {kCubic, {64, 16, 64, 1000}, 0},        {kCubic, {33, 17, 3, 3}, 0},
      {kLinear, {640, 480, 320, 240}, 0},     {kLinear, {200, 150, 640, 480}, 1},
      {kFixedCubic, {640, 480, 320, 240}, 0}, {kFixedCubic, {40, 16, 600, 900}, 0},
      {ZELMAR_FILTER_BILINEAR, {300, 200, 97, 61}, 0},
      {ZELMAR_FILTER_NEAREST, {300, 200, 97, 61}, 1},
      {kCubic, {160, 120, 333, 200}, 1},      {kCubic, {301, 200, 97, 61}, 2},
      {kLinear, {250, 301, 640, 480}, 3},     {ZELMAR_FILTER_BILINEAR, {250, 301, 97, 61}, 2},
  };
  struct Choice { int32_t geometry, fourthByte; const char* name; };
  const Choice choices[] = {
      {ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL, "centred, channel"},
      {ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_OPAQUE, "centred, opaque"},
      {ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE, "engine, engine"},
  };
  for (const Case& c : cases) {
    const Sizes& s = c.s;
    const auto src = randomPixels(std::size_t(s.sw) * s.sh, 21);
    for (const Choice& choice : choices) {
      std::vector<uint32_t> reference;
      // The count of 1 must come first, because its frame becomes the reference for the other
      // counts.
      for (int32_t threads : {1, 2, 3, 8}) {
        ZelmarOptions o;
        zelmarInitOptions(&o);
        o.filter = c.filter;
        o.threads = threads;
        o.geometry = choice.geometry;
        o.fourthByte = choice.fourthByte;
        // A colour unlike the canary, so filled pixels and untouched ones can be told apart.
        o.fillColour = 0x00204080u;
        if (c.picture == 1) {
          o.letterbox = 1;
          o.aspect = 0.5625;
        } else if (c.picture == 2) {
          o.pictureAspect = 16.0 / 9;
        } else if (c.picture == 3) {
          // For the 250 by 301 destination this gives a picture of 199 by 100, which leaves 51
          // columns and 201 rows outside it.
          o.letterbox = 1;
          o.pictureWidth = s.dw - 51;
          o.pictureHeight = s.dh / 3;
        }
        ZelmarScaler* scaler = nullptr;
        ASSERT_EQ(zelmarCreate(s.dw, s.dh, s.sw, s.sh, &o, &scaler), ZELMAR_OK)
            << name(s) << ", " << choice.name;
        // The canary is the same for every thread count, so a row that some band fails to write
        // differs from the reference.
        std::vector<uint32_t> dst(std::size_t(s.dw) * s.dh, kCanary);
        for (int frame = 0; frame < 2; ++frame)  // the second frame reuses the bands
          ASSERT_EQ(zelmarScale(scaler, src.data(), s.sw * 4, dst.data(), s.dw * 4), ZELMAR_OK);
        zelmarDestroy(scaler);
        if (threads == 1)
          reference = dst;
        else
          EXPECT_EQ(dst, reference) << filterName(c.filter) << " filter, " << name(s) << ", "
                                    << choice.name << ", " << threads << " threads";
      }
    }
  }
}

}  // namespace
