// SPDX-License-Identifier: MIT
// Interlaced video is scaled field by field: the two fields of each
// interleaved frame (all frames of interleaved caps, those flagged
// interlaced of mixed caps), and the single field of each buffer of
// alternate caps; each field's bytes are zelmarScalePlanes' of that field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

// The rows of field 0 (top) or 1 (bottom) of a frame of height rows.
int fieldHeight(int height, int field) { return field == 0 ? (height + 1) / 2 : height / 2; }

// Every other row of every plane, from row `field`. A plane of the field
// with fewer rows than a frame of the field's height has (the bottom
// field's 4:2:0 chroma at heights 2 more than a multiple of 4) repeats its
// last row.
Frame fieldOf(const Frame& frame, int field) {
  Frame f = blankFrame(frame.format, frame.width, fieldHeight(frame.height, field));
  const std::vector<PlaneShape> whole = planeShapes(frame.format, frame.width, frame.height);
  const std::vector<PlaneShape> part = planeShapes(f.format, f.width, f.height);
  for (size_t p = 0; p < part.size(); ++p) {
    const int has = (whole[p].rows + 1 - field) / 2;
    for (int y = 0; y < part[p].rows; ++y)
      std::memcpy(f.bytes.data() + part[p].offset + y * part[p].rowBytes,
                  frame.bytes.data() + whole[p].offset +
                      (2 * std::min(y, has - 1) + field) * whole[p].rowBytes,
                  part[p].rowBytes);
  }
  return f;
}

// The frame of height rows whose fields are top and bottom, each plane
// taking the rows of each field that it has.
Frame interleave(const Frame& top, const Frame& bottom, int height) {
  Frame f = blankFrame(top.format, top.width, height);
  const std::vector<PlaneShape> whole = planeShapes(f.format, f.width, f.height);
  for (int field = 0; field < 2; ++field) {
    const Frame& from = field ? bottom : top;
    const std::vector<PlaneShape> part = planeShapes(from.format, from.width, from.height);
    for (size_t p = 0; p < part.size(); ++p)
      for (int y = 0; 2 * y + field < whole[p].rows; ++y)
        std::memcpy(f.bytes.data() + whole[p].offset + (2 * y + field) * whole[p].rowBytes,
                    from.bytes.data() + part[p].offset + y * part[p].rowBytes, part[p].rowBytes);
  }
  return f;
}

Frame scaledByFields(const Frame& in, int width, int height, const ZelmarOptions& options) {
  return interleave(referenceScale(fieldOf(in, 0), width, fieldHeight(height, 0), options),
                    referenceScale(fieldOf(in, 1), width, fieldHeight(height, 1), options), height);
}

const GstVideoFormat kInterlacedFormats[] = {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV12,
                                             GST_VIDEO_FORMAT_Y42B, GST_VIDEO_FORMAT_YUY2,
                                             GST_VIDEO_FORMAT_UYVY, GST_VIDEO_FORMAT_BGRx};

TEST(Interlaced, InterleavedFramesAreScaledFieldByField) {
  for (GstVideoFormat format : kInterlacedFormats) {
    SCOPED_TRACE(gst_video_format_to_string(format));
    Harness harness(
        capsFor(format, 120, 96, ",interlace-mode=interleaved,field-order=top-field-first"),
        "video/x-raw,width=200,height=136,pixel-aspect-ratio=1/1");
    harness.offerPaddedPool(5);
    g_object_set(harness.element(), "add-borders", FALSE, NULL);
    const Frame in = noiseFrame(format, 120, 96, 7);
    ASSERT_EQ(harness.push(in, 8, 32), GST_FLOW_OK);
    const Frame out = harness.pull();
    const ZelmarOptions options = elementOptions(format);
    EXPECT_EQ(out.bytes, scaledByFields(in, 200, 136, options).bytes);
    EXPECT_NE(out.bytes, referenceScale(in, 200, 136, options).bytes);
    GstCaps* caps = harness.outputCaps();
    EXPECT_STREQ(gst_structure_get_string(gst_caps_get_structure(caps, 0), "interlace-mode"),
                 "interleaved");
    gst_caps_unref(caps);
  }
}

TEST(Interlaced, MixedCapsScaleOnlyTheFramesFlaggedInterlacedByFields) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_I420, 96, 64, ",interlace-mode=mixed"),
                  "video/x-raw,width=160,height=120");
  g_object_set(harness.element(), "add-borders", FALSE, NULL);
  const ZelmarOptions options = elementOptions(GST_VIDEO_FORMAT_I420);
  for (bool interlaced : {true, false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    const Frame in = noiseFrame(GST_VIDEO_FORMAT_I420, 96, 64, interlaced ? 2 : 3);
    GstBuffer* buffer = paddedBuffer(in, 0, 0);
    if (interlaced) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
    ASSERT_EQ(gst_harness_push(harness.h, buffer), GST_FLOW_OK);
    EXPECT_EQ(harness.pull().bytes, interlaced ? scaledByFields(in, 160, 120, options).bytes
                                               : referenceScale(in, 160, 120, options).bytes);
  }
}

