// SPDX-License-Identifier: MIT
// Caps negotiation of zelmarscale: fixed and partly given output sizes and
// pixel aspect ratios as videoscale chooses them, when bands are drawn,
// passthrough, refusals with a not-negotiated flow, caps changes mid-stream.
#include <gtest/gtest.h>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

struct OutputCase {
  const char* input;   // input caps beyond the format
  const char* wanted;  // what downstream accepts
  // With 320x240 square pixels the picture is 4:3. Forced into 200x100, a 2:1 grid, each pixel
  // must be (4/3) / 2 = 2/3 as wide as high, hence 2 and 3 in the first row.
  int width, height, parN, parD;
};

// videoscale's choices, case by case. Input caps without a pixel aspect
// ratio count as square pixels; downstream caps without one leave it free.
// Sizes downstream fixes are kept; where it leaves a side free the input's
// side is kept when a free pixel aspect ratio can make up the shape, and
// follows the display aspect ratio when the pixel aspect ratio is fixed.
const OutputCase kOutputCases[] = {
    {"width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,width=640", 640, 240, 1, 2},
    {"width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,height=480", 320, 480, 2, 1},
    {"width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,width=640,pixel-aspect-ratio=1/1",
     640, 480, 1, 1},
    {"width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw", 320, 240, 1, 1},
    {"width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,width=[16,100]", 100, 240, 16, 5},
    {"width=320,height=240,pixel-aspect-ratio=1/1", "video/x-raw,width=200,height=100", 200, 100, 2,
     3},
    {"width=160,height=120", "video/x-raw,width=333,height=111", 333, 111, 4, 9},
    {"width=1920,height=2560", "video/x-raw,width=[1,2048],height=[1,2048]", 1920, 2048, 4, 5},
    {"width=1920,height=2560", "video/x-raw,width=[1,2048],height=[1,2048],pixel-aspect-ratio=1/1",
     1536, 2048, 1, 1},
    {"width=720,height=576,pixel-aspect-ratio=16/15", "video/x-raw,width=768", 768, 576, 1, 1},
    {"width=720,height=576,pixel-aspect-ratio=16/15",
     "video/x-raw,height=432,pixel-aspect-ratio=1/1", 576, 432, 1, 1},
    {"width=720,height=576,pixel-aspect-ratio=16/15",
     "video/x-raw,width=[1,500],pixel-aspect-ratio=1/1", 500, 375, 1, 1},
    {"width=720,height=480,pixel-aspect-ratio=32/27",
     "video/x-raw,width=1280,pixel-aspect-ratio=1/1", 1280, 720, 1, 1},
    {"width=720,height=480,pixel-aspect-ratio=32/27",
     "video/x-raw,height=480,pixel-aspect-ratio=1/1", 853, 480, 1, 1},
    {"width=1280,height=720,pixel-aspect-ratio=1/1",
     "video/x-raw,height=576,pixel-aspect-ratio=64/45", 720, 576, 64, 45},
    {"width=1280,height=720", "video/x-raw,width=[1,640],height=[1,360]", 640, 360, 1, 1},
    {"width=1280,height=720",
     "video/x-raw,width=[1,640],height=[1,400],pixel-aspect-ratio=[1/2,2/1]", 640, 400, 10, 9},
    {"width=320,height=240", "video/x-raw,width=640,pixel-aspect-ratio=[1/1,4/3]", 640, 480, 1, 1},
    {"width=320,height=240", "video/x-raw,height=100,pixel-aspect-ratio={3/2,5/4}", 107, 100, 5, 4},
    {"width=640,height=480,pixel-aspect-ratio=4/3",
     "video/x-raw,width=[1,600],height=[1,300],pixel-aspect-ratio=1/1", 533, 300, 1, 1},
};

