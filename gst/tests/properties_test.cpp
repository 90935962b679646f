// SPDX-License-Identifier: MIT
// zelmarscale's properties: changes while playing take effect at the next
// buffer; every thread count gives the same bytes; the fourth byte of each
// format.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

TEST(Properties, DefaultsAreTheLibrarysAndVideoscalesOwn) {
  GstElement* e = gst_element_factory_make("zelmarscale", nullptr);
  ASSERT_NE(e, nullptr);
  gint filter = -1, geometry = -1, alpha = -1;
  gboolean borders = FALSE;
  guint fill = 1, threads = 1;
  g_object_get(e, "filter", &filter, "geometry", &geometry, "add-borders", &borders,
               "fill-colour", &fill, "threads", &threads, "alpha", &alpha, NULL);
  EXPECT_EQ(filter, ZELMAR_FILTER_CUBIC);
  EXPECT_EQ(alpha, ZELMAR_ALPHA_STRAIGHT);
  EXPECT_EQ(geometry, ZELMAR_GEOMETRY_CENTRED);
  EXPECT_TRUE(borders);
  EXPECT_EQ(fill, 0u);
  EXPECT_EQ(threads, 0u);
  gst_object_unref(e);
}

// Each step changes properties between two buffers; the next frame is the
// library's with the new options.
TEST(Properties, ChangesWhilePlayingTakeEffectAtTheNextBuffer) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRA, 160, 120),
                  "video/x-raw,pixel-aspect-ratio=1/1,width=256,height=144");
  GstElement* e = harness.element();
  ZelmarOptions options = elementOptions(GST_VIDEO_FORMAT_BGRA);
  // The default add-borders: 4:3 in 16:9, a 192x144 picture.
  options.letterbox = 1;
  options.pictureWidth = 192;
  options.pictureHeight = 144;

  struct Step {
    const char* property;
    const char* value;
    void (*change)(ZelmarOptions&);
  };
  const Step steps[] = {
      {nullptr, nullptr, [](ZelmarOptions&) {}},
      {"filter", "nearest", [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_NEAREST; }},
      {"geometry", "engine", [](ZelmarOptions& o) { o.geometry = ZELMAR_GEOMETRY_ENGINE; }},
      {"filter", "linear", [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_LINEAR; }},
      {"fill-colour", "0xff8000", [](ZelmarOptions& o) { o.fillColour = 0xFF8000u; }},
      {"threads", "3", [](ZelmarOptions& o) { o.threads = 3; }},
      {"alpha", "channel", [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_CHANNEL; }},
      {"alpha", "premultiplied", [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_PREMULTIPLIED; }},
      {"alpha", "straight", [](ZelmarOptions& o) { o.alpha = ZELMAR_ALPHA_STRAIGHT; }},
      {"add-borders", "false",
       [](ZelmarOptions& o) {
         o.letterbox = 0;
         o.pictureWidth = 0;
         o.pictureHeight = 0;
       }},
      {"add-borders", "true",
       [](ZelmarOptions& o) {
         o.letterbox = 1;
         o.pictureWidth = 192;
         o.pictureHeight = 144;
       }},
      {"filter", "cubic", [](ZelmarOptions& o) { o.filter = ZELMAR_FILTER_CUBIC; }},
  };
  uint32_t seed = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.property ? std::string(step.property) + "=" + step.value : "defaults");
    if (step.property) gst_util_set_object_arg(G_OBJECT(e), step.property, step.value);
    step.change(options);
    for (int frame = 0; frame < 2; ++frame) {
      const Frame in = noiseFrame(GST_VIDEO_FORMAT_BGRA, 160, 120, ++seed);
      ASSERT_EQ(harness.push(in), GST_FLOW_OK);
      ASSERT_EQ(harness.pull().bytes, referenceScale(in, 256, 144, options).bytes);
    }
  }
}

// A property set from another thread while frames flow: every frame is
// made whole with one setting or the other.
TEST(Properties, ChangesFromAnotherThreadGiveFramesOfOneSettingOrTheOther) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, 120, 90),
                  "video/x-raw,pixel-aspect-ratio=1/1,width=200,height=150");
  const Frame in = noiseFrame(GST_VIDEO_FORMAT_BGRx, 120, 90, 4);
  const Frame cubic = referenceScale(in, 200, 150, elementOptions(in.format, ZELMAR_FILTER_CUBIC));
  const Frame nearest =
      referenceScale(in, 200, 150, elementOptions(in.format, ZELMAR_FILTER_NEAREST));
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; !done.load(); ++i)
      g_object_set(harness.element(), "filter", i % 2 ? ZELMAR_FILTER_CUBIC : ZELMAR_FILTER_NEAREST,
                   NULL);
  });
  int cubicFrames = 0, nearestFrames = 0;
  for (int frame = 0; frame < 30; ++frame) {
    ASSERT_EQ(harness.push(in), GST_FLOW_OK);
    const Frame out = harness.pull();
    cubicFrames += out.bytes == cubic.bytes;
    nearestFrames += out.bytes == nearest.bytes;
  }
  done = true;
  setter.join();
  EXPECT_EQ(cubicFrames + nearestFrames, 30);
}

