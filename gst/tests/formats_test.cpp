// SPDX-License-Identifier: MIT
// Every format the element takes: its pad templates, negotiation to the
// same format, passthrough at equal sizes, and frames of sizes from one
// pixel up, odd ones among them, byte for byte those of zelmarScalePlanes
// on the same planes with padded video metas on both sides.
#include <gtest/gtest.h>

#include <cstring>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

// Tests build a Harness from capsFor input caps and a downstream caps string, set properties, push
// noiseFrame data and compare what comes out with referenceScale on the same bytes. Properties and
// the padded pool are set before the first push, since that push is what settles the negotiation.
// kFormats drives most of the loops, and its order matters too: the pad template test compares it
// with the element's list position by position.
const GstVideoFormat kFormats[] = {
    GST_VIDEO_FORMAT_I420,  GST_VIDEO_FORMAT_YV12, GST_VIDEO_FORMAT_NV12, GST_VIDEO_FORMAT_NV21,
    GST_VIDEO_FORMAT_Y42B,  GST_VIDEO_FORMAT_Y444, GST_VIDEO_FORMAT_YUY2, GST_VIDEO_FORMAT_UYVY,
    GST_VIDEO_FORMAT_GRAY8, GST_VIDEO_FORMAT_RGB,  GST_VIDEO_FORMAT_BGR,  GST_VIDEO_FORMAT_BGRx,
    GST_VIDEO_FORMAT_BGRA,  GST_VIDEO_FORMAT_RGBx, GST_VIDEO_FORMAT_RGBA};

// Returning a std::string makes == compare the text rather than pointers, and lets SCOPED_TRACE
// messages be joined with +.
std::string name(GstVideoFormat format) { return gst_video_format_to_string(format); }

// Both pads, in system memory and interlaced alike, take exactly these.
TEST(Formats, PadTemplatesListEveryFormat) {
  GstElementFactory* factory = gst_element_factory_find("zelmarscale");
  ASSERT_NE(factory, nullptr);
  for (const GList* t = gst_element_factory_get_static_pad_templates(factory); t; t = t->next) {
    auto* pad = static_cast<GstStaticPadTemplate*>(t->data);
    GstCaps* caps = gst_static_caps_get(&pad->static_caps);
    SCOPED_TRACE(pad->name_template);
    ASSERT_EQ(gst_caps_get_size(caps), 2u);
    for (guint i = 0; i < 2; ++i) {
      const GValue* list = gst_structure_get_value(gst_caps_get_structure(caps, i), "format");
      // This has to be an ASSERT: the loop below indexes the list up to the length of kFormats.
      ASSERT_EQ(gst_value_list_get_size(list), G_N_ELEMENTS(kFormats));
      for (guint k = 0; k < G_N_ELEMENTS(kFormats); ++k)
        EXPECT_EQ(g_value_get_string(gst_value_list_get_value(list, k)), name(kFormats[k]));
    }
    // Structure 0 is the system memory one; the interlaced feature is looked for on structure 1,
    // so the order of the two is tested as well.
    EXPECT_TRUE(gst_caps_features_contains(gst_caps_get_features(caps, 1),
                                           GST_CAPS_FEATURE_FORMAT_INTERLACED));
    gst_caps_unref(caps);
  }
  gst_object_unref(factory);
}

TEST(Formats, EachNegotiatesToItselfAndPassesThroughAtEqualSizes) {
  for (GstVideoFormat format : kFormats) {
    SCOPED_TRACE(name(format));
    {
      // Only the width is fixed downstream. The height stays 48 and the pixel aspect ratio is free
      // to make up the shape, so this case scales in one direction only.
      Harness harness(capsFor(format, 64, 48), "video/x-raw,width=96");
      // The push comes before outputCaps because the output caps are settled while the first
      // buffer goes through.
      ASSERT_EQ(harness.push(noiseFrame(format, 64, 48, 1)), GST_FLOW_OK);
      GstCaps* out = harness.outputCaps();
      GstVideoInfo info;
      ASSERT_TRUE(gst_video_info_from_caps(&info, out));
      gst_caps_unref(out);
      EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), format);
      EXPECT_EQ(info.width, 96);
      EXPECT_EQ(info.height, 48);
      EXPECT_EQ(harness.pull().format, format);
    }
    // Whatever the filter.
    for (const char* filter : {"nearest", "bilinear", "fixed-cubic", "linear", "cubic"}) {
      SCOPED_TRACE(filter);
      Harness harness(capsFor(format, 64, 48), "video/x-raw,width=64,height=48");
      gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", filter);
      GstBuffer* in = paddedBuffer(noiseFrame(format, 64, 48, 2), 0, 0);
      // The push takes over one reference. The extra one keeps the input alive, so that its
      // address cannot be reused by another buffer and the pointer comparison below means what it
      // says.
      ASSERT_EQ(gst_harness_push(harness.h, gst_buffer_ref(in)), GST_FLOW_OK);
      GstBuffer* out = gst_harness_pull(harness.h);
      // The same buffer, not merely equal bytes: a copy would fail here.
      EXPECT_EQ(out, in);
      gst_buffer_unref(out);
      gst_buffer_unref(in);
    }
  }
}