TEST(Negotiation, OutputSizeAndPixelAspectAsVideoscaleChooses) {
  for (const char* format : {"BGRx", "NV12"}) {
    for (const OutputCase& c : kOutputCases) {
      SCOPED_TRACE(std::string(format) + " " + c.input + " -> " + c.wanted);
      const std::string input =
          std::string("video/x-raw,format=") + format + ",framerate=30/1," + c.input;
      Harness harness(input, c.wanted);
      GstCaps* in = gst_caps_from_string(input.c_str());
      GstVideoInfo info;
      ASSERT_TRUE(gst_video_info_from_caps(&info, in));
      gst_caps_unref(in);
      ASSERT_EQ(harness.push(noiseFrame(info.finfo->format, info.width, info.height, 1)),
                GST_FLOW_OK);
      GstCaps* out = harness.outputCaps();
      ASSERT_NE(out, nullptr);
      GstVideoInfo outInfo;
      ASSERT_TRUE(gst_video_info_from_caps(&outInfo, out));
      EXPECT_EQ(outInfo.width, c.width);
      EXPECT_EQ(outInfo.height, c.height);
      EXPECT_EQ(outInfo.par_n, c.parN);
      EXPECT_EQ(outInfo.par_d, c.parD);
      EXPECT_EQ(outInfo.finfo->format, info.finfo->format);
      // The pixel aspect ratio is written into the caps even when neither
      // side named one.
      EXPECT_TRUE(gst_structure_has_field(gst_caps_get_structure(out, 0), "pixel-aspect-ratio"));
      gst_caps_unref(out);
      harness.pull();
    }
  }
}

struct BandCase {
  const char* name;
  const char* wanted;
  bool addBorders;
  int width, height;
  int pictureW, pictureH;  // 0: no bands
};

// 160x120 without a pixel aspect ratio (square): bands only when downstream
// fixes both the size and the pixel aspect ratio to another shape, and
// add-borders is on.
const BandCase kBandCases[] = {
    {"size fixed, ratio free", "video/x-raw,width=333,height=111", true, 333, 111, 0, 0},
    {"size and ratio fixed", "video/x-raw,width=333,height=111,pixel-aspect-ratio=1/1", true, 333,
     111, 148, 111},
    {"size and ratio fixed, no borders", "video/x-raw,width=333,height=111,pixel-aspect-ratio=1/1",
     false, 333, 111, 0, 0},
    {"width and ratio fixed", "video/x-raw,width=333,pixel-aspect-ratio=1/1", true, 333, 250, 0, 0},
    {"same shape fixed", "video/x-raw,width=320,height=240,pixel-aspect-ratio=1/1", true, 320, 240,
     0, 0},
};

TEST(Negotiation, BandsOnlyWhenDownstreamFixesSizeAndPixelAspectToAnotherShape) {
  for (GstVideoFormat format : {GST_VIDEO_FORMAT_BGRx, GST_VIDEO_FORMAT_I420}) {
    for (const BandCase& c : kBandCases) {
      SCOPED_TRACE(std::string(gst_video_format_to_string(format)) + " " + c.name);
      Harness harness(std::string("video/x-raw,format=") + gst_video_format_to_string(format) +
                          ",width=160,height=120,framerate=30/1",
                      c.wanted);
      g_object_set(harness.element(), "add-borders", gboolean(c.addBorders), NULL);
      const Frame in = noiseFrame(format, 160, 120, 8);
      ASSERT_EQ(harness.push(in), GST_FLOW_OK);
      const Frame out = harness.pull();
      ZelmarOptions options = elementOptions(format);
      // Caps of 160x120 that name neither get GStreamer's SD colorimetry
      // (BT.601) and JPEG's chroma siting.
      if (format == GST_VIDEO_FORMAT_I420) {
        options.colourMatrix = ZELMAR_MATRIX_BT601;
        options.chromaSiting = ZELMAR_CHROMA_CENTRE;
      }
      if (c.pictureW) {
        options.letterbox = 1;
        options.pictureWidth = c.pictureW;
        options.pictureHeight = c.pictureH;
      }
      ASSERT_EQ(out.width, c.width);
      ASSERT_EQ(out.height, c.height);
      EXPECT_EQ(out.bytes, referenceScale(in, c.width, c.height, options).bytes);
    }
  }
}

