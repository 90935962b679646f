// SPDX-License-Identifier: MIT
#include "element_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zelmar_gst {

// Gives the tight layout in which a Frame keeps its pixels: planes in GStreamer's plane order,
// back to back, with no padding after rows. A 5x3 I420 frame has Y of 3 rows of 5 bytes at 0, U of
// 2 rows of 3 at 15 and V at 21, 27 bytes in all. The frame builders, readFrame() and
// referenceScale() share this layout, which is what lets tests compare bytes directly.
std::vector<PlaneShape> planeShapes(GstVideoFormat format, int width, int height) {
  GstVideoInfo info;
  gst_video_info_set_format(&info, format, guint(width), guint(height));
  std::vector<PlaneShape> shapes;
  size_t offset = 0;
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    gint comp[GST_VIDEO_MAX_COMPONENTS];
    gst_video_format_info_component(info.finfo, p, comp);
    PlaneShape shape{0, 0, offset};
    // The component list of a plane ends at a negative entry. The largest extent counts because
    // components can differ: in YUY2 of width 5, Y spans 5 x 2 = 10 bytes but U spans 3 x 4 = 12,
    // so the row is 12 bytes.
    for (int i = 0; i < GST_VIDEO_MAX_COMPONENTS && comp[i] >= 0; ++i) {
      shape.rows = std::max(shape.rows, GST_VIDEO_INFO_COMP_HEIGHT(&info, comp[i]));
      shape.rowBytes = std::max(shape.rowBytes, size_t(GST_VIDEO_INFO_COMP_WIDTH(&info, comp[i])) *
                                                    GST_VIDEO_INFO_COMP_PSTRIDE(&info, comp[i]));
    }
    offset += shape.rowBytes * shape.rows;
    shapes.push_back(shape);
  }
  return shapes;
}

Frame blankFrame(GstVideoFormat format, int width, int height) {
  Frame f;
  f.width = width;
  f.height = height;
  f.format = format;
  // Offsets grow from plane to plane, so the end of the last plane is the size of the whole frame.
  const PlaneShape last = planeShapes(format, width, height).back();
  f.bytes.assign(last.offset + last.rowBytes * last.rows, 0);
  return f;
}

static bool fourBytesAPixel(GstVideoFormat format) {
  return format == GST_VIDEO_FORMAT_BGRx || format == GST_VIDEO_FORMAT_BGRA ||
         format == GST_VIDEO_FORMAT_RGBx || format == GST_VIDEO_FORMAT_RGBA;
}

// The same seed gives the same bytes, by a 32-bit xorshift. A negative alpha leaves the fourth
// byte as noise; one of 0 or more is written there, in the four-byte formats only.
Frame noiseFrame(GstVideoFormat format, int width, int height, uint32_t seed, int alpha) {
  Frame f = blankFrame(format, width, height);
  const bool setAlpha = alpha >= 0 && fourBytesAPixel(format);
  // The + 1 starts seed 0 at 1: from a state of 0 xorshift gives nothing but zeros.
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < f.bytes.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Rows are tight and start at 0, so i % 4 == 3 is the fourth byte of a pixel. The generator
    // has stepped for it too, so the colour bytes are the same with or without a set alpha.
    f.bytes[i] = (i % 4 == 3 && setAlpha) ? uint8_t(alpha) : uint8_t(x >> 24);
  }
  return f;
}

// The text of extra is appended as it stands, so it has to begin with a comma when not empty.
std::string capsFor(GstVideoFormat format, int width, int height, const char* extra) {
  const bool yuv = GST_VIDEO_FORMAT_INFO_IS_YUV(gst_video_format_get_info(format));
  return std::string("video/x-raw,format=") + gst_video_format_to_string(format) +
         ",width=" + std::to_string(width) + ",height=" + std::to_string(height) +
         ",framerate=30/1,pixel-aspect-ratio=1/1" +
         (yuv ? ",colorimetry=bt709,chroma-site=mpeg2" : "") + extra;
}

