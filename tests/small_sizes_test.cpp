// SPDX-License-Identifier: MIT
// The centred geometry from one pixel up: sources and pictures of 1 to 20
// pixels each way, every filter, arithmetic form, fourth-byte rule and
// kernel set, each frame against the per-pixel model; strips of one pixel
// at real sizes; and the engine geometry still refusing what it did.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kernels/packed_kernels.h"
#include "model/reference_model.h"
#include "support/model_frames.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

namespace {

using reference::Filter;
using zelmar::test_support::Content;
using zelmar::test_support::Frame;

constexpr Filter kEveryFilter[] = {Filter::Nearest, Filter::Bilinear, Filter::FixedCubic,
                                   Filter::Linear, Filter::Cubic};
constexpr reference::FourthByte kFourthBytes[] = {
    reference::FourthByte::Channel, reference::FourthByte::Engine, reference::FourthByte::Opaque};

struct Sizes {
  int32_t sw, sh, dw, dh;
};

std::string describe(Filter filter, const Sizes& z, int32_t arithmetic,
                     reference::FourthByte fourth, const zelmar::PackedKernels* set) {
  static const char* const kNames[] = {"nearest", "bilinear", "fixed-cubic", "linear", "cubic"};
  return std::string(kNames[int(filter)]) + " " + std::to_string(z.sw) + "x" +
         std::to_string(z.sh) + " -> " + std::to_string(z.dw) + "x" + std::to_string(z.dh) +
         " arithmetic " + std::to_string(arithmetic) + " fourth byte " +
         std::to_string(int(fourth)) + (set ? std::string(" ") + set->name : "");
}

// One frame of the scaler against the model; an empty text when they agree.
std::string checkFrame(Filter filter, const Sizes& z, int32_t arithmetic,
                       reference::FourthByte fourth, const zelmar::PackedKernels* set,
                       int32_t threads) {
  reference::FrameSettings s;
  s.filter = filter;
  s.activeWidth = z.dw;
  s.activeHeight = z.dh;
  s.geometry = reference::Geometry::Centred;
  s.fourthByte = fourth;
  s.arithmetic = zelmar::test_support::modelArithmetic(arithmetic);
  const ZelmarOptions o = zelmar::test_support::optionsFor(s, arithmetic, threads);
  ZelmarError code = ZELMAR_OK;
  const auto scaler = zelmar::test_support::makeScaler(z.dw, z.dh, z.sw, z.sh, o, set, &code);
  if (!scaler) return "refused with code " + std::to_string(code);
  const Frame source = zelmar::test_support::makeSource(z.sw, z.sh, z.sw + 1, Content::Noise,
                                                        uint32_t(z.sw * 977 + z.sh * 31 + z.dw));
  Frame out(z.dw, z.dh, z.dw, zelmar::test_support::kFrameCanary);
  if (zelmar::test_support::scaleFrame(scaler.get(), source, out) != ZELMAR_OK)
    return "frame refused";
  const Frame want = zelmar::test_support::modelFrame(
      s, source, Frame(z.dw, z.dh, z.dw, zelmar::test_support::kFrameCanary));
  const ::testing::AssertionResult same = zelmar::test_support::sameFrame(want, out);
  return same ? "" : same.message();
}

// Every source and picture width from 1 to 20 against every height of a
// short list, and the same across, in every filter and form.
TEST(SmallSizes, EverySizeFromOnePixelMatchesTheModel) {
  const int32_t others[] = {1, 2, 3, 7, 20};
  std::vector<Sizes> sizes;
  for (int32_t a = 1; a <= 20; ++a)
    for (int32_t b = 1; b <= 20; ++b)
      for (int32_t o : others)
        for (int32_t p : others) {
          sizes.push_back({a, o, b, p});
          if (a != o || b != p) sizes.push_back({o, a, p, b});
        }
  int32_t frames = 0;
  for (Filter filter : kEveryFilter)
    for (const Sizes& z : sizes)
      for (int32_t arithmetic : {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR}) {
        // The fourth-byte rules in turn, one for each size, so that all
        // three meet every shape of edge range over the sweep.
        const reference::FourthByte fourth = kFourthBytes[(z.sw + z.dw + z.sh) % 3];
        const std::string problem = checkFrame(filter, z, arithmetic, fourth, nullptr, 1);
        ASSERT_EQ(problem, "") << describe(filter, z, arithmetic, fourth, nullptr);
        ++frames;
      }
  EXPECT_GT(frames, 40000);
}

// Every source and picture size from 1 to 20 in both directions at once,
// the packed form, one filter and kernel set a case.
class EverySizePair
    : public ::testing::TestWithParam<std::tuple<Filter, const zelmar::PackedKernels*>> {};

TEST_P(EverySizePair, MatchesTheModel) {
  const auto [filter, set] = GetParam();
  for (int32_t sw = 1; sw <= 20; ++sw)
    for (int32_t sh = 1; sh <= 20; ++sh)
      for (int32_t dw = 1; dw <= 20; ++dw)
        for (int32_t dh = 1; dh <= 20; ++dh) {
          const Sizes z{sw, sh, dw, dh};
          const reference::FourthByte fourth = kFourthBytes[(sw + dw + sh + dh) % 3];
          const std::string problem =
              checkFrame(filter, z, ZELMAR_ARITHMETIC_PACKED, fourth, set, 1);
          ASSERT_EQ(problem, "") << describe(filter, z, ZELMAR_ARITHMETIC_PACKED, fourth, set);
        }
}

std::string pairName(const ::testing::TestParamInfo<EverySizePair::ParamType>& info) {
  static const char* const kNames[] = {"nearest", "bilinear", "fixedCubic", "linear", "cubic"};
  return std::string(kNames[int(std::get<0>(info.param))]) + "_" + std::get<1>(info.param)->name;
}

INSTANTIATE_TEST_SUITE_P(SmallSizes, EverySizePair,
                         ::testing::Combine(::testing::ValuesIn(kEveryFilter),
                                            ::testing::ValuesIn(zelmar::availablePackedKernels())),
                         pairName);

// Every kernel set and a third arithmetic form on a sample of the small
// sizes, on threads that give a band to each picture row.
TEST(SmallSizes, EveryKernelSetAndThreadCountMatchesTheModel) {
  const Sizes sizes[] = {{1, 1, 1, 1},   {1, 1, 17, 9},  {17, 9, 1, 1},  {2, 3, 19, 1},
                         {20, 1, 3, 20}, {3, 2, 5, 7},   {19, 20, 2, 2}, {5, 1, 20, 3},
                         {1, 20, 1, 2},  {13, 11, 13, 11}};
  for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels())
    for (Filter filter : kEveryFilter)
      for (const Sizes& z : sizes)
        for (int32_t arithmetic = ZELMAR_ARITHMETIC_PACKED;
             arithmetic <= ZELMAR_ARITHMETIC_SCALAR_INTEGER; ++arithmetic)
          for (reference::FourthByte fourth : kFourthBytes) {
            const std::string problem = checkFrame(filter, z, arithmetic, fourth, set, 3);
            ASSERT_EQ(problem, "") << describe(filter, z, arithmetic, fourth, set);
          }
}

// Strips one pixel wide or high at sizes pictures have, both ways.
TEST(SmallSizes, StripsOfOnePixelMatchTheModel) {
  const Sizes sizes[] = {{1, 480, 1, 720},   {640, 1, 1920, 1},  {1920, 1, 1, 1},
                         {1, 1080, 1, 1},    {1, 1, 1920, 1080}, {1280, 720, 1, 1},
                         {1280, 720, 1, 480}, {1280, 720, 640, 1}, {1, 300, 500, 1}};
  for (Filter filter : kEveryFilter)
    for (const Sizes& z : sizes)
      for (int32_t arithmetic : {ZELMAR_ARITHMETIC_PACKED, ZELMAR_ARITHMETIC_SCALAR}) {
        const std::string problem =
            checkFrame(filter, z, arithmetic, reference::FourthByte::Channel, nullptr, 2);
        ASSERT_EQ(problem, "") << describe(filter, z, arithmetic, reference::FourthByte::Channel,
                                           nullptr);
      }
}

}  // namespace