// In YUY2 and UYVY of odd width the last pair's second luma is no pixel:
// the library neither reads nor writes it, so it is left out here.
Frame withoutTheMissingLuma(Frame f) {
  if (f.width % 2 == 0 || (f.format != GST_VIDEO_FORMAT_YUY2 && f.format != GST_VIDEO_FORMAT_UYVY))
    return f;
  const PlaneShape shape = planeShapes(f.format, f.width, f.height)[0];
  // A pair is four bytes, Y U Y V in YUY2 and U Y V Y in UYVY, so the second luma is byte 2 or
  // byte 3. At width 33 a row has 17 pairs, or 68 bytes; the last pair starts at 64 and the byte
  // cleared is 66 or 67.
  const size_t secondLuma = f.format == GST_VIDEO_FORMAT_YUY2 ? 2 : 3;
  for (int y = 0; y < shape.rows; ++y)
    f.bytes[y * shape.rowBytes + shape.rowBytes - 4 + secondLuma] = 0;
  return f;
}

struct SizePair {
  int inW, inH, outW, outH;
};

// From and to one pixel, one row and one column, odd sizes both ways,
// enlarging, shrinking, and one direction of each.
const SizePair kSizes[] = {
    {1, 1, 33, 17},     {64, 48, 1, 1},   {1, 40, 24, 40},  {40, 1, 40, 24},
    {320, 240, 1, 240}, {37, 29, 64, 48}, {64, 48, 31, 21}, {641, 481, 111, 30},
    {50, 40, 33, 25},   {33, 25, 50, 40}, {96, 40, 48, 20}, {40, 60, 70, 31},
};

TEST(Formats, FramesEqualZelmarScalePlanesWithPaddedMetasOnBothSides) {
  for (GstVideoFormat format : kFormats) {
    for (const SizePair& c : kSizes) {
      SCOPED_TRACE(name(format) + " " + std::to_string(c.inW) + "x" + std::to_string(c.inH) +
                   " to " + std::to_string(c.outW) + "x" + std::to_string(c.outH));
      Harness harness(capsFor(format, c.inW, c.inH),
                      "video/x-raw,pixel-aspect-ratio=1/1,width=" + std::to_string(c.outW) +
                          ",height=" + std::to_string(c.outH));
      // The pool must be on offer before the first push, when the element asks downstream about
      // allocation.
      harness.offerPaddedPool(7);
      // Downstream fixes both size and pixel aspect ratio, often to another shape than the
      // input's. With borders on, the output would have bands that the reference options don't ask
      // for.
      g_object_set(harness.element(), "add-borders", FALSE, NULL);
      const ZelmarOptions options = elementOptions(format);
      for (uint32_t seed = 0; seed < 2; ++seed) {
        const Frame in = noiseFrame(format, c.inW, c.inH, seed + 3);
        // The padding is 12 bytes for the first frame and 16 for the second, so the input stride
        // changes while the caps stay the same. As 16 is no multiple of 3, the second RGB and BGR
        // frames also have strides between whole pixels.
        ASSERT_EQ(harness.push(in, 12 + 4 * int(seed), 64), GST_FLOW_OK);
        int stride = 0;
        const Frame out = harness.pull(&stride);
        // Shows that the output rows really are longer than their pixels.
        EXPECT_GT(size_t(stride), planeShapes(format, c.outW, c.outH)[0].rowBytes);
        ASSERT_EQ(withoutTheMissingLuma(out).bytes,
                  withoutTheMissingLuma(referenceScale(in, c.outW, c.outH, options)).bytes);
      }
    }
  }
}

// Pairs the library's constant, used for the reference, with the property's nick, used for the
// element; a wrong pairing would compare two different filters.
struct FilterName {
  int filter;
  const char* nick;
};

