// SPDX-License-Identifier: MIT
// Caps negotiation of zelmarscale: fixed and partly given output sizes,
// passthrough, refusals with a not-negotiated flow, caps changes mid-stream.
#include <gtest/gtest.h>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

struct OutputCase {
  const char* name;
  const char* input;   // input caps beyond the format
  const char* wanted;  // what downstream accepts
  int width, height, parN, parD;
};

// Display aspect kept from one given dimension, both given (the pixel aspect
// ratio makes up the difference when free), non-square input pixels, and an
// output size left entirely free.
const OutputCase kOutputCases[] = {
    {"both given", "width=320,height=240,pixel-aspect-ratio=1/1",
     "video/x-raw,width=200,height=100", 200, 100, 2, 3},
    {"both and par given", "width=320,height=240,pixel-aspect-ratio=1/1",
     "video/x-raw,width=200,height=100,pixel-aspect-ratio=1/1", 200, 100, 1, 1},
    {"width given", "width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,width=640",
     640, 480, 1, 1},
    {"height given", "width=1280,height=720,pixel-aspect-ratio=1/1",
     "video/x-raw,height=1080", 1920, 1080, 1, 1},
    {"anamorphic to square, width", "width=720,height=480,pixel-aspect-ratio=32/27",
     "video/x-raw,width=1280,pixel-aspect-ratio=1/1", 1280, 720, 1, 1},
    {"anamorphic to square, height", "width=720,height=480,pixel-aspect-ratio=32/27",
     "video/x-raw,height=480,pixel-aspect-ratio=1/1", 853, 480, 1, 1},
    {"square to anamorphic", "width=1280,height=720,pixel-aspect-ratio=1/1",
     "video/x-raw,height=576,pixel-aspect-ratio=64/45", 720, 576, 64, 45},
    {"nothing given", "width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw", 320, 240,
     1, 1},
    {"width range given", "width=320,height=240,pixel-aspect-ratio=1/1",
     "video/x-raw,width=[16,100]", 100, 75, 1, 1},
};

TEST(Negotiation, OutputSizeAndPixelAspect) {
  for (const OutputCase& c : kOutputCases) {
    SCOPED_TRACE(c.name);
    const std::string input = std::string("video/x-raw,format=BGRx,framerate=30/1,") + c.input;
    Harness harness(input, c.wanted);
    GstCaps* in = gst_caps_from_string(input.c_str());
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, in));
    gst_caps_unref(in);
    ASSERT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, info.width, info.height, 1)),
              GST_FLOW_OK);
    GstCaps* out = harness.outputCaps();
    ASSERT_NE(out, nullptr);
    GstVideoInfo outInfo;
    ASSERT_TRUE(gst_video_info_from_caps(&outInfo, out));
    EXPECT_EQ(outInfo.width, c.width);
    EXPECT_EQ(outInfo.height, c.height);
    EXPECT_EQ(outInfo.par_n, c.parN);
    EXPECT_EQ(outInfo.par_d, c.parD);
    EXPECT_EQ(outInfo.finfo->format, GST_VIDEO_FORMAT_BGRx);
    gst_caps_unref(out);
    harness.pull();
  }
}

TEST(Negotiation, EqualSizesPassBuffersThrough) {
  for (const char* format : {"BGRx", "RGBA"}) {
    SCOPED_TRACE(format);
    const std::string caps =
        std::string("video/x-raw,format=") + format + ",width=96,height=64,framerate=30/1";
    Harness harness(caps, "video/x-raw,width=96,height=64");
    GstBuffer* in = paddedBuffer(noiseFrame(gst_video_format_from_string(format), 96, 64, 2),
                                 96 * 4, 0);
    ASSERT_EQ(gst_harness_push(harness.h, gst_buffer_ref(in)), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(harness.h);
    EXPECT_EQ(out, in);
    EXPECT_TRUE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(harness.element())));
    gst_buffer_unref(out);
    gst_buffer_unref(in);
  }
}

// Frames of a size the library cannot make pass through at that size.
TEST(Negotiation, EqualSizesBelowTheLibraryLimitsPassThrough) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRA, 4, 2), "video/x-raw");
  EXPECT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRA, 4, 2, 3)), GST_FLOW_OK);
  EXPECT_EQ(harness.pull().width, 4);
}

TEST(Negotiation, RefusesFormatsOtherThanThe32BitRgbOnes) {
  for (const char* format : {"I420", "RGB", "ARGB", "xRGB", "GRAY8"}) {
    SCOPED_TRACE(format);
    Harness harness(std::string("video/x-raw,format=") + format +
                        ",width=64,height=64,framerate=30/1",
                    "video/x-raw,width=128,height=128");
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 64 * 64 * 4, nullptr);
    EXPECT_EQ(gst_harness_push(harness.h, buffer), GST_FLOW_NOT_NEGOTIATED);
  }
}

struct RefusedSize {
  int inW, inH, outW, outH;
  const char* filter;
  const char* why;  // part of the library's text for the refusal
  const char* geometry = "centred";
};