TEST(Negotiation, EqualSizesPassBuffersThrough) {
  for (const char* format : {"BGRx", "RGBA"}) {
    SCOPED_TRACE(format);
    const std::string caps =
        std::string("video/x-raw,format=") + format + ",width=96,height=64,framerate=30/1";
    Harness harness(caps, "video/x-raw,width=96,height=64");
    GstBuffer* in = paddedBuffer(noiseFrame(gst_video_format_from_string(format), 96, 64, 2), 0, 0);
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
  // Downstream leaves the size free, so the output is 4x2 as well. The element's set_info then
  // returns before it asks the library for a scaler, and no size limit is applied.
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRA, 4, 2), "video/x-raw");
  EXPECT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRA, 4, 2, 3)), GST_FLOW_OK);
  EXPECT_EQ(harness.pull().width, 4);
}

TEST(Negotiation, RefusesFormatsItDoesNotTake) {
  for (const char* format : {"ARGB", "xRGB", "AYUV", "I420_10LE", "Y41B", "v210"}) {
    SCOPED_TRACE(format);
    Harness harness(
        std::string("video/x-raw,format=") + format + ",width=64,height=64,framerate=30/1",
        "video/x-raw,width=128,height=128");
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 64 * 64 * 8, nullptr);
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
    Harness harness(
        capsFor(GST_VIDEO_FORMAT_BGRx, c.inW, c.inH),
        "video/x-raw,width=" + std::to_string(c.outW) + ",height=" + std::to_string(c.outH));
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
  // GStreamer calls log functions on the thread that logs, so a plain int relies on scalers being
  // made in the thread that pushes.
  int made = 0;
  static void count(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint,
                    GObject*, GstDebugMessage* message, gpointer self) {
    const gchar* text = gst_debug_message_get(message);
    // The prefix is that of the debug line in create_scaler. The element's other messages in this
    // category begin with caps or "fixated to" and are not counted; rewording that line would
    // break the count.
    if (g_strcmp0(gst_debug_category_get_name(category), "zelmarscale") == 0 && text &&
        g_str_has_prefix(text, "scaler "))
      ++static_cast<ScalerCount*>(self)->made;
  }
  ScalerCount() {
    // Below this threshold debug messages are dropped before a log function sees them, and the
    // count would stay 0.
    gst_debug_set_threshold_for_name("zelmarscale", GST_LEVEL_DEBUG);
    gst_debug_add_log_function(count, this, nullptr);
  }
  ~ScalerCount() {
    // The callback holds this object's address, so it must be unregistered before the object goes
    // away. The address passed as user data also serves as the key for removal.
    gst_debug_remove_log_function_by_data(this);
    gst_debug_unset_threshold_for_name("zelmarscale");
  }
};

TEST(Negotiation, OneScalerPerCapsAndPropertyChangeNotPerBuffer) {
  if (!gst_debug_is_active()) gst_debug_set_active(TRUE);
  // Declared before the harness so that it is already listening when the first scaler is made, and
  // is destroyed after it.
  ScalerCount scalers;
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, 64, 48), "video/x-raw,width=96,height=72");
  // Four frames per call show that later buffers reuse the scaler. An ASSERT in here leaves only
  // the lambda, not the test.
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
  // No caps change here: the property marks the settings changed, the first of the next four
  // frames makes the third scaler and clears the mark, and the other three reuse it.
  gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", "linear");
  pushFrames(32, 24);
  EXPECT_EQ(scalers.made, 3);
}

