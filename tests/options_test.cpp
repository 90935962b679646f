// SPDX-License-Identifier: MIT
// The options of the reentrant API: the layouts zelmarInitOptions and
// zelmarCreate agree on (the first release's 40 bytes keep their meaning and
// are never read past), the refusals and their order, the picture in plain
// units, and the C++ wrapper's setters.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/reference_model.h"
#include "support/model_frames.h"
#include "zelmar/zelmar.h"
#include "zelmar/zelmar.hpp"

namespace {

using zelmar::test_support::Content;
using zelmar::test_support::Frame;
using zelmar::test_support::kFrameCanary;
using zelmar::test_support::makeSource;
using zelmar::test_support::sameFrame;

// The options structure as the first release's header declared it: the
// compiler put 4 bytes of padding after threads, where arithmetic now is.
struct FirstReleaseOptions {
  uint32_t structSize;
  int32_t filter;
  int32_t letterbox;
  double aspect;
  uint32_t fillColour;
  int32_t pictureWidth;
  int32_t threads;
};
static_assert(sizeof(FirstReleaseOptions) == ZELMAR_OPTIONS_SIZE_0_1,
              "the first release's options are 40 bytes");

constexpr uint8_t kUntouched = 0xAB;

// size bytes ending exactly at a page boundary, the page after them
// inaccessible: reading or writing one byte past them faults. They start
// as kUntouched.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::size_t size) : size_(size) {
    page_ = std::size_t(sysconf(_SC_PAGESIZE));
    const std::size_t usable = (size + page_ - 1) / page_ * page_ + page_;
    mapped_ = usable + page_;
    void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(base);
    if (mprotect(base_ + usable, page_, PROT_NONE) != 0) std::abort();
    data_ = base_ + usable - size;
    std::memset(data_, kUntouched, size);
  }
  ~GuardedBytes() { munmap(base_, mapped_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  uint8_t* data() { return data_; }
  ZelmarOptions* options() { return reinterpret_cast<ZelmarOptions*>(data_); }
  // Bytes from..size_ all still kUntouched.
  bool untouchedFrom(std::size_t from) const {
    for (std::size_t i = from; i < size_; ++i)
      if (data_[i] != kUntouched) return false;
    return true;
  }

 private:
  std::size_t size_, page_ = 0, mapped_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

ZelmarOptions defaultOptions() {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  return o;
}

// One frame of a scaler made with options into a canary-filled tight
// destination; fails the test when the scaler is refused.
Frame frameOf(const ZelmarOptions* options, int32_t dw, int32_t dh, const Frame& source) {
  Frame out(dw, dh, dw, kFrameCanary);
  ZelmarScaler* scaler = nullptr;
  const ZelmarError created =
      zelmarCreate(dw, dh, source.width(), source.height(), options, &scaler);
  EXPECT_EQ(created, ZELMAR_OK) << zelmarDescribeError(created);
  if (created == ZELMAR_OK) {
    EXPECT_EQ(zelmarScale(scaler, source.origin(), source.strideBytes(), out.origin(),
                          out.strideBytes()),
              ZELMAR_OK);
  }
  zelmarDestroy(scaler);
  return out;
}

// The frame the exports make of source.
Frame exportsFrame(int32_t dw, int32_t dh, const Frame& source) {
  Frame out(dw, dh, dw, kFrameCanary);
  zelmarStart(dw, dh, source.width(), source.height());
  EXPECT_EQ(zelmarResize(source.origin(), out.origin()), ZELMAR_RESIZE_OK);
  zelmarStop();
  return out;
}

// A destination of dw x dh holding `outside` everywhere but the picture
// rectangle at (left, top), which holds the picture frame.
Frame placed(int32_t dw, int32_t dh, uint32_t outside, const Frame& picture, int32_t left,
             int32_t top) {
  Frame out(dw, dh, dw, outside);
  for (int32_t y = 0; y < picture.height(); ++y)
    std::memcpy(out.row(top + y) + left, picture.row(y), std::size_t(picture.width()) * 4);
  return out;
}

// The same options for a scaler of the picture's own size: no letterbox,
// the whole destination.
ZelmarOptions wholePicture(ZelmarOptions o) {
  o.letterbox = 0;
  o.aspect = 0;
  o.pictureWidth = 0;
  o.pictureHeight = 0;
  o.pictureAspect = 0;
  return o;
}

// ---------------------------------------------------------------------------
// Versions of the options structure.

TEST(Options, InitOptionsFillsTheCurrentLayoutWithTheDefaults) {
  GuardedBytes bytes(sizeof(ZelmarOptions));
  ZelmarOptions* o = bytes.options();
  zelmarInitOptions(o);
  EXPECT_EQ(o->structSize, sizeof(ZelmarOptions));
  EXPECT_EQ(o->filter, ZELMAR_FILTER_CUBIC);
  EXPECT_EQ(o->letterbox, 0);
  EXPECT_EQ(o->aspect, 0.0);
  EXPECT_EQ(o->fillColour, 0u);
  EXPECT_EQ(o->pictureWidth, 0);
  EXPECT_EQ(o->threads, 0);
  EXPECT_EQ(o->arithmetic, ZELMAR_ARITHMETIC_PACKED);
  EXPECT_EQ(o->geometry, ZELMAR_GEOMETRY_CENTRED);
  EXPECT_EQ(o->fourthByte, ZELMAR_FOURTH_BYTE_CHANNEL);
  EXPECT_EQ(o->pictureHeight, 0);
  EXPECT_EQ(o->pictureAspect, 0.0);
  EXPECT_EQ(o->memoryLimit, 0u);
  EXPECT_EQ(o->alpha, ZELMAR_ALPHA_CHANNEL);
  // Read to its last byte and not beyond: the guard page would fault.
  ZelmarScaler* scaler = nullptr;
  EXPECT_EQ(zelmarCreate(64, 48, 32, 24, o, &scaler), ZELMAR_OK);
  zelmarDestroy(scaler);
}

// A program built against the first release calls the exported
// zelmarInitOptions on its 40-byte structure and passes it to zelmarCreate:
// neither call touches a byte past the 40, and the frames are that
// release's (the exports' bytes: the engine geometry and fourth byte, an odd
// destination width scaled into its even part, the fill colour with red in
// byte 0).
TEST(Options, FirstReleaseLayoutIsFilledAndReadWithinItsFortyBytes) {
  GuardedBytes bytes(sizeof(FirstReleaseOptions));
  auto* first = reinterpret_cast<FirstReleaseOptions*>(bytes.data());
  (zelmarInitOptions)(bytes.options());
  EXPECT_EQ(first->structSize, uint32_t(ZELMAR_OPTIONS_SIZE_0_1));
  EXPECT_EQ(first->filter, ZELMAR_FILTER_CUBIC);
  EXPECT_EQ(first->letterbox, 0);
  EXPECT_EQ(first->aspect, 0.0);
  EXPECT_EQ(first->fillColour, 0u);
  EXPECT_EQ(first->pictureWidth, 0);
  EXPECT_EQ(first->threads, 0);
  const uint8_t zeros[4] = {};
  EXPECT_EQ(std::memcmp(bytes.data() + 36, zeros, 4), 0) << "the tail padding";

  GuardedBytes sized(sizeof(FirstReleaseOptions));
  zelmarInitOptionsOfSize(sized.options(), sizeof(FirstReleaseOptions));
  EXPECT_EQ(std::memcmp(sized.data(), bytes.data(), sizeof(FirstReleaseOptions)), 0);

  const int32_t dw = 321, dh = 200;
  const Frame source = makeSource(160, 100, 160, Content::Noise, 51);
  EXPECT_TRUE(sameFrame(exportsFrame(dw, dh, source), frameOf(bytes.options(), dw, dh, source)));

  // Letterboxed, the picture as high as the aspect gives, with the model's
  // frame of the engine geometry around it.
  first->letterbox = 1;
  first->aspect = 0.5625;
  first->fillColour = 0x00336699u;  // red 0x99 in byte 0
  const Frame boxed = frameOf(bytes.options(), dw, dh, source);
  EXPECT_EQ(boxed.row(0)[0], 0x00996633u) << "a border pixel: red in byte 2, fourth byte 0";
  reference::FrameSettings settings;
  settings.filter = reference::Filter::Cubic;
  settings.activeWidth = dw & ~1;
  settings.activeHeight = reference::letterboxHeight(dw & ~1, dh, 0.5625);
  settings.letterbox = true;
  settings.fillColour = 0x00336699u;
  ASSERT_LT(settings.activeHeight, dh);
  EXPECT_TRUE(sameFrame(
      zelmar::test_support::modelFrame(settings, source, Frame(dw, dh, dw, kFrameCanary)), boxed));
}

// A program built against the second release passes its 64 bytes, which
// end before memoryLimit: zelmarInitOptionsOfSize fills them and nothing
// past them, zelmarCreate reads no byte past them and sets no limit, and the
// frames are those of the current layout with the same fields.
TEST(Options, SecondReleaseLayoutIsFilledAndReadWithinItsBytes) {
  constexpr std::size_t kSecond = ZELMAR_OPTIONS_SIZE_0_2;
  static_assert(offsetof(ZelmarOptions, memoryLimit) == kSecond, "memoryLimit ends the layout");
  GuardedBytes bytes(kSecond);
  zelmarInitOptionsOfSize(bytes.options(), kSecond);
  ZelmarOptions current = defaultOptions();
  EXPECT_EQ(current.memoryLimit, 0u);
  uint32_t structSize = 0;
  std::memcpy(&structSize, bytes.data(), 4);
  EXPECT_EQ(structSize, uint32_t(kSecond));
  EXPECT_EQ(std::memcmp(bytes.data() + 4, reinterpret_cast<const uint8_t*>(&current) + 4, kSecond - 4), 0)
      << "the defaults of the fields it has";

  // Fields of both releases, a letterbox and threads: the same frame.
  const Frame source = makeSource(90, 70, 90, Content::Noise, 52);
  current.pictureAspect = 16.0 / 9;
  current.fillColour = 0x00123456u;
  current.threads = 3;
  current.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE;
  std::memcpy(bytes.data() + 4, reinterpret_cast<const uint8_t*>(&current) + 4, kSecond - 4);
  EXPECT_TRUE(sameFrame(frameOf(bytes.options(), 200, 150, source), frameOf(&current, 200, 150, source)));

  // What the current layout refuses under a limit, the second cannot ask for.
  current.memoryLimit = 1;
  ZelmarScaler* scaler = nullptr;
  EXPECT_EQ(zelmarCreate(200, 150, 90, 70, &current, &scaler), ZELMAR_ERROR_MEMORY_LIMIT);
  EXPECT_EQ(zelmarCreate(200, 150, 90, 70, bytes.options(), &scaler), ZELMAR_OK);
  zelmarDestroy(scaler);
  uint64_t needed = 0;
  EXPECT_EQ(zelmarMemoryNeeded(200, 150, 90, 70, bytes.options(), &needed), ZELMAR_OK);
  EXPECT_GT(needed, 0u);
}

// A program built against the third release passes its 72 bytes, which
// end before alpha: they are filled and read without a byte past them, and
// alpha is the channel rule, so a straight-alpha frame's transparent colour
// still bleeds as it did there.
TEST(Options, ThirdReleaseLayoutIsFilledAndReadWithinItsBytes) {
  constexpr std::size_t kThird = ZELMAR_OPTIONS_SIZE_0_3;
  static_assert(offsetof(ZelmarOptions, alpha) == kThird, "alpha ends the layout");
  GuardedBytes bytes(kThird);
  zelmarInitOptionsOfSize(bytes.options(), kThird);
  ZelmarOptions current = defaultOptions();
  uint32_t structSize = 0;
  std::memcpy(&structSize, bytes.data(), 4);
  EXPECT_EQ(structSize, uint32_t(kThird));
  EXPECT_EQ(std::memcmp(bytes.data() + 4, reinterpret_cast<const uint8_t*>(&current) + 4, kThird - 4), 0)
      << "the defaults of the fields it has";

  const Frame source = makeSource(90, 70, 90, Content::Noise, 53);
  current.threads = 2;
  current.memoryLimit = uint64_t(1) << 40;
  std::memcpy(bytes.data() + 4, reinterpret_cast<const uint8_t*>(&current) + 4, kThird - 4);
  const Frame third = frameOf(bytes.options(), 120, 50, source);
  EXPECT_TRUE(sameFrame(third, frameOf(&current, 120, 50, source)));
  current.alpha = ZELMAR_ALPHA_STRAIGHT;
  EXPECT_FALSE(sameFrame(third, frameOf(&current, 120, 50, source)));
}

// A size no release used gets a structSize of 0 and nothing else; with no
// room for structSize (below 4 bytes) nothing is written at all. zelmarCreate
// then refuses, having read only structSize.
TEST(Options, UnknownSizesGetOnlyAZeroStructSize) {
  const std::size_t current = sizeof(ZelmarOptions);
  const std::size_t second = ZELMAR_OPTIONS_SIZE_0_2;
  const std::size_t third = ZELMAR_OPTIONS_SIZE_0_3;
  const std::size_t sizes[] = {0,          2,          4,          8,           36,
                               39,         41,         44,         48,          second - 8,
                               second - 1, second + 1, third - 1,  third + 1,   third + 4,
                               current - 1, current + 1, current + 8};
  for (const std::size_t size : sizes) {
    GuardedBytes bytes(size);
    zelmarInitOptionsOfSize(bytes.options(), size);
    if (size < 4) {
      EXPECT_TRUE(bytes.untouchedFrom(0)) << size << " bytes";
      continue;
    }
    uint32_t structSize = 1;
    std::memcpy(&structSize, bytes.data(), 4);
    EXPECT_EQ(structSize, 0u) << size << " bytes";
    EXPECT_TRUE(bytes.untouchedFrom(4)) << size << " bytes";
    ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(&bytes);
    EXPECT_EQ(zelmarCreate(64, 48, 32, 24, bytes.options(), &scaler), ZELMAR_ERROR_OPTIONS)
        << size << " bytes";
    EXPECT_EQ(scaler, nullptr);
  }
  zelmarInitOptionsOfSize(nullptr, sizeof(ZelmarOptions));  // ignored
}

// Only the sizes of a known layout are read: a structSize larger than the
// current one (from a later release, or garbage) is refused before any
// byte past the current layout is read, and so is any other size.
TEST(Options, StructSizesOfNoKnownLayoutAreRefused) {
  const uint32_t current = uint32_t(sizeof(ZelmarOptions));
  const uint32_t second = ZELMAR_OPTIONS_SIZE_0_2;
  const uint32_t third = ZELMAR_OPTIONS_SIZE_0_3;
  const uint32_t sizes[] = {0,           1,           4,           36,          39,
                            41,          44,          second - 8,  second + 4,  third + 4,
                            current - 4, current + 4, current + 8, 2 * current, 0x7FFFFFFFu,
                            0xFFFFFFFFu};
  for (const uint32_t size : sizes) {
    GuardedBytes bytes(sizeof(ZelmarOptions));
    zelmarInitOptions(bytes.options());
    bytes.options()->structSize = size;
    ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(&bytes);
    EXPECT_EQ(zelmarCreate(64, 48, 32, 24, bytes.options(), &scaler), ZELMAR_ERROR_OPTIONS)
        << "structSize " << size;
    EXPECT_EQ(scaler, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Refusals.

struct Refusal {
  const char* what;
  std::function<void(ZelmarOptions&)> change;
  ZelmarError code;
};

ZelmarError createWith(int32_t dw, int32_t dh, const ZelmarOptions& o) {
  ZelmarScaler* scaler = reinterpret_cast<ZelmarScaler*>(uintptr_t(0x40));
  const ZelmarError e = zelmarCreate(dw, dh, 32, 24, &o, &scaler);
  if (e != ZELMAR_OK) {
    EXPECT_EQ(scaler, nullptr);
  }
  zelmarDestroy(e == ZELMAR_OK ? scaler : nullptr);
  return e;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// A destination outside the limits is reported as such whatever the picture
// options say, even when they do not fit it either.
TEST(Options, DestinationSizeIsReportedBeforeThePicture) {
  const int32_t destinations[][2] = {{-1, 48}, {0, 48},       {64, -5},     {64, 0},
                                     {kIntMin, 48}, {32768, 48}, {64, kIntMax}};
  struct Picture {
    const char* what;
    std::function<void(ZelmarOptions&)> change;
  };
  const Picture pictures[] = {
      {"pictureWidth 99999", [](ZelmarOptions& o) { o.pictureWidth = 99999; }},
      {"pictureWidth -1", [](ZelmarOptions& o) { o.pictureWidth = -1; }},
      {"pictureHeight -1", [](ZelmarOptions& o) { o.pictureHeight = -1; }},
      {"pictureHeight 99999", [](ZelmarOptions& o) { o.pictureHeight = 99999; }},
      {"pictureAspect NaN", [](ZelmarOptions& o) { o.pictureAspect = kNaN; }},
      {"pictureAspect -1", [](ZelmarOptions& o) { o.pictureAspect = -1; }},
      {"pictureAspect with pictureWidth", [](ZelmarOptions& o) {
         o.pictureAspect = 1.5;
         o.pictureWidth = 20;
       }},
  };
  for (const auto& d : destinations) {
    for (const Picture& p : pictures) {
      ZelmarOptions o = defaultOptions();
      p.change(o);
      EXPECT_EQ(createWith(d[0], d[1], o), ZELMAR_ERROR_DESTINATION_SIZE)
          << d[0] << "x" << d[1] << ", " << p.what;
    }
  }
}

// Each invalid value alone, in a destination that is fine, with its code.
TEST(Options, InvalidValuesAreRefusedWithTheirCodes) {
  const int32_t dw = 64, dh = 48;
  const Refusal refusals[] = {
      {"geometry 2", [](ZelmarOptions& o) { o.geometry = 2; }, ZELMAR_ERROR_GEOMETRY},
      {"geometry -1", [](ZelmarOptions& o) { o.geometry = -1; }, ZELMAR_ERROR_GEOMETRY},
      {"geometry INT_MAX", [](ZelmarOptions& o) { o.geometry = kIntMax; }, ZELMAR_ERROR_GEOMETRY},
      {"fourthByte 3", [](ZelmarOptions& o) { o.fourthByte = 3; }, ZELMAR_ERROR_FOURTH_BYTE},
      {"fourthByte -1", [](ZelmarOptions& o) { o.fourthByte = -1; }, ZELMAR_ERROR_FOURTH_BYTE},
      {"fourthByte INT_MIN", [](ZelmarOptions& o) { o.fourthByte = kIntMin; },
       ZELMAR_ERROR_FOURTH_BYTE},
      {"alpha 3", [](ZelmarOptions& o) { o.alpha = 3; }, ZELMAR_ERROR_ALPHA},
      {"alpha -1", [](ZelmarOptions& o) { o.alpha = -1; }, ZELMAR_ERROR_ALPHA},
      {"alpha INT_MAX", [](ZelmarOptions& o) { o.alpha = kIntMax; }, ZELMAR_ERROR_ALPHA},
      // Straight and premultiplied alpha with a fourth byte that is not a channel.
      {"straight alpha, engine fourth byte",
       [](ZelmarOptions& o) {
         o.alpha = ZELMAR_ALPHA_STRAIGHT;
         o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
       },
       ZELMAR_ERROR_ALPHA},
      {"straight alpha, opaque fourth byte",
       [](ZelmarOptions& o) {
         o.alpha = ZELMAR_ALPHA_STRAIGHT;
         o.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE;
       },
       ZELMAR_ERROR_ALPHA},
      {"premultiplied alpha, opaque fourth byte",
       [](ZelmarOptions& o) {
         o.alpha = ZELMAR_ALPHA_PREMULTIPLIED;
         o.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE;
       },
       ZELMAR_ERROR_ALPHA},
      {"premultiplied alpha, engine fourth byte",
       [](ZelmarOptions& o) {
         o.alpha = ZELMAR_ALPHA_PREMULTIPLIED;
         o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
       },
       ZELMAR_ERROR_ALPHA},
      {"pictureWidth -1", [](ZelmarOptions& o) { o.pictureWidth = -1; }, ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureWidth one past the destination", [](ZelmarOptions& o) { o.pictureWidth = dw + 1; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureHeight -1", [](ZelmarOptions& o) { o.pictureHeight = -1; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureHeight INT_MIN", [](ZelmarOptions& o) { o.pictureHeight = kIntMin; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureHeight one past the destination",
       [](ZelmarOptions& o) { o.pictureHeight = dh + 1; }, ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureHeight past the destination, letterboxed",
       [](ZelmarOptions& o) {
         o.letterbox = 1;
         o.pictureHeight = kIntMax;
       },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect -1", [](ZelmarOptions& o) { o.pictureAspect = -1; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect -1e-300", [](ZelmarOptions& o) { o.pictureAspect = -1e-300; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect NaN", [](ZelmarOptions& o) { o.pictureAspect = kNaN; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect infinite", [](ZelmarOptions& o) { o.pictureAspect = kInfinity; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect -infinite", [](ZelmarOptions& o) { o.pictureAspect = -kInfinity; },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect with pictureWidth",
       [](ZelmarOptions& o) {
         o.pictureAspect = 1.5;
         o.pictureWidth = 30;
       },
       ZELMAR_ERROR_PICTURE_SIZE},
      {"pictureAspect with pictureHeight",
       [](ZelmarOptions& o) {
         o.pictureAspect = 1.5;
         o.pictureHeight = 30;
       },
       ZELMAR_ERROR_PICTURE_SIZE},
      // Values that pass, but give a picture below the smallest: 16 pixels
      // in the engine geometry, 1 in the centred one.
      {"pictureHeight 15, engine geometry",
       [](ZelmarOptions& o) { o.pictureHeight = 15, o.geometry = ZELMAR_GEOMETRY_ENGINE; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureWidth 15, engine geometry",
       [](ZelmarOptions& o) { o.pictureWidth = 15, o.geometry = ZELMAR_GEOMETRY_ENGINE; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureAspect of a picture under 16 wide, engine geometry",
       [](ZelmarOptions& o) { o.pictureAspect = 0.3, o.geometry = ZELMAR_GEOMETRY_ENGINE; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureAspect of a picture under 16 high, engine geometry",
       [](ZelmarOptions& o) { o.pictureAspect = 4.5, o.geometry = ZELMAR_GEOMETRY_ENGINE; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureAspect of a picture 0 wide", [](ZelmarOptions& o) { o.pictureAspect = 1e-300; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureAspect of a picture 0 high", [](ZelmarOptions& o) { o.pictureAspect = 1e300; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureAspect of a picture 0.32 high", [](ZelmarOptions& o) { o.pictureAspect = 200; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureAspect of a picture 0.64 high, engine geometry",
       [](ZelmarOptions& o) { o.pictureAspect = 100, o.geometry = ZELMAR_GEOMETRY_ENGINE; },
       ZELMAR_ERROR_DESTINATION_SIZE},
      {"pictureHeight 15", [](ZelmarOptions& o) { o.pictureHeight = 15; }, ZELMAR_OK},
      {"pictureWidth 1", [](ZelmarOptions& o) { o.pictureWidth = 1; }, ZELMAR_OK},
      {"pictureAspect of a picture under 16 wide", [](ZelmarOptions& o) { o.pictureAspect = 0.3; },
       ZELMAR_OK},
      {"pictureAspect of a picture 0.64 high (1 row)",
       [](ZelmarOptions& o) { o.pictureAspect = 100; }, ZELMAR_OK},
      // And the values at the ends of what is served.
      {"geometry engine", [](ZelmarOptions& o) { o.geometry = ZELMAR_GEOMETRY_ENGINE; }, ZELMAR_OK},
      {"fourthByte engine", [](ZelmarOptions& o) { o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE; },
       ZELMAR_OK},
      {"fourthByte opaque", [](ZelmarOptions& o) { o.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE; },
       ZELMAR_OK},
      {"alpha straight", [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_STRAIGHT; }, ZELMAR_OK},
      {"alpha premultiplied, engine geometry",
       [](ZelmarOptions& o) {
         o.alpha = ZELMAR_ALPHA_PREMULTIPLIED;
         o.geometry = ZELMAR_GEOMETRY_ENGINE;
       },
       ZELMAR_OK},
      {"alpha channel, engine fourth byte",
       [](ZelmarOptions& o) {
         o.alpha = ZELMAR_ALPHA_CHANNEL;
         o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE;
       },
       ZELMAR_OK},
      {"pictureHeight 16", [](ZelmarOptions& o) { o.pictureHeight = 16; }, ZELMAR_OK},
      {"pictureHeight of the destination", [](ZelmarOptions& o) { o.pictureHeight = dh; },
       ZELMAR_OK},
      {"pictureAspect of a picture 16 wide", [](ZelmarOptions& o) { o.pictureAspect = 1.0 / 3; },
       ZELMAR_OK},
      {"pictureAspect -0", [](ZelmarOptions& o) { o.pictureAspect = -0.0; }, ZELMAR_OK},
  };
  for (const Refusal& r : refusals) {
    ZelmarOptions o = defaultOptions();
    r.change(o);
    EXPECT_EQ(createWith(dw, dh, o), r.code) << r.what;
  }
}

// The new codes' texts name what was wrong; the wrapper throws with them.
TEST(Options, NewCodesHaveTheirOwnTexts) {
  struct Text {
    ZelmarError code;
    const char* mentions;
    std::function<void(zelmar::Options&)> change;
  };
  const Text texts[] = {
      {ZELMAR_ERROR_GEOMETRY, "geometry",
       [](zelmar::Options& o) { o.geometry(zelmar::Geometry(7)); }},
      {ZELMAR_ERROR_FOURTH_BYTE, "fourthByte",
       [](zelmar::Options& o) { o.fourthByte(zelmar::FourthByte(7)); }},
      {ZELMAR_ERROR_ALPHA, "alpha", [](zelmar::Options& o) { o.alpha(zelmar::Alpha(7)); }},
      {ZELMAR_ERROR_ALPHA, "fourthByte",
       [](zelmar::Options& o) {
         o.alpha(zelmar::Alpha::Straight).fourthByte(zelmar::FourthByte::Opaque);
       }},
      {ZELMAR_ERROR_PICTURE_SIZE, "aspect", [](zelmar::Options& o) { o.pictureAspect(-2); }},
      {ZELMAR_ERROR_PICTURE_SIZE, "height", [](zelmar::Options& o) { o.pictureHeight(-2); }},
  };
  for (const Text& t : texts) {
    const std::string text = zelmarDescribeError(t.code);
    EXPECT_NE(text.find(t.mentions), std::string::npos) << text;
    zelmar::Options options;
    t.change(options);
    try {
      zelmar::Scaler scaler({64, 48}, {32, 24}, options);
      ADD_FAILURE() << "not refused: " << t.mentions;
    } catch (const zelmar::Error& e) {
      EXPECT_EQ(e.code(), t.code);
      EXPECT_EQ(e.what(), text);
    }
  }
}

// ---------------------------------------------------------------------------
// The picture in plain units.

// The band colour a fourth-byte choice gives for a fill of 0xRRGGBB.
uint32_t bandPixel(uint32_t rgb, int32_t fourthByte) {
  return (rgb & 0xFFFFFFu) | (fourthByte == ZELMAR_FOURTH_BYTE_ENGINE ? 0u : 0xFF000000u);
}

const char* fourthByteName(int32_t fourthByte) {
  switch (fourthByte) {
    case ZELMAR_FOURTH_BYTE_CHANNEL: return "channel";
    case ZELMAR_FOURTH_BYTE_ENGINE: return "engine";
    case ZELMAR_FOURTH_BYTE_OPAQUE: return "opaque";
  }
  return "?";
}

// A picture of a ratio is the largest of that shape, centred, with bands of
// the fill colour (0xRRGGBB as the pixel, the fourth byte as the choice
// says); the picture itself is the frame a scaler of its size makes.
TEST(Options, PictureAspectGivesTheLargestCentredPictureWithBands) {
  struct Case {
    int32_t dw, dh;
    double ratio;
    int32_t width, height, left, top;
    bool letterbox;  // also asked for; the ratio implies it anyway
  };
  const Case cases[] = {
      {640, 480, 16.0 / 9, 640, 360, 0, 60, false},
      {1280, 720, 4.0 / 3, 960, 720, 160, 0, false},
      {1280, 720, 4.0 / 3, 960, 720, 160, 0, true},
      {641, 480, 16.0 / 9, 641, 361, 0, 59, false},  // 360.56 rounds up; the odd band row below
      {301, 200, 1.0, 200, 200, 50, 0, false},       // the odd band pixel on the right
      {200, 200, 1.0, 200, 200, 0, 0, false},        // no bands at all
      {96, 64, 0.25, 16, 64, 40, 0, false},          // the narrowest picture
  };
  const uint32_t fill = 0x7F123456u;  // the top byte is not part of the colour
  for (const Case& c : cases) {
    const Frame source = makeSource(97, 61, 97, Content::Noise, 61);
    for (const int32_t fourthByte :
         {ZELMAR_FOURTH_BYTE_CHANNEL, ZELMAR_FOURTH_BYTE_ENGINE, ZELMAR_FOURTH_BYTE_OPAQUE}) {
      ZelmarOptions o = defaultOptions();
      o.pictureAspect = c.ratio;
      o.letterbox = c.letterbox;
      o.fillColour = fill;
      o.fourthByte = fourthByte;
      const ZelmarOptions plain = wholePicture(o);
      const Frame picture = frameOf(&plain, c.width, c.height, source);
      const Frame expected =
          placed(c.dw, c.dh, bandPixel(fill, fourthByte), picture, c.left, c.top);
      EXPECT_TRUE(sameFrame(expected, frameOf(&o, c.dw, c.dh, source)))
          << c.dw << "x" << c.dh << " ratio " << c.ratio << ", fourth byte "
          << fourthByteName(fourthByte);
    }
  }
}

// A picture of a given width and height: centred with bands when
// letterboxed (an odd border gives its extra pixel or row to the right or
// the bottom), otherwise at the top left with nothing else written. 0 is
// the whole destination in that direction. A picture height overrides the
// old aspect.
TEST(Options, PictureWidthAndHeightPlaceThePicture) {
  struct Case {
    int32_t dw, dh, pictureWidth, pictureHeight;
    bool letterbox;
    double aspect;
    int32_t width, height, left, top;
  };
  const Case cases[] = {
      {200, 150, 120, 90, true, 0, 120, 90, 40, 30},
      {201, 151, 120, 90, true, 0, 120, 90, 40, 30},
      {200, 150, 120, 90, false, 0, 120, 90, 0, 0},
      {201, 151, 121, 91, false, 0, 121, 91, 0, 0},
      {200, 150, 0, 90, true, 0, 200, 90, 0, 30},
      {200, 150, 120, 0, true, 0, 120, 150, 40, 0},
      {200, 150, 120, 0, false, 0, 120, 150, 0, 0},
      {200, 150, 0, 17, false, 0, 200, 17, 0, 0},
      {200, 150, 0, 90, true, 0.5625, 200, 90, 0, 30},
      {200, 150, 200, 150, true, 0, 200, 150, 0, 0},
  };
  const uint32_t fill = 0x00A0B0C0u;
  for (const Case& c : cases) {
    const Frame source = makeSource(150, 100, 150, Content::Noise, 62);
    ZelmarOptions o = defaultOptions();
    o.pictureWidth = c.pictureWidth;
    o.pictureHeight = c.pictureHeight;
    o.letterbox = c.letterbox;
    o.aspect = c.aspect;
    o.fillColour = fill;
    const ZelmarOptions plain = wholePicture(o);
    const Frame picture = frameOf(&plain, c.width, c.height, source);
    const uint32_t outside = c.letterbox ? bandPixel(fill, o.fourthByte) : kFrameCanary;
    EXPECT_TRUE(sameFrame(placed(c.dw, c.dh, outside, picture, c.left, c.top),
                          frameOf(&o, c.dw, c.dh, source)))
        << c.dw << "x" << c.dh << ", picture " << c.pictureWidth << "x" << c.pictureHeight
        << (c.letterbox ? " letterboxed" : "") << " aspect " << c.aspect;
  }
}

// The old aspect field still sets the letterbox picture's height by the
// first release's rule, width x aspect / 0.75 rows at the destination's
// shape, truncated and at most the destination's height (an aspect outside
// (0, 1], NaN included, counts as 1), when neither a picture height nor a
// ratio is given, and only with the letterbox on. The picture's rows start
// half the spare rows down and the bands around them hold the fill colour.
TEST(Options, OldAspectSetsTheLetterboxHeight) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int32_t dw, dh;
    bool letterbox;
    double aspect;
    int32_t pictureWidth;
    int32_t height;  // of the picture
  };
  const Case cases[] = {
      {640, 480, true, 0.5625, 0, 360},   // 16:9 on 4:3
      {640, 480, true, 0.75, 0, 480},     {640, 480, true, 0.752, 0, 480},
      {640, 480, true, 0.0, 0, 480},      {640, 480, true, -1.0, 0, 480},
      {640, 480, true, 1.5, 0, 480},      {640, 480, true, nan, 0, 480},
      {640, 480, false, 0.5625, 0, 480},  // no letterbox, no bands
      {321, 240, true, 0.75, 0, 240},     // 240.00000000000003 rows
      {400, 300, true, 0.5625, 300, 225}, // the picture's own width
      {400, 300, true, 7.0, 0, 300},      {640, 22, true, 0.5625, 0, 16},
  };
  const uint32_t fill = 0x00102030u;
  for (const Case& c : cases) {
    const Frame source = makeSource(160, 120, 160, Content::Noise, 63);
    ZelmarOptions o = defaultOptions();
    o.letterbox = c.letterbox;
    o.aspect = c.aspect;
    o.pictureWidth = c.pictureWidth;
    o.fillColour = fill;
    const int32_t width = c.pictureWidth ? c.pictureWidth : c.dw;
    const ZelmarOptions plain = wholePicture(o);
    const Frame picture = frameOf(&plain, width, c.height, source);
    const uint32_t outside = c.letterbox ? bandPixel(fill, o.fourthByte) : kFrameCanary;
    const int32_t left = c.letterbox ? (c.dw - width) / 2 : 0;
    const int32_t top = c.letterbox ? (c.dh - c.height) / 2 : 0;
    EXPECT_TRUE(sameFrame(placed(c.dw, c.dh, outside, picture, left, top),
                          frameOf(&o, c.dw, c.dh, source)))
        << c.dw << "x" << c.dh << " aspect " << c.aspect << (c.letterbox ? " letterboxed" : "");
  }
  // A letterbox picture under 16 rows high is refused like any other in the
  // engine geometry, and served in the centred one: 15 rows of 16:9 on
  // 640 x 20.
  ZelmarOptions low = defaultOptions();
  low.letterbox = 1;
  low.aspect = 0.5625;
  low.geometry = ZELMAR_GEOMETRY_ENGINE;
  ZelmarScaler* scaler = nullptr;
  EXPECT_EQ(zelmarCreate(640, 20, 160, 120, &low, &scaler), ZELMAR_ERROR_DESTINATION_SIZE);
  EXPECT_EQ(scaler, nullptr);
  low.geometry = ZELMAR_GEOMETRY_CENTRED;
  EXPECT_EQ(zelmarCreate(640, 20, 160, 120, &low, &scaler), ZELMAR_OK);
  zelmarDestroy(scaler);
}

// By default the picture is the whole destination, an odd width included:
// every pixel is written, and a flat source gives a flat frame to the last
// column, fourth byte included.
TEST(Options, OddDestinationWidthIsWrittenWholeByDefault) {
  const int32_t sizes[][4] = {{641, 480, 320, 240}, {17, 16, 3, 3}, {33, 21, 70, 41},
                              {101, 60, 101, 60}};
  for (const auto& s : sizes) {
    for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter) {
      ZelmarOptions o = defaultOptions();
      o.filter = filter;
      Frame flat(s[2], s[3], s[2], 0x80C04020u);
      const Frame out = frameOf(&o, s[0], s[1], flat);
      int32_t wrong = 0;
      for (int32_t y = 0; y < s[1]; ++y)
        for (int32_t x = 0; x < s[0]; ++x) wrong += out.row(y)[x] != 0x80C04020u;
      EXPECT_EQ(wrong, 0) << s[2] << "x" << s[3] << " -> " << s[0] << "x" << s[1] << ", filter "
                          << filter;
      const Frame noise = makeSource(s[2], s[3], s[2], Content::Noise, 64);
      const Frame scaled = frameOf(&o, s[0], s[1], noise);
      int32_t canaries = 0;
      for (int32_t y = 0; y < s[1]; ++y) canaries += scaled.row(y)[s[0] - 1] == kFrameCanary;
      EXPECT_EQ(canaries, 0) << "last column, " << s[0] << "x" << s[1] << ", filter " << filter;
    }
  }
}

// ---------------------------------------------------------------------------
// The C++ wrapper.

bool sameOptions(const ZelmarOptions& a, const ZelmarOptions& b) {
  auto sameDouble = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return a.structSize == b.structSize && a.filter == b.filter && a.letterbox == b.letterbox &&
         sameDouble(a.aspect, b.aspect) && a.fillColour == b.fillColour &&
         a.pictureWidth == b.pictureWidth && a.threads == b.threads &&
         a.arithmetic == b.arithmetic && a.geometry == b.geometry &&
         a.fourthByte == b.fourthByte && a.pictureHeight == b.pictureHeight &&
         sameDouble(a.pictureAspect, b.pictureAspect) && a.memoryLimit == b.memoryLimit &&
         a.alpha == b.alpha;
}

// Every setter reaches its field: the wrapper's options equal the C options
// changed by hand, and a Scaler made of them makes the C scaler's frame
// (which differs from the default frame, so the setter matters to it).
TEST(Options, CppWrapperSettersReachTheirFields) {
  using zelmar::Options;
  struct Case {
    const char* what;
    std::function<Options()> wrapper;
    std::function<void(ZelmarOptions&)> c;
  };
  const Case cases[] = {
      {"filter", [] { return Options().filter(zelmar::Filter::Linear); },
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_LINEAR; }},
      {"filter nearest", [] { return Options().filter(zelmar::Filter::Nearest); },
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_NEAREST; }},
      {"filter bilinear", [] { return Options().filter(zelmar::Filter::Bilinear); },
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_BILINEAR; }},
      {"filter fixed cubic", [] { return Options().filter(zelmar::Filter::FixedCubic); },
       [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_FIXED_CUBIC; }},
      {"geometry", [] { return Options().geometry(zelmar::Geometry::Engine); },
       [](ZelmarOptions& o) { o.geometry = ZELMAR_GEOMETRY_ENGINE; }},
      {"fourth byte engine", [] { return Options().fourthByte(zelmar::FourthByte::Engine); },
       [](ZelmarOptions& o) { o.fourthByte = ZELMAR_FOURTH_BYTE_ENGINE; }},
      {"fourth byte opaque", [] { return Options().fourthByte(zelmar::FourthByte::Opaque); },
       [](ZelmarOptions& o) { o.fourthByte = ZELMAR_FOURTH_BYTE_OPAQUE; }},
      {"alpha straight", [] { return Options().alpha(zelmar::Alpha::Straight); },
       [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_STRAIGHT; }},
      {"alpha premultiplied", [] { return Options().alpha(zelmar::Alpha::Premultiplied); },
       [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_PREMULTIPLIED; }},
      {"arithmetic", [] { return Options().arithmetic(zelmar::Arithmetic::Scalar); },
       [](ZelmarOptions& o) { o.arithmetic = ZELMAR_ARITHMETIC_SCALAR; }},
      {"arithmetic scalar integer",
       [] {
         return Options().filter(zelmar::Filter::Bilinear).arithmetic(zelmar::Arithmetic::ScalarInteger);
       },
       [](ZelmarOptions& o) {
         o.filter = ZELMAR_FILTER_BILINEAR;
         o.arithmetic = ZELMAR_ARITHMETIC_SCALAR_INTEGER;
       }},
      {"letterbox", [] { return Options().letterbox(0x123456u).pictureWidth(100); },
       [](ZelmarOptions& o) {
         o.letterbox = 1;
         o.fillColour = 0x123456u;
         o.pictureWidth = 100;
       }},
      {"letterbox in black", [] { return Options().letterbox().pictureHeight(60); },
       [](ZelmarOptions& o) {
         o.letterbox = 1;
         o.pictureHeight = 60;
       }},
      {"picture", [] { return Options().picture(100, 60); },
       [](ZelmarOptions& o) {
         o.pictureWidth = 100;
         o.pictureHeight = 60;
       }},
      {"picture width", [] { return Options().pictureWidth(100); },
       [](ZelmarOptions& o) { o.pictureWidth = 100; }},
      {"picture height", [] { return Options().pictureHeight(60); },
       [](ZelmarOptions& o) { o.pictureHeight = 60; }},
      {"picture aspect", [] { return Options().pictureAspect(16.0 / 9); },
       [](ZelmarOptions& o) { o.pictureAspect = 16.0 / 9; }},
      {"engine aspect", [] { return Options().letterbox(0x00FF00u).engineAspect(0.5625); },
       [](ZelmarOptions& o) {
         o.letterbox = 1;
         o.fillColour = 0x00FF00u;
         o.aspect = 0.5625;
       }},
  };
  // Enlarged across and shrunk down, so that every filter differs from the
  // default cubic.
  const int32_t dw = 150, dh = 100;
  const Frame source = makeSource(97, 161, 97, Content::Noise, 65);
  const ZelmarOptions defaults = defaultOptions();
  EXPECT_TRUE(sameOptions(Options().c(), defaults));
  const Frame defaultFrame = frameOf(&defaults, dw, dh, source);
  for (const Case& c : cases) {
    const Options wrapped = c.wrapper();
    ZelmarOptions expected = defaultOptions();
    c.c(expected);
    EXPECT_TRUE(sameOptions(wrapped.c(), expected)) << c.what;
    const Frame viaC = frameOf(&expected, dw, dh, source);
    EXPECT_FALSE(sameFrame(defaultFrame, viaC)) << c.what << " changes nothing";
    Frame viaWrapper(dw, dh, dw, kFrameCanary);
    zelmar::Scaler scaler({dw, dh}, {source.width(), source.height()}, wrapped);
    scaler.scale(source.origin(), source.strideBytes(), viaWrapper.origin(),
                 viaWrapper.strideBytes());
    EXPECT_TRUE(sameFrame(viaC, viaWrapper)) << c.what;
  }

  // Threads change no byte; the count reaches zelmarCreate, which refuses
  // one too many.
  const Options threaded = Options().threads(3);
  ZelmarOptions expected = defaultOptions();
  expected.threads = 3;
  EXPECT_TRUE(sameOptions(threaded.c(), expected));
  Frame viaWrapper(dw, dh, dw, kFrameCanary);
  zelmar::Scaler scaler({dw, dh}, {source.width(), source.height()}, threaded);
  scaler.scale(source.origin(), source.strideBytes(), viaWrapper.origin(), viaWrapper.strideBytes());
  EXPECT_TRUE(sameFrame(defaultFrame, viaWrapper));
  try {
    zelmar::Scaler tooMany({dw, dh}, {source.width(), source.height()},
                           Options().threads(ZELMAR_MAX_THREADS + 1));
    ADD_FAILURE() << "one thread too many was accepted";
  } catch (const zelmar::Error& e) {
    EXPECT_EQ(e.code(), ZELMAR_ERROR_THREADS);
  }

  // The memory limit reaches zelmarCreate too: one byte too few is refused.
  uint64_t needed = 0;
  ASSERT_EQ(zelmarMemoryNeeded(dw, dh, source.width(), source.height(), nullptr, &needed), ZELMAR_OK);
  expected = defaultOptions();
  expected.memoryLimit = needed;
  EXPECT_TRUE(sameOptions(Options().memoryLimit(needed).c(), expected));
  EXPECT_NO_THROW(zelmar::Scaler({dw, dh}, {source.width(), source.height()}, Options().memoryLimit(needed)));
  try {
    zelmar::Scaler tooSmall({dw, dh}, {source.width(), source.height()}, Options().memoryLimit(needed - 1));
    ADD_FAILURE() << "a limit one byte short was accepted";
  } catch (const zelmar::Error& e) {
    EXPECT_EQ(e.code(), ZELMAR_ERROR_MEMORY_LIMIT);
  }
}

}  // namespace