// Lays the frame out with padBytes after each row, offset bytes before the first plane and a gap
// after each plane. 64x48 BGRx with padBytes 4 and offset 8 has a stride of 260 and takes 8 + 260
// x 48 + 16 = 12,504 bytes. A nonzero metaHeight changes only the height the meta states, not the
// rows written.
GstBuffer* paddedBuffer(const Frame& frame, int padBytes, int offset, int metaHeight) {
  constexpr size_t kGap = 16;
  const std::vector<PlaneShape> shapes = planeShapes(frame.format, frame.width, frame.height);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {};
  size_t size = size_t(offset);
  for (size_t p = 0; p < shapes.size(); ++p) {
    offsets[p] = size;
    strides[p] = gint(shapes[p].rowBytes) + padBytes;
    size += size_t(strides[p]) * shapes[p].rows + kGap;
  }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  // Bytes outside the rows get a fixed value, so that scaling padding by mistake shows in the
  // output.
  std::memset(map.data, 0xCD, size);
  for (size_t p = 0; p < shapes.size(); ++p)
    for (int y = 0; y < shapes[p].rows; ++y)
      std::memcpy(map.data + offsets[p] + size_t(y) * strides[p],
                  frame.bytes.data() + shapes[p].offset + y * shapes[p].rowBytes,
                  shapes[p].rowBytes);
  gst_buffer_unmap(buffer, &map);
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, frame.format,
                                 guint(frame.width), guint(metaHeight ? metaHeight : frame.height),
                                 guint(shapes.size()), offsets, strides);
  return buffer;
}

Frame readFrame(GstBuffer* buffer, GstCaps* caps, int* rowStride) {
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, caps)) throw std::runtime_error("caps are not video");
  GstVideoFrame vf;
  if (!gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ))
    throw std::runtime_error("cannot map the output frame");
  // With alternate interlacing a buffer holds one field, half the rows of the caps' height;
  // otherwise this is the full height.
  Frame f = blankFrame(GST_VIDEO_FRAME_FORMAT(&vf), GST_VIDEO_FRAME_WIDTH(&vf),
                       GST_VIDEO_INFO_FIELD_HEIGHT(&info));
  const std::vector<PlaneShape> shapes = planeShapes(f.format, f.width, f.height);
  for (size_t p = 0; p < shapes.size(); ++p) {
    // The stride is that of the mapped buffer, from its video meta if it has one, so the copy
    // drops row padding.
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, p);
    const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, p));
    for (int y = 0; y < shapes[p].rows; ++y)
      std::memcpy(f.bytes.data() + shapes[p].offset + y * shapes[p].rowBytes,
                  data + ptrdiff_t(y) * stride, shapes[p].rowBytes);
  }
  if (rowStride) *rowStride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
  gst_video_frame_unmap(&vf);
  return f;
}

// Throws for a format outside the list, so a test cannot go on with a wrong layout.
int libraryFormat(GstVideoFormat format) {
  switch (format) {
    case GST_VIDEO_FORMAT_BGRx:
      return ZELMAR_FORMAT_BGRX;
    case GST_VIDEO_FORMAT_BGRA:
      return ZELMAR_FORMAT_BGRA;
    case GST_VIDEO_FORMAT_RGBx:
      return ZELMAR_FORMAT_RGBX;
    case GST_VIDEO_FORMAT_RGBA:
      return ZELMAR_FORMAT_RGBA;
    case GST_VIDEO_FORMAT_RGB:
      return ZELMAR_FORMAT_RGB24;
    case GST_VIDEO_FORMAT_BGR:
      return ZELMAR_FORMAT_BGR24;
    case GST_VIDEO_FORMAT_GRAY8:
      return ZELMAR_FORMAT_GRAY8;
    case GST_VIDEO_FORMAT_I420:
      return ZELMAR_FORMAT_I420;
    case GST_VIDEO_FORMAT_YV12:
      return ZELMAR_FORMAT_YV12;
    case GST_VIDEO_FORMAT_Y42B:
      return ZELMAR_FORMAT_I422;
    case GST_VIDEO_FORMAT_Y444:
      return ZELMAR_FORMAT_I444;
    case GST_VIDEO_FORMAT_NV12:
      return ZELMAR_FORMAT_NV12;
    case GST_VIDEO_FORMAT_NV21:
      return ZELMAR_FORMAT_NV21;
    case GST_VIDEO_FORMAT_YUY2:
      return ZELMAR_FORMAT_YUY2;
    case GST_VIDEO_FORMAT_UYVY:
      return ZELMAR_FORMAT_UYVY;
    default:
      throw std::runtime_error("a format the element does not take");
  }
}

