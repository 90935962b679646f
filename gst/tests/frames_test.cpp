// SPDX-License-Identifier: MIT
// Frames of zelmarscale against zelmarScale on the same bytes: every filter
// in both geometries, each format, enlarging and shrinking, with padded
// rows and offsets from video metas on both sides; add-borders bands.
#include <gtest/gtest.h>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

struct FilterName {
  int filter;
  const char* nick;
};
const FilterName kFilters[] = {{ZELMAR_FILTER_NEAREST, "nearest"},
                               {ZELMAR_FILTER_BILINEAR, "bilinear"},
                               {ZELMAR_FILTER_FIXED_CUBIC, "fixed-cubic"},
                               {ZELMAR_FILTER_LINEAR, "linear"},
                               {ZELMAR_FILTER_CUBIC, "cubic"}};
const FilterName kGeometries[] = {{ZELMAR_GEOMETRY_CENTRED, "centred"},
                                  {ZELMAR_GEOMETRY_ENGINE, "engine"}};

struct SizeCase {
  GstVideoFormat format;
  int inW, inH, outW, outH;
};
// Enlarging, shrinking (an exact 2:1 among them) and mixed, one format each
// and the alpha formats twice.
const SizeCase kSizes[] = {
    {GST_VIDEO_FORMAT_BGRx, 37, 29, 64, 48},  {GST_VIDEO_FORMAT_BGRA, 64, 48, 30, 21},
    {GST_VIDEO_FORMAT_RGBx, 96, 40, 48, 20},  {GST_VIDEO_FORMAT_RGBA, 40, 60, 70, 31},
    {GST_VIDEO_FORMAT_BGRA, 33, 25, 50, 40},  {GST_VIDEO_FORMAT_RGBA, 50, 40, 33, 25},
};

TEST(Frames, EqualZelmarScaleForEveryFilterAndGeometryWithPaddedMetas) {
  for (const SizeCase& c : kSizes) {
    for (const FilterName& filter : kFilters) {
      for (const FilterName& geometry : kGeometries) {
        SCOPED_TRACE(std::string(gst_video_format_to_string(c.format)) + " " +
                     std::to_string(c.inW) + "x" + std::to_string(c.inH) + " to " +
                     std::to_string(c.outW) + "x" + std::to_string(c.outH) + " " + filter.nick +
                     " " + geometry.nick);
        Harness harness(capsFor(c.format, c.inW, c.inH),
                        "video/x-raw,pixel-aspect-ratio=1/1,width=" + std::to_string(c.outW) +
                            ",height=" + std::to_string(c.outH));
        harness.offerPaddedPool(7);
        gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", filter.nick);
        gst_util_set_object_arg(G_OBJECT(harness.element()), "geometry", geometry.nick);
        g_object_set(harness.element(), "add-borders", FALSE, NULL);
        const ZelmarOptions options = elementOptions(c.format, filter.filter, geometry.filter);
        for (uint32_t seed = 0; seed < 2; ++seed) {
          const Frame in = noiseFrame(c.format, c.inW, c.inH, seed + 11 * filter.filter);
          ASSERT_EQ(harness.push(in, 12 + 4 * int(seed), 64), GST_FLOW_OK);
          int stride = 0;
          const Frame out = harness.pull(&stride);
          EXPECT_EQ(stride, (c.outW + 7) * 4);
          ASSERT_EQ(out.bytes, referenceScale(in, c.outW, c.outH, options).bytes);
        }
      }
    }
  }
}

uint32_t pixelAt(const Frame& f, int x, int y) {
  const uint8_t* p = f.bytes.data() + (size_t(y) * f.width + x) * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct BorderCase {
  GstVideoFormat format;
  int inW, inH, outW, outH;
  int pictureW, pictureH;
  uint32_t bandBytes;  // a band pixel's bytes, byte 0 in the low bits
};

// 0x204060 in each byte order: red first in memory in the RGB formats; the
// band's fourth byte opaque. Pillar and letter boxes, an odd band.
const BorderCase kBorders[] = {
    {GST_VIDEO_FORMAT_BGRx, 320, 240, 640, 360, 480, 360, 0xFF204060u},
    {GST_VIDEO_FORMAT_RGBx, 320, 240, 640, 360, 480, 360, 0xFF604020u},
    {GST_VIDEO_FORMAT_BGRA, 320, 180, 400, 300, 400, 225, 0xFF204060u},
    {GST_VIDEO_FORMAT_RGBA, 320, 180, 400, 300, 400, 225, 0xFF604020u},
    {GST_VIDEO_FORMAT_BGRx, 100, 100, 121, 60, 60, 60, 0xFF204060u},
};

TEST(Frames, AddBordersKeepsTheDisplayAspectWithBandsOfTheFillColour) {
  for (const BorderCase& c : kBorders) {
    SCOPED_TRACE(std::string(gst_video_format_to_string(c.format)) + " " +
                 std::to_string(c.outW) + "x" + std::to_string(c.outH));
    Harness harness(capsFor(c.format, c.inW, c.inH),
                    "video/x-raw,pixel-aspect-ratio=1/1,width=" + std::to_string(c.outW) +
                        ",height=" + std::to_string(c.outH));
    g_object_set(harness.element(), "fill-colour", 0x204060u, NULL);
    const Frame in = noiseFrame(c.format, c.inW, c.inH, 21);
    ASSERT_EQ(harness.push(in), GST_FLOW_OK);
    const Frame out = harness.pull();

    ZelmarOptions options = elementOptions(c.format);
    options.letterbox = 1;
    options.pictureWidth = c.pictureW;
    options.pictureHeight = c.pictureH;
    options.fillColour = 0x204060u;
    EXPECT_EQ(out.bytes, referenceScale(in, c.outW, c.outH, options).bytes);
    EXPECT_EQ(pixelAt(out, 0, 0), c.bandBytes);
    EXPECT_EQ(pixelAt(out, c.outW - 1, c.outH - 1), c.bandBytes);
    // The picture's first pixel, just past the band before it.
    const int left = (c.outW - c.pictureW) / 2, top = (c.outH - c.pictureH) / 2;
    EXPECT_NE(pixelAt(out, left, top), c.bandBytes);
  }
}

// Rows the library cannot read (a stride that is not a whole number of
// pixels) stop the stream with its reason, and nothing is pushed.
TEST(Frames, AStrideBetweenWholePixelsIsAStreamError) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRA, 40, 30), "video/x-raw,width=80,height=60");
  EXPECT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRA, 40, 30, 1), 2), GST_FLOW_ERROR);
  const std::string error = harness.firstError();
  EXPECT_NE(error.find("cannot scale this frame"), std::string::npos) << error;
  EXPECT_NE(error.find(zelmarDescribeError(ZELMAR_ERROR_ALIGNMENT)), std::string::npos) << error;
  EXPECT_EQ(gst_harness_buffers_received(harness.h), 0u);
}

}  // namespace
}  // namespace zelmar_gst