// Every filter on the planar and semi-planar 4:2:0 formats decoders give.
TEST(Formats, EveryFilterOnDecoderFormats) {
  const FilterName filters[] = {{ZELMAR_FILTER_NEAREST, "nearest"},
                                {ZELMAR_FILTER_BILINEAR, "bilinear"},
                                {ZELMAR_FILTER_FIXED_CUBIC, "fixed-cubic"},
                                {ZELMAR_FILTER_LINEAR, "linear"},
                                {ZELMAR_FILTER_CUBIC, "cubic"}};
  for (GstVideoFormat format : {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV12}) {
    for (const FilterName& f : filters) {
      // The odd height of 141 gives chroma planes of 71 rows, once on the output side and once on
      // the input side.
      for (const SizePair& c : {SizePair{160, 90, 250, 141}, SizePair{250, 141, 160, 90}}) {
        SCOPED_TRACE(name(format) + " " + f.nick + " to " + std::to_string(c.outW));
        Harness harness(
            capsFor(format, c.inW, c.inH),
            "video/x-raw,width=" + std::to_string(c.outW) + ",height=" + std::to_string(c.outH));
        gst_util_set_object_arg(G_OBJECT(harness.element()), "filter", f.nick);
        g_object_set(harness.element(), "add-borders", FALSE, NULL);
        const Frame in = noiseFrame(format, c.inW, c.inH, 5);
        ASSERT_EQ(harness.push(in), GST_FLOW_OK);
        EXPECT_EQ(harness.pull().bytes,
                  referenceScale(in, c.outW, c.outH, elementOptions(format, f.filter)).bytes);
      }
    }
  }
}

// The engine geometry is the 32-bit formats' alone: other formats fail
// negotiation with the library's reason.
TEST(Formats, TheEngineGeometryRefusesOtherFormats) {
  for (GstVideoFormat format :
       {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_YUY2, GST_VIDEO_FORMAT_RGB}) {
    SCOPED_TRACE(name(format));
    Harness harness(capsFor(format, 64, 48), "video/x-raw,width=128,height=96");
    gst_util_set_object_arg(G_OBJECT(harness.element()), "geometry", "engine");
    // Building the harness and setting the property report nothing; the refusal shows as the flow
    // return of the first push, and the error message is read after it.
    EXPECT_EQ(harness.push(noiseFrame(format, 64, 48, 1)), GST_FLOW_NOT_NEGOTIATED);
    const std::string error = harness.firstError();
    EXPECT_NE(error.find("cannot scale 64x48 to 128x96"), std::string::npos) << error;
    EXPECT_NE(error.find(zelmarDescribeError(ZELMAR_ERROR_FORMAT)), std::string::npos) << error;
  }
}

// Every plane stored bottom-up: row 0 last in memory, strides negative.
GstBuffer* upwardBuffer(const Frame& frame) {
  const std::vector<PlaneShape> shapes = planeShapes(frame.format, frame.width, frame.height);
  const size_t size = frame.bytes.size();
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {};
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  for (size_t p = 0; p < shapes.size(); ++p) {
    const PlaneShape& s = shapes[p];
    for (int y = 0; y < s.rows; ++y)
      std::memcpy(map.data + s.offset + (s.rows - 1 - y) * s.rowBytes,
                  frame.bytes.data() + s.offset + y * s.rowBytes, s.rowBytes);
    // The offset points at row 0, which is last in memory, and row y lies at offset + y * stride.
    // For 46x34 I420 the luma offset is 33 * 46 = 1518 with stride -46, which puts row 33 at byte
    // 0.
    offsets[p] = s.offset + (s.rows - 1) * s.rowBytes;
    strides[p] = -gint(s.rowBytes);
  }
  gst_buffer_unmap(buffer, &map);
  // Caps alone imply top-down rows, so without this meta the planes would be read upside down.
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, frame.format,
                                 guint(frame.width), guint(frame.height), guint(shapes.size()),
                                 offsets, strides);
  return buffer;
}

// Both widths, 46 and 70, are even, so UYVY has no missing luma to mask and the bytes are compared
// directly.
TEST(Formats, PlanesStoredBottomUpAreScaledAsAnyOther) {
  for (GstVideoFormat format : {GST_VIDEO_FORMAT_I420, GST_VIDEO_FORMAT_NV21, GST_VIDEO_FORMAT_Y444,
                                GST_VIDEO_FORMAT_UYVY, GST_VIDEO_FORMAT_BGR}) {
    SCOPED_TRACE(name(format));
    Harness harness(capsFor(format, 46, 34), "video/x-raw,width=70,height=50");
    g_object_set(harness.element(), "add-borders", FALSE, NULL);
    const Frame in = noiseFrame(format, 46, 34, 12);
    // The push takes over the only reference to the buffer upwardBuffer returns, so nothing is
    // released here.
    ASSERT_EQ(gst_harness_push(harness.h, upwardBuffer(in)), GST_FLOW_OK);
    EXPECT_EQ(harness.pull().bytes, referenceScale(in, 70, 50, elementOptions(format)).bytes);
  }
}

}  // namespace
}  // namespace zelmar_gst