// Calls the library directly on tight planes to get the bytes the element is expected to give.
// options.format has to match frame.format, as elementOptions(frame.format) makes it; that is not
// checked here.
Frame referenceScale(const Frame& frame, int width, int height, const ZelmarOptions& options) {
  Frame out = blankFrame(frame.format, width, height);
  const std::vector<PlaneShape> in = planeShapes(frame.format, frame.width, frame.height);
  const std::vector<PlaneShape> to = planeShapes(frame.format, width, height);
  const uint8_t* src[GST_VIDEO_MAX_PLANES];
  uint8_t* dst[GST_VIDEO_MAX_PLANES];
  ptrdiff_t srcStride[GST_VIDEO_MAX_PLANES], dstStride[GST_VIDEO_MAX_PLANES];
  for (size_t p = 0; p < in.size(); ++p) {
    src[p] = frame.bytes.data() + in[p].offset;
    srcStride[p] = ptrdiff_t(in[p].rowBytes);
    dst[p] = out.bytes.data() + to[p].offset;
    dstStride[p] = ptrdiff_t(to[p].rowBytes);
  }
  ZelmarScaler* scaler = nullptr;
  ZelmarError e = zelmarCreate(width, height, frame.width, frame.height, &options, &scaler);
  if (e == ZELMAR_OK) e = zelmarScalePlanes(scaler, src, srcStride, dst, dstStride);
  // The error is kept in e so that the scaler is destroyed before a failure is thrown.
  zelmarDestroy(scaler);
  if (e != ZELMAR_OK) throw std::runtime_error(zelmarDescribeError(e));
  return out;
}

ZelmarOptions elementOptions(GstVideoFormat format, int filter, int geometry) {
  ZelmarOptions o;
  // The defaults go in first, as they would overwrite the fields set below. Tests then change
  // single fields of the result.
  zelmarInitOptions(&o);
  o.filter = filter;
  o.geometry = geometry;
  o.format = libraryFormat(format);
  o.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
  const bool alpha = format == GST_VIDEO_FORMAT_BGRA || format == GST_VIDEO_FORMAT_RGBA;
  o.alpha = alpha ? ZELMAR_ALPHA_STRAIGHT : ZELMAR_ALPHA_CHANNEL;
  return o;
}

Harness::Harness(const std::string& srcCaps, const std::string& sinkCaps)
    : h(gst_harness_new("zelmarscale")), bus(gst_bus_new()) {
  if (!h) throw std::runtime_error("no zelmarscale element: the plugin did not load");
  // The bus is set before the caps, so an error posted while they are negotiated is kept for
  // firstError().
  gst_element_set_bus(h->element, bus);
  gst_harness_set_src_caps_str(h, srcCaps.c_str());
  gst_harness_set_sink_caps_str(h, sinkCaps.c_str());
}

Harness::~Harness() {
  gst_harness_teardown(h);
  // The element held a reference of its own to the bus; this drops the harness's.
  gst_object_unref(bus);
}

// The buffer carries a video meta even with no padding. gst_harness_push() takes ownership of it.
GstFlowReturn Harness::push(const Frame& frame, int padBytes, int offset) {
  return gst_harness_push(h, paddedBuffer(frame, padBytes, offset));
}