// Each buffer one field, flagged top or bottom, its caps those of the
// whole frame with the format:Interlaced feature.
TEST(Interlaced, AlternateFieldsAreScaledOneBufferAtATime) {
  for (GstVideoFormat format : {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_YUY2,
                                GST_VIDEO_FORMAT_BGRA}) {
    SCOPED_TRACE(gst_video_format_to_string(format));
    std::string caps = capsFor(format, 128, 96, ",interlace-mode=alternate");
    caps.replace(0, std::strlen("video/x-raw"), "video/x-raw(format:Interlaced)");
    Harness harness(caps, "video/x-raw(format:Interlaced),width=200,height=150");
    g_object_set(harness.element(), "add-borders", FALSE, NULL);
    const ZelmarOptions options = elementOptions(format);
    for (int field = 0; field < 4; ++field) {
      const Frame in = noiseFrame(format, 128, 48, 10 + field);
      GstBuffer* buffer = paddedBuffer(in, 4, 16, 96);
      GST_BUFFER_FLAG_SET(
          buffer, field % 2 ? GST_VIDEO_BUFFER_FLAG_BOTTOM_FIELD : GST_VIDEO_BUFFER_FLAG_TOP_FIELD);
      ASSERT_EQ(gst_harness_push(harness.h, buffer), GST_FLOW_OK);
      GstBuffer* outBuffer = gst_harness_pull(harness.h);
      ASSERT_NE(outBuffer, nullptr);
      EXPECT_TRUE(GST_BUFFER_FLAG_IS_SET(outBuffer, field % 2 ? GST_VIDEO_BUFFER_FLAG_BOTTOM_FIELD
                                                              : GST_VIDEO_BUFFER_FLAG_TOP_FIELD));
      GstCaps* outCaps = harness.outputCaps();
      EXPECT_TRUE(gst_caps_features_contains(gst_caps_get_features(outCaps, 0),
                                             GST_CAPS_FEATURE_FORMAT_INTERLACED));
      const Frame out = readFrame(outBuffer, outCaps);
      gst_caps_unref(outCaps);
      gst_buffer_unref(outBuffer);
      EXPECT_EQ(out.height, 75);
      EXPECT_EQ(out.bytes, referenceScale(in, 200, 75, options).bytes);
    }
  }
}

// Bands of add-borders in each field: the field's share of the picture.
TEST(Interlaced, InterleavedBandsAreEachFieldsShare) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_I420, 160, 120, ",interlace-mode=interleaved"),
                  "video/x-raw,width=320,height=240,pixel-aspect-ratio=3/4");
  const Frame in = noiseFrame(GST_VIDEO_FORMAT_I420, 160, 120, 4);
  ASSERT_EQ(harness.push(in), GST_FLOW_OK);
  ZelmarOptions options = elementOptions(GST_VIDEO_FORMAT_I420);
  options.colourMatrix = ZELMAR_MATRIX_BT709;
  options.letterbox = 1;
  options.pictureWidth = 320;
  options.pictureHeight = 90;  // 180 rows of the frame
  EXPECT_EQ(harness.pull().bytes, scaledByFields(in, 320, 240, options).bytes);
}

struct FieldSizes {
  GstVideoFormat format;
  int inW, inH, outW, outH;
};

// Heights 2 more than a multiple of 4, where the bottom field's 4:2:0
// chroma has a row fewer than a frame of its height, and odd heights,
// where the top field has a row more than the bottom one.
const FieldSizes kUnevenFields[] = {
    {GST_VIDEO_FORMAT_I420, 64, 46, 128, 90}, {GST_VIDEO_FORMAT_NV12, 120, 94, 80, 62},
    {GST_VIDEO_FORMAT_I420, 64, 45, 100, 51}, {GST_VIDEO_FORMAT_YV12, 41, 31, 64, 48},
    {GST_VIDEO_FORMAT_YUY2, 50, 33, 60, 41},  {GST_VIDEO_FORMAT_BGRx, 37, 25, 50, 34},
};

TEST(Interlaced, FieldsOfUnequalRowsAreEachScaledAtTheirOwnHeight) {
  for (const FieldSizes& c : kUnevenFields) {
    SCOPED_TRACE(std::string(gst_video_format_to_string(c.format)) + " " + std::to_string(c.inW) +
                 "x" + std::to_string(c.inH) + " to " + std::to_string(c.outW) + "x" +
                 std::to_string(c.outH));
    Harness harness(
        capsFor(c.format, c.inW, c.inH, ",interlace-mode=interleaved"),
        "video/x-raw,width=" + std::to_string(c.outW) + ",height=" + std::to_string(c.outH));
    harness.offerPaddedPool(3);
    g_object_set(harness.element(), "add-borders", FALSE, NULL);
    for (uint32_t seed = 0; seed < 2; ++seed) {
      const Frame in = noiseFrame(c.format, c.inW, c.inH, 20 + seed);
      ASSERT_EQ(harness.push(in, 4, 8), GST_FLOW_OK);
      EXPECT_EQ(harness.pull().bytes,
                scaledByFields(in, c.outW, c.outH, elementOptions(c.format)).bytes);
    }
  }
}

}  // namespace
}  // namespace zelmar_gst