// A filter the source size cannot serve, chosen while playing, stops the
// stream with the library's reason.
TEST(Properties, AFilterTheSizeCannotServeIsAStreamError) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, 2, 64),
                  "video/x-raw,pixel-aspect-ratio=1/1,width=2,height=32");
  // The engine geometry keeps its limits: a picture 16 pixels wide at least,
  // a cubic source 3 rows high where it is not shrunk.
  g_object_set(harness.element(), "add-borders", FALSE, "geometry", ZELMAR_GEOMETRY_ENGINE, NULL);
  ASSERT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, 2, 64, 1)), GST_FLOW_NOT_NEGOTIATED);
  EXPECT_NE(harness.firstError().find("picture size"), std::string::npos);

  // 64x2 to 32x16: the linear filter enlarges from 2 rows, the cubic needs 3.
  Harness enlarging(capsFor(GST_VIDEO_FORMAT_BGRx, 64, 2),
                    "video/x-raw,pixel-aspect-ratio=1/1,width=32,height=16");
  g_object_set(enlarging.element(), "add-borders", FALSE, "filter", ZELMAR_FILTER_LINEAR,
               "geometry", ZELMAR_GEOMETRY_ENGINE, NULL);
  ASSERT_EQ(enlarging.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, 64, 2, 1)), GST_FLOW_OK);
  enlarging.pull();
  gst_util_set_object_arg(G_OBJECT(enlarging.element()), "filter", "cubic");
  EXPECT_EQ(enlarging.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, 64, 2, 2)), GST_FLOW_ERROR);
  const std::string error = enlarging.firstError();
  EXPECT_NE(error.find("cannot scale 64x2 to 32x16 with the cubic filter: source size"),
            std::string::npos)
      << error;
}

// Threads split frames into bands of rows; the bytes are one thread's.
TEST(Properties, EveryThreadCountGivesTheSameBytes) {
  const Frame in = noiseFrame(GST_VIDEO_FORMAT_RGBx, 320, 180, 9);
  const Frame expected = referenceScale(in, 480, 270, elementOptions(in.format));
  for (guint threads : {0u, 1u, 2u, 3u, 5u, 8u, 13u, 64u}) {
    SCOPED_TRACE(threads);
    Harness harness(capsFor(GST_VIDEO_FORMAT_RGBx, 320, 180),
                    "video/x-raw,pixel-aspect-ratio=1/1,width=480,height=270");
    g_object_set(harness.element(), "threads", threads, NULL);
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(harness.push(in), GST_FLOW_OK);
      ASSERT_EQ(harness.pull().bytes, expected.bytes);
    }
  }
}

int threadsOfThisProcess() {
  GDir* dir = g_dir_open("/proc/self/task", 0, nullptr);
  int n = 0;
  if (dir) {
    while (g_dir_read_name(dir)) ++n;
    g_dir_close(dir);
  }
  return n;
}

// The CPUs this process may run on, as its affinity mask has them.
int allowedCpus() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return CPU_COUNT(&allowed);
}

// The threads a scaler of the element starts are those of a bare scaler
// with the count the property stands for: 0 for one per CPU this process
// may use, up to 8.
TEST(Properties, ThreadsStartTheWorkersOfTheCountTheyStandFor) {
  const int cores = allowedCpus();
  struct Case {
    guint property;
    int library;
  };
  const Case cases[] = {{0, std::min(cores, 8)}, {1, 1}, {2, 2}, {5, 5}, {12, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    const int before = threadsOfThisProcess();
    ZelmarOptions options = elementOptions(GST_VIDEO_FORMAT_BGRx);
    options.threads = c.library;
    ZelmarScaler* bare = nullptr;
    ASSERT_EQ(zelmarCreate(96, 64, 48, 32, &options, &bare), ZELMAR_OK);
    const int bareThreads = threadsOfThisProcess() - before;
    zelmarDestroy(bare);

    Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, 48, 32),
                    "video/x-raw,pixel-aspect-ratio=1/1,width=96,height=64");
    g_object_set(harness.element(), "threads", c.property, NULL);
    ASSERT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, 48, 32, 1)), GST_FLOW_OK);
    harness.pull();
    EXPECT_EQ(threadsOfThisProcess() - before, bareThreads);
  }
}

