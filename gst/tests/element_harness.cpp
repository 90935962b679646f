// SPDX-License-Identifier: MIT
#include "element_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace zelmar_gst {

Frame noiseFrame(GstVideoFormat format, int width, int height, uint32_t seed, int alpha) {
  Frame f;
  f.width = width;
  f.height = height;
  f.format = format;
  f.bytes.resize(size_t(width) * height * 4);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < f.bytes.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    f.bytes[i] = (i % 4 == 3 && alpha >= 0) ? uint8_t(alpha) : uint8_t(x >> 24);
  }
  return f;
}

std::string capsFor(GstVideoFormat format, int width, int height, const char* extra) {
  return std::string("video/x-raw,format=") + gst_video_format_to_string(format) +
         ",width=" + std::to_string(width) + ",height=" + std::to_string(height) +
         ",framerate=30/1,pixel-aspect-ratio=1/1" + extra;
}

GstBuffer* paddedBuffer(const Frame& frame, int stride, int offset) {
  const size_t rowBytes = size_t(frame.width) * 4;
  const size_t size = size_t(offset) + size_t(stride) * frame.height;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  std::memset(map.data, 0xCD, size);
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(map.data + offset + size_t(y) * stride, frame.bytes.data() + y * rowBytes,
                rowBytes);
  gst_buffer_unmap(buffer, &map);
  gsize offsets[GST_VIDEO_MAX_PLANES] = {gsize(offset)};
  gint strides[GST_VIDEO_MAX_PLANES] = {stride};
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, frame.format,
                                 guint(frame.width), guint(frame.height), 1, offsets, strides);
  return buffer;
}

Frame readFrame(GstBuffer* buffer, GstCaps* caps, int* rowStride) {
  GstVideoInfo info;
  if (!gst_video_info_from_caps(&info, caps)) throw std::runtime_error("caps are not video");
  GstVideoFrame vf;
  if (!gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ))
    throw std::runtime_error("cannot map the output frame");
  Frame f;
  f.width = GST_VIDEO_FRAME_WIDTH(&vf);
  f.height = GST_VIDEO_FRAME_HEIGHT(&vf);
  f.format = GST_VIDEO_FRAME_FORMAT(&vf);
  const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
  const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0));
  const size_t rowBytes = size_t(f.width) * 4;
  f.bytes.resize(rowBytes * f.height);
  for (int y = 0; y < f.height; ++y)
    std::memcpy(f.bytes.data() + y * rowBytes, data + size_t(y) * stride, rowBytes);
  gst_video_frame_unmap(&vf);
  if (rowStride) *rowStride = stride;
  return f;
}

Frame referenceScale(const Frame& frame, int width, int height, const ZelmarOptions& options) {
  Frame out;
  out.width = width;
  out.height = height;
  out.format = frame.format;
  out.bytes.assign(size_t(width) * height * 4, 0);
  ZelmarScaler* scaler = nullptr;
  ZelmarError e = zelmarCreate(width, height, frame.width, frame.height, &options, &scaler);
  if (e == ZELMAR_OK)
    e = zelmarScale(scaler, frame.bytes.data(), frame.width * 4, out.bytes.data(), width * 4);
  zelmarDestroy(scaler);
  if (e != ZELMAR_OK) throw std::runtime_error(zelmarDescribeError(e));
  return out;
}

ZelmarOptions elementOptions(GstVideoFormat format, int filter, int geometry) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = filter;
  o.geometry = geometry;
  o.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
  const bool alpha = format == GST_VIDEO_FORMAT_BGRA || format == GST_VIDEO_FORMAT_RGBA;
  o.alpha = alpha ? ZELMAR_ALPHA_STRAIGHT : ZELMAR_ALPHA_CHANNEL;
  return o;
}

Harness::Harness(const std::string& srcCaps, const std::string& sinkCaps)
    : h(gst_harness_new("zelmarscale")), bus(gst_bus_new()) {
  if (!h) throw std::runtime_error("no zelmarscale element: the plugin did not load");
  gst_element_set_bus(h->element, bus);
  gst_harness_set_src_caps_str(h, srcCaps.c_str());
  gst_harness_set_sink_caps_str(h, sinkCaps.c_str());
}

Harness::~Harness() {
  gst_harness_teardown(h);
  gst_object_unref(bus);
}

GstFlowReturn Harness::push(const Frame& frame, int padBytes, int offset) {
  return gst_harness_push(h, paddedBuffer(frame, frame.width * 4 + padBytes, offset));
}

GstCaps* Harness::outputCaps() const { return gst_pad_get_current_caps(h->sinkpad); }

Frame Harness::pull(int* rowStride) {
  GstBuffer* buffer = gst_harness_pull(h);
  if (!buffer) throw std::runtime_error("no output buffer");
  GstCaps* caps = outputCaps();
  Frame f = readFrame(buffer, caps, rowStride);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  return f;
}

std::string Harness::firstError() {
  GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  if (!m) return "";
  GError* error = nullptr;
  gst_message_parse_error(m, &error, nullptr);
  std::string text = error ? error->message : "";
  g_clear_error(&error);
  gst_message_unref(m);
  return text;
}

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
  gst_video_info_align(&videoInfo, &align);

  GstBufferPool* pool = gst_video_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, guint(videoInfo.size), 0, 0);
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_META);
  gst_buffer_pool_config_add_option(config, GST_BUFFER_POOL_OPTION_VIDEO_ALIGNMENT);
  gst_buffer_pool_config_set_video_alignment(config, &align);
  gst_buffer_pool_set_config(pool, config);
  gst_query_add_allocation_pool(query, pool, guint(videoInfo.size), 0, 0);
  gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  gst_object_unref(pool);
  return GST_PAD_PROBE_HANDLED;
}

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
  gst_init(&argc, &argv);
  const int status = RUN_ALL_TESTS();
  gst_deinit();
  return status;
}