// The caller owns the returned reference. Null until caps have reached the sink pad.
GstCaps* Harness::outputCaps() const { return gst_pad_get_current_caps(h->sinkpad); }

Frame Harness::pull(int* rowStride) {
  GstBuffer* buffer = gst_harness_pull(h);
  if (!buffer) throw std::runtime_error("no output buffer");
  // These are the pad's caps now, not those at the time the buffer was pushed, so pull each frame
  // before pushing one that changes the output caps.
  GstCaps* caps = outputCaps();
  Frame f = readFrame(buffer, caps, rowStride);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  return f;
}

std::string Harness::firstError() {
  // Does not wait, and drops other messages queued before the error. The error is removed too, so
  // a second call gives the next one, or an empty string.
  GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  if (!m) return "";
  GError* error = nullptr;
  gst_message_parse_error(m, &error, nullptr);
  std::string text = error ? error->message : "";
  g_clear_error(&error);
  gst_message_unref(m);
  return text;
}

// Answers the allocation query in place of the harness's sink pad, with a pool whose rows are
// padded on the right. Other queries, and caps that are not video, pass on.
static GstPadProbeReturn answerAllocation(GstPad*, GstPadProbeInfo* info, gpointer padPixels) {
  GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
  if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gboolean needPool = FALSE;
  gst_query_parse_allocation(query, &caps, &needPool);
  GstVideoInfo videoInfo;
  if (!caps || !gst_video_info_from_caps(&videoInfo, caps)) return GST_PAD_PROBE_OK;
  GstVideoAlignment align;
  gst_video_alignment_reset(&align);
  align.padding_right = GPOINTER_TO_UINT(padPixels);
  // Updates the size to include the padding: 80x60 BGRx with 8 pixels more has rows of 88 x 4 =
  // 352 bytes, 21,120 in all.
  gst_video_info_align(&videoInfo, &align);

  GstBufferPool* pool = gst_video_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, guint(videoInfo.size), 0, 0);
  // The video pool applies the alignment only with both options set, as the meta is what carries
  // the padded stride.
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_ALIGNMENT);
  gst_buffer_pool_config_set_video_alignment(config, &align);
  gst_buffer_pool_set_config(pool, config);
  gst_query_add_allocation_pool(query, pool, guint(videoInfo.size), 0, 0);
  gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  // The query holds its own reference to the pool.
  gst_object_unref(pool);
  // HANDLED makes the query succeed with this answer; OK would send it on to the pad.
  return GST_PAD_PROBE_HANDLED;
}

// Only allocation queries made after this call are answered, so call it before pushing. The number
// travels in the pointer itself, so there is nothing to free.
void Harness::offerPaddedPool(unsigned padPixels) {
  gst_pad_add_probe(h->sinkpad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, answerAllocation,
                    GUINT_TO_POINTER(padPixels), nullptr);
}

}  // namespace zelmar_gst

// GStreamer with the built plugin alone and a registry of the tests' own,
// so that no user registry or system plugin takes part.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_setenv("GST_REGISTRY", ZELMAR_GST_TEST_REGISTRY, TRUE);
  g_setenv("GST_PLUGIN_SYSTEM_PATH_1_0", ZELMAR_GST_PLUGIN_DIR, TRUE);
  g_unsetenv("GST_PLUGIN_PATH");
  g_unsetenv("GST_PLUGIN_PATH_1_0");
  // Scanned in this process: a forked scanner could not load a plugin
  // built with the sanitizers.
  g_setenv("GST_REGISTRY_FORK", "no", TRUE);
  // Reads the environment set above, so it has to come after it.
  gst_init(&argc, &argv);
  const int status = RUN_ALL_TESTS();
  // No GStreamer call may follow this, so the tests have run and their harnesses are gone by now.
  gst_deinit();
  return status;
}