// The centred geometry takes every size from 1 pixel; the engine geometry
// keeps its smallest picture and its cubic filters' smallest sources.
const RefusedSize kRefusedSizes[] = {
    {320, 240, 8, 8, "cubic", "picture size", "engine"},
    {320, 240, 15, 240, "cubic", "picture size", "engine"},
    {320, 240, 40000, 240, "cubic", "picture size"},
    {320, 240, 320, 32768, "cubic", "picture size"},
    {2, 2, 64, 64, "cubic", "source size", "engine"},
    {64, 1, 64, 32, "linear", "source size", "engine"},
    {40000, 16, 20000, 16, "nearest", "source size"},
};

TEST(Negotiation, RefusesSizesOutsideTheLimitsWithAClearError) {
  for (const RefusedSize& c : kRefusedSizes) {
    const std::string sizes = std::to_string(c.inW) + "x" + std::to_string(c.inH) + " to " +
                              std::to_string(c.outW) + "x" + std::to_string(c.outH);
    SCOPED_TRACE(sizes);
    Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, c.inW, c.inH),
                    "video/x-raw,width=" + std::to_string(c.outW) +
                        ",height=" + std::to_string(c.outH));
    gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", c.filter);
    gst_util_set_object_arg(G_OBJECT(harness.element()), "geometry", c.geometry);
    EXPECT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, c.inW, c.inH, 4)),
              GST_FLOW_NOT_NEGOTIATED);
    const std::string error = harness.firstError();
    EXPECT_NE(error.find("cannot scale " + sizes), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

// New input caps mid-stream, a new size and then a new format, each with
// the output a fresh scaler gives.
TEST(Negotiation, CapsChangeMidStreamMakesANewScaler) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, 64, 48), "video/x-raw,width=120,height=90");
  const ZelmarOptions x = elementOptions(GST_VIDEO_FORMAT_BGRx);
  for (uint32_t seed = 0; seed < 2; ++seed) {
    const Frame in = noiseFrame(GST_VIDEO_FORMAT_BGRx, 64, 48, seed);
    ASSERT_EQ(harness.push(in), GST_FLOW_OK);
    EXPECT_EQ(harness.pull().bytes, referenceScale(in, 120, 90, x).bytes);
  }

  gst_harness_set_src_caps_str(harness.h, capsFor(GST_VIDEO_FORMAT_BGRx, 160, 120).c_str());
  const Frame larger = noiseFrame(GST_VIDEO_FORMAT_BGRx, 160, 120, 5);
  ASSERT_EQ(harness.push(larger), GST_FLOW_OK);
  EXPECT_EQ(harness.pull().bytes, referenceScale(larger, 120, 90, x).bytes);

  gst_harness_set_src_caps_str(harness.h, capsFor(GST_VIDEO_FORMAT_RGBA, 160, 120).c_str());
  const Frame alpha = noiseFrame(GST_VIDEO_FORMAT_RGBA, 160, 120, 6);
  ASSERT_EQ(harness.push(alpha), GST_FLOW_OK);
  const Frame out = harness.pull();
  EXPECT_EQ(out.format, GST_VIDEO_FORMAT_RGBA);
  EXPECT_EQ(out.bytes, referenceScale(alpha, 120, 90, elementOptions(alpha.format)).bytes);

  // Back to the output size: passthrough.
  gst_harness_set_src_caps_str(harness.h, capsFor(GST_VIDEO_FORMAT_RGBA, 120, 90).c_str());
  ASSERT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_RGBA, 120, 90, 7)), GST_FLOW_OK);
  harness.pull();
  EXPECT_TRUE(gst_base_transform_is_passthrough(GST_BASE_TRANSFORM(harness.element())));
}

// The element logs each scaler it makes; count them.
struct ScalerCount {
  int made = 0;
  static void count(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint,
                    GObject*, GstDebugMessage* message, gpointer self) {
    const gchar* text = gst_debug_message_get(message);
    if (g_strcmp0(gst_debug_category_get_name(category), "zelmarscale") == 0 && text &&
        g_str_has_prefix(text, "scaler "))
      ++static_cast<ScalerCount*>(self)->made;
  }
  ScalerCount() {
    gst_debug_set_threshold_for_name("zelmarscale", GST_LEVEL_DEBUG);
    gst_debug_add_log_function(count, this, nullptr);
  }
  ~ScalerCount() {
    gst_debug_remove_log_function_by_data(this);
    gst_debug_unset_threshold_for_name("zelmarscale");
  }
};

TEST(Negotiation, OneScalerPerCapsAndPropertyChangeNotPerBuffer) {
  if (!gst_debug_is_active()) gst_debug_set_active(TRUE);
  ScalerCount scalers;
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, 64, 48), "video/x-raw,width=96,height=72");
  auto pushFrames = [&](int w, int h) {
    for (uint32_t seed = 0; seed < 4; ++seed) {
      ASSERT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, w, h, seed)), GST_FLOW_OK);
      harness.pull();
    }
  };
  pushFrames(64, 48);
  EXPECT_EQ(scalers.made, 1);
  gst_harness_set_src_caps_str(harness.h, capsFor(GST_VIDEO_FORMAT_BGRx, 32, 24).c_str());
  pushFrames(32, 24);
  EXPECT_EQ(scalers.made, 2);
  gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", "linear");
  pushFrames(32, 24);
  EXPECT_EQ(scalers.made, 3);
}

}  // namespace
}  // namespace zelmar_gst
