// SPDX-License-Identifier: MIT
// The caps' colorimetry and chroma siting reach the library: the bands of
// add-borders are the fill colour in the frame's own matrix and range, and
// halved chroma is scaled where chroma-site puts it.
#include <gtest/gtest.h>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

struct ColourCase {
  const char* colorimetry;
  int matrix;
  unsigned fill;
  int y, u, v;  // the band's Y'CbCr
};

// Black and red in each matrix, limited and full range ("1:..." is full
// range, then GStreamer's matrix, transfer and primaries codes).
const ColourCase kColours[] = {
    {"bt709", ZELMAR_MATRIX_BT709, 0x000000, 16, 128, 128},
    {"bt709", ZELMAR_MATRIX_BT709, 0xFF0000, 63, 102, 240},
    {"bt601", ZELMAR_MATRIX_BT601, 0xFF0000, 81, 90, 240},
    {"bt2020", ZELMAR_MATRIX_BT2020, 0xFF0000, 74, 97, 240},
    {"1:3:5:1", ZELMAR_MATRIX_BT709_FULL, 0x000000, 0, 128, 128},
    {"1:4:0:0", ZELMAR_MATRIX_BT601_FULL, 0xFF0000, 76, 85, 255},
    {"1:6:12:7", ZELMAR_MATRIX_BT2020_FULL, 0x000000, 0, 128, 128},
};

// The Y, U and V of pixel (x, y) of a 4:2:0, 4:2:2 or 4:4:4 frame.
void yuvAt(const Frame& f, int x, int y, int* Y, int* U, int* V) {
  const std::vector<PlaneShape> planes = planeShapes(f.format, f.width, f.height);
  auto at = [&](size_t p, size_t col, int row) {
    return int(f.bytes[planes[p].offset + size_t(row) * planes[p].rowBytes + col]);
  };
  switch (f.format) {
    case GST_VIDEO_FORMAT_NV12:
      *Y = at(0, x, y);
      *U = at(1, x / 2 * 2, y / 2);
      *V = at(1, x / 2 * 2 + 1, y / 2);
      break;
    case GST_VIDEO_FORMAT_YUY2:
      *Y = at(0, x * 2, y);
      *U = at(0, x / 2 * 4 + 1, y);
      *V = at(0, x / 2 * 4 + 3, y);
      break;
    default: {  // I420, Y444
      const bool halved = f.format == GST_VIDEO_FORMAT_I420;
      *Y = at(0, x, y);
      *U = at(1, halved ? x / 2 : x, halved ? y / 2 : y);
      *V = at(2, halved ? x / 2 : x, halved ? y / 2 : y);
    }
  }
}

TEST(Colour, BandsAreTheFillColourInTheCapsMatrixAndRange) {
  for (GstVideoFormat format : {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_YUY2,
                                GST_VIDEO_FORMAT_Y444}) {
    for (const ColourCase& c : kColours) {
      SCOPED_TRACE(std::string(gst_video_format_to_string(format)) + " " + c.colorimetry + " " +
                   std::to_string(c.fill));
      const std::string caps = std::string("video/x-raw,format=") +
                               gst_video_format_to_string(format) +
                               ",width=320,height=240,framerate=30/1,chroma-site=mpeg2,"
                               "colorimetry=" +
                               c.colorimetry;
      Harness harness(caps, "video/x-raw,width=640,height=360,pixel-aspect-ratio=1/1");
      g_object_set(harness.element(), "fill-colour", c.fill, NULL);
      const Frame in = noiseFrame(format, 320, 240, 6);
      ASSERT_EQ(harness.push(in), GST_FLOW_OK);
      const Frame out = harness.pull();
      int y, u, v;
      for (int x : {0, 79, 560, 639}) {
        yuvAt(out, x, 100, &y, &u, &v);
        EXPECT_EQ(y, c.y) << "column " << x;
        EXPECT_EQ(u, c.u) << "column " << x;
        EXPECT_EQ(v, c.v) << "column " << x;
      }
      ZelmarOptions options = elementOptions(format);
      options.colourMatrix = c.matrix;
      options.fillColour = c.fill;
      options.letterbox = 1;
      options.pictureWidth = 480;
      options.pictureHeight = 360;
      EXPECT_EQ(out.bytes, referenceScale(in, 640, 360, options).bytes);
    }
  }
}

// RGB and grey bands are the fill colour itself (grey: its luma).
TEST(Colour, RgbBandsAreTheFillColourInMemoryOrder) {
  struct {
    GstVideoFormat format;
    std::vector<uint8_t> band;
  } cases[] = {{GST_VIDEO_FORMAT_RGB, {0x20, 0x40, 0x60}},
               {GST_VIDEO_FORMAT_BGR, {0x60, 0x40, 0x20}},
               {GST_VIDEO_FORMAT_RGBx, {0x20, 0x40, 0x60, 0xFF}},
               {GST_VIDEO_FORMAT_BGRA, {0x60, 0x40, 0x20, 0xFF}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(gst_video_format_to_string(c.format));
    Harness harness(capsFor(c.format, 320, 240),
                    "video/x-raw,width=640,height=360,pixel-aspect-ratio=1/1");
    g_object_set(harness.element(), "fill-colour", 0x204060u, NULL);
    ASSERT_EQ(harness.push(noiseFrame(c.format, 320, 240, 2, 255)), GST_FLOW_OK);
    const Frame out = harness.pull();
    const std::vector<uint8_t> first(out.bytes.begin(), out.bytes.begin() + c.band.size());
    EXPECT_EQ(first, c.band);
  }
}

// MPEG-2's siting (left), JPEG's (centred) and co-sited (top left) each
// give the library's bytes for that siting, and different ones.
TEST(Colour, ChromaIsScaledWhereChromaSitePutsIt) {
  const struct {
    const char* site;
    int siting;
  } sites[] = {{"mpeg2", ZELMAR_CHROMA_LEFT},
               {"jpeg", ZELMAR_CHROMA_CENTRE},
               {"cosited", ZELMAR_CHROMA_TOP_LEFT}};
  for (GstVideoFormat format :
       {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV21, GST_VIDEO_FORMAT_UYVY}) {
    std::vector<std::vector<uint8_t>> outputs;
    for (const auto& s : sites) {
      SCOPED_TRACE(std::string(gst_video_format_to_string(format)) + " " + s.site);
      Harness harness(
          std::string("video/x-raw,format=") + gst_video_format_to_string(format) +
              ",width=90,height=60,framerate=30/1,colorimetry=bt709,chroma-site=" + s.site,
          "video/x-raw,width=136,height=90");
      const Frame in = noiseFrame(format, 90, 60, 9);
      ASSERT_EQ(harness.push(in), GST_FLOW_OK);
      const Frame out = harness.pull();
      ZelmarOptions options = elementOptions(format);
      options.chromaSiting = s.siting;
      EXPECT_EQ(out.bytes, referenceScale(in, 136, 90, options).bytes);
      outputs.push_back(out.bytes);
    }
    EXPECT_NE(outputs[0], outputs[1]);
    // Packed 4:2:2 is halved across only: co-sited is MPEG-2's siting there.
    if (format != GST_VIDEO_FORMAT_UYVY) {
      EXPECT_NE(outputs[0], outputs[2]);
    }
  }
}

}  // namespace
}  // namespace zelmar_gst