TEST(Properties, ThreadsAboveTheLibrarysMostAreRefusedByTheProperty) {
  GstElement* e = gst_element_factory_make("zelmarscale", nullptr);
  GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(e), "threads");
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(G_PARAM_SPEC_UINT(property)->maximum, guint(ZELMAR_MAX_THREADS));
  EXPECT_TRUE(property->flags & GST_PARAM_MUTABLE_PLAYING);
  gst_object_unref(e);
}

// Alpha is filtered like the colours: an opaque frame stays opaque, a
// half-transparent one stays half transparent, edges included; so is the
// padding byte of the x formats.
TEST(Properties, TheFourthByteOfEachFormat) {
  struct Case {
    GstVideoFormat format;
    int alpha;     // the input's fourth byte
    int expected;  // every output pixel's fourth byte
  };
  const Case cases[] = {
      {GST_VIDEO_FORMAT_BGRA, 0xFF, 0xFF}, {GST_VIDEO_FORMAT_RGBA, 0xFF, 0xFF},
      {GST_VIDEO_FORMAT_BGRA, 0x80, 0x80}, {GST_VIDEO_FORMAT_RGBA, 0x80, 0x80},
      {GST_VIDEO_FORMAT_BGRx, 0xFF, 0xFF}, {GST_VIDEO_FORMAT_RGBx, 0x37, 0x37},
  };
  for (const Case& c : cases) {
    for (const char* filter : {"cubic", "linear", "bilinear", "fixed-cubic", "nearest"}) {
      for (int outW : {100, 37}) {
        SCOPED_TRACE(std::string(gst_video_format_to_string(c.format)) + " alpha " +
                     std::to_string(c.alpha) + " " + filter + " to width " +
                     std::to_string(outW));
        Harness harness(capsFor(c.format, 64, 48), "video/x-raw,width=" + std::to_string(outW) +
                                                        ",height=36");
        gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", filter);
        g_object_set(harness.element(), "add-borders", FALSE, NULL);
        ASSERT_EQ(harness.push(noiseFrame(c.format, 64, 48, 3, c.alpha)), GST_FLOW_OK);
        const Frame out = harness.pull();
        int wrong = 0;
        for (size_t i = 3; i < out.bytes.size(); i += 4) wrong += out.bytes[i] != c.expected;
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// A red shape on transparent black: with the default straight alpha its
// edges stay red and what comes out transparent is 0; alpha=channel gives
// them the darkened red of filtering the colours alone. In BGRx the
// property changes nothing: the padding byte is not alpha.
TEST(Properties, StraightAlphaKeepsTheEdgesOfAShapeRed) {
  Frame shape;
  shape.width = 48;
  shape.height = 40;
  shape.format = GST_VIDEO_FORMAT_BGRA;
  shape.bytes.assign(48 * 40 * 4, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
      if ((x - 23.5) * (x - 23.5) + (y - 19.5) * (y - 19.5) < 15 * 15) {
        uint8_t* p = &shape.bytes[(size_t(y) * 48 + x) * 4];
        p[2] = p[3] = 0xFF;  // red and alpha, in BGRA
      }
  const auto scaled = [&](GstVideoFormat format, const char* alpha) {
    Frame in = shape;
    in.format = format;
    Harness harness(capsFor(format, 48, 40), "video/x-raw,width=101,height=83");
    g_object_set(harness.element(), "add-borders", FALSE, NULL);
    gst_util_set_object_arg(G_OBJECT(harness.element()), "alpha", alpha);
    EXPECT_EQ(harness.push(in), GST_FLOW_OK);
    return harness.pull();
  };
  const Frame straight = scaled(GST_VIDEO_FORMAT_BGRA, "straight");
  const Frame channel = scaled(GST_VIDEO_FORMAT_BGRA, "channel");
  int edges = 0;
  for (size_t i = 0; i < straight.bytes.size(); i += 4) {
    const uint8_t* s = &straight.bytes[i];
    const uint8_t* c = &channel.bytes[i];
    ASSERT_EQ(s[3], c[3]);
    if (s[3] == 0) {
      EXPECT_EQ(s[0] | s[1] | s[2], 0);
      continue;
    }
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 0xFF);
    if (s[3] < 0xFF) {
      ++edges;
      EXPECT_LT(c[2], 0xFF);
    }
  }
  EXPECT_GT(edges, 20);
  EXPECT_EQ(scaled(GST_VIDEO_FORMAT_BGRx, "straight").bytes,
            scaled(GST_VIDEO_FORMAT_BGRx, "channel").bytes);
}

}  // namespace
}  // namespace zelmar_gst