// What the element tells upstream it can take, given what downstream
// takes: the same format and interlacing at any size, a pixel aspect ratio
// made a range where downstream names one.
TEST(Negotiation, CapsQueriesFreeTheSizesAndKeepTheFormat) {
  struct QueryCase {
    const char* downstream;
    const char* accepted;  // upstream caps the answer must take
    const char* refused;   // and must not
  } cases[] = {
      {"video/x-raw,format=NV12,width=640,height=480",
       "video/x-raw,format=NV12,width=33,height=7,framerate=30/1",
       "video/x-raw,format=I420,width=640,height=480"},
      {"video/x-raw,format=I420,width=640,height=480,pixel-aspect-ratio=1/1",
       "video/x-raw,format=I420,width=720,height=576,pixel-aspect-ratio=16/15",
       "video/x-raw,format=YV12,width=720,height=576,pixel-aspect-ratio=16/15"},
      {"video/x-raw(format:Interlaced),format=YUY2,width=720,height=480,interlace-mode=alternate",
       "video/x-raw(format:Interlaced),format=YUY2,width=1920,height=1080,"
       "interlace-mode=alternate",
       "video/x-raw,format=YUY2,width=1920,height=1080,interlace-mode=alternate"},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.downstream);
    Harness harness("video/x-raw,format=BGRx,width=8,height=8,framerate=30/1", c.downstream);
    GstPad* sink = gst_element_get_static_pad(harness.element(), "sink");
    GstCaps* answer = gst_pad_query_caps(sink, nullptr);
    GstCaps* accepted = gst_caps_from_string(c.accepted);
    GstCaps* refused = gst_caps_from_string(c.refused);
    EXPECT_TRUE(gst_caps_can_intersect(answer, accepted)) << gst_caps_to_string(answer);
    EXPECT_FALSE(gst_caps_can_intersect(answer, refused)) << gst_caps_to_string(answer);
    gst_caps_unref(refused);
    gst_caps_unref(accepted);
    gst_caps_unref(answer);
    gst_object_unref(sink);
  }
}

// Downstream that takes the input's size whatever else it allows gets the
// input's buffers untouched; one that does not gets them scaled.
TEST(Negotiation, DownstreamThatTakesTheInputGetsItAsItIs) {
  const struct {
    const char* downstream;
    bool passthrough;
    int width, height;
  } cases[] = {
      {"video/x-raw,width=[1,1000],height=[1,1000]", true, 320, 240},
      {"video/x-raw,width={160,320,640},height=[200,300]", true, 320, 240},
      {"video/x-raw,width=[400,1000]", false, 400, 240},
      {"video/x-raw,height=[1,120],pixel-aspect-ratio=1/1", false, 160, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downstream);
    Harness harness(capsFor(GST_VIDEO_FORMAT_I420, 320, 240), c.downstream);
    GstBuffer* in = paddedBuffer(noiseFrame(GST_VIDEO_FORMAT_I420, 320, 240, 1), 0, 0);
    ASSERT_EQ(gst_harness_push(harness.h, gst_buffer_ref(in)), GST_FLOW_OK);
    GstBuffer* out = gst_harness_pull(harness.h);
    EXPECT_EQ(out == in, c.passthrough);
    GstCaps* caps = harness.outputCaps();
    GstVideoInfo info;
    ASSERT_TRUE(gst_video_info_from_caps(&info, caps));
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    gst_caps_unref(caps);
    gst_buffer_unref(out);
    gst_buffer_unref(in);
  }
}

// Downstream changes what it takes mid-stream and asks for a new
// negotiation: the next buffers come out at the new size.
TEST(Negotiation, DownstreamReconfigurationRenegotiatesTheOutput) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_NV12, 320, 240), "video/x-raw,width=640,height=480");
  const ZelmarOptions options = elementOptions(GST_VIDEO_FORMAT_NV12);
  const struct {
    const char* downstream;
    int width, height;
  } steps[] = {{nullptr, 640, 480},
               {"video/x-raw,width=160,height=120", 160, 120},
               {"video/x-raw,width=320,height=240", 320, 240},
               {"video/x-raw,width=400,height=300", 400, 300}};
  uint32_t seed = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.width);
    if (step.downstream) {
      gst_harness_set_sink_caps_str(harness.h, step.downstream);
      gst_harness_push_upstream_event(harness.h, gst_event_new_reconfigure());
    }
    const Frame in = noiseFrame(GST_VIDEO_FORMAT_NV12, 320, 240, ++seed);
    ASSERT_EQ(harness.push(in), GST_FLOW_OK);
    const Frame out = harness.pull();
    ASSERT_EQ(out.width, step.width);
    ASSERT_EQ(out.height, step.height);
    EXPECT_EQ(out.bytes, step.width == 320
                             ? in.bytes
                             : referenceScale(in, step.width, step.height, options).bytes);
  }
}

}  // namespace
}  // namespace zelmar_gst
