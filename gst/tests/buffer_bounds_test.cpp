// SPDX-License-Identifier: MIT
// Buffers against the frame of their caps: a buffer whose video meta puts
// rows past (or before) its memory, or that is shorter than its caps, stops
// the stream with the sizes in the error and nothing is pushed; a buffer
// exactly large enough, rows down or up in memory, is scaled as any other.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "element_harness.h"

namespace zelmar_gst {
namespace {

constexpr int kWidth = 64, kHeight = 48, kRowBytes = kWidth * 4;
constexpr size_t kFrameBytes = size_t(kRowBytes) * kHeight;  // 12,288
constexpr int kOutWidth = 80, kOutHeight = 60;

// Where a buffer puts the frame: row 0 at offset, rows stride bytes apart,
// in size bytes. With a meta, a video meta says so (of metaHeight rows when
// given); without one the caps' tight rows are the layout.
struct Layout {
  const char* name;
  size_t size;
  long offset;
  int stride;
  bool meta;
  const char* error;  // part of the refusal's text; nullptr: scaled
  int metaHeight = 0;
};

// The rows of frame that fit in the buffer are written where the layout
// puts them; the rest of the buffer is 0xCD.
GstBuffer* bufferWithLayout(const Frame& frame, const Layout& layout) {
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, layout.size, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  std::memset(map.data, 0xCD, layout.size);
  for (int y = 0; y < frame.height; ++y) {
    const long start = layout.offset + long(y) * layout.stride;
    if (start >= 0 && size_t(start) + kRowBytes <= layout.size)
      std::memcpy(map.data + start, frame.bytes.data() + size_t(y) * kRowBytes, kRowBytes);
  }
  gst_buffer_unmap(buffer, &map);
  if (layout.meta) {
    gsize offsets[GST_VIDEO_MAX_PLANES] = {gsize(layout.offset)};
    gint strides[GST_VIDEO_MAX_PLANES] = {layout.stride};
    gst_buffer_add_video_meta_full(
        buffer, GST_VIDEO_FRAME_FLAG_NONE, frame.format, guint(frame.width),
        guint(layout.metaHeight ? layout.metaHeight : frame.height), 1, offsets, strides);
  }
  return buffer;
}

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

std::string caseName(const testing::TestParamInfo<Layout>& info) { return info.param.name; }

class Refused : public testing::TestWithParam<Layout> {};

// 64x48 BGRx: rows of 256 bytes, 12,288 in all.
const Layout kRefused[] = {
    {"Stride512", kFrameBytes, 0, 512, true, "needs bytes 0 to 24320, 12288 are mapped"},
    {"Stride1MiB", kFrameBytes, 0, 1 << 20, true, "needs bytes 0 to 49283328, 12288 are mapped"},
    {"OffsetPushesTheLastRowOut", kFrameBytes, 4, kRowBytes, true,
     "needs bytes 4 to 12292, 12288 are mapped"},
    {"UpwardRowsBelowTheStart", kFrameBytes, 0, -kRowBytes, true,
     "needs bytes -12032 to 256, 12288 are mapped"},
    {"OffsetPastTheBuffer", kFrameBytes, 16384, kRowBytes, true,
     "plane 0 at offset 16384 is past the buffer's 12288 bytes"},
    {"MetaOfFewerRows", kFrameBytes, 0, kRowBytes, true, "video meta describes 64x40 BGRx", 40},
    {"ShorterThanTheCaps", kFrameBytes - kRowBytes, 0, kRowBytes, false,
     "needs bytes 0 to 12288, 12032 are mapped"},
    {"ShorterThanTheCapsWithAMeta", kFrameBytes - kRowBytes, 0, kRowBytes, true,
     "needs bytes 0 to 12288, 12032 are mapped"},
};

TEST_P(Refused, AsAFlowErrorNamingTheSizesAndNothingIsPushed) {
  const Layout& layout = GetParam();
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, kWidth, kHeight),
                  "video/x-raw,pixel-aspect-ratio=1/1,width=80,height=60");
  const Frame in = noiseFrame(GST_VIDEO_FORMAT_BGRx, kWidth, kHeight, 3);
  EXPECT_EQ(gst_harness_push(harness.h, bufferWithLayout(in, layout)), GST_FLOW_ERROR);
  const std::string error = harness.firstError();
  EXPECT_NE(error.find("input buffer that does not hold its 64x48 BGRx frame"), std::string::npos)
      << error;
  EXPECT_NE(error.find(layout.error), std::string::npos) << error;
  EXPECT_EQ(gst_harness_buffers_received(harness.h), 0u);
}

INSTANTIATE_TEST_SUITE_P(BufferBounds, Refused, testing::ValuesIn(kRefused), caseName);

class Held : public testing::TestWithParam<Layout> {};

// The last row ends at the buffer's last byte in each: tight, padded rows
// after an offset, and rows upward in memory (row 0 last), tight and padded.
const Layout kHeld[] = {
    {"TightWithoutAMeta", kFrameBytes, 0, kRowBytes, false, nullptr},
    {"TightMeta", kFrameBytes, 0, kRowBytes, true, nullptr},
    {"PaddedRowsAfterAnOffset", 8 + 260 * (kHeight - 1) + kRowBytes, 8, 260, true, nullptr},
    {"UpwardRows", kFrameBytes, long(kRowBytes) * (kHeight - 1), -kRowBytes, true, nullptr},
    {"UpwardPaddedRows", 4 + 264 * (kHeight - 1) + kRowBytes, 4 + 264L * (kHeight - 1), -264, true,
     nullptr},
};

TEST_P(Held, IsScaledAsAnyOther) {
  const Layout& layout = GetParam();
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, kWidth, kHeight),
                  "video/x-raw,pixel-aspect-ratio=1/1,width=80,height=60");
  const Frame in = noiseFrame(GST_VIDEO_FORMAT_BGRx, kWidth, kHeight, 4);
  ASSERT_EQ(gst_harness_push(harness.h, bufferWithLayout(in, layout)), GST_FLOW_OK);
  EXPECT_EQ(harness.pull().bytes,
            referenceScale(in, kOutWidth, kOutHeight, elementOptions(in.format)).bytes);
}

INSTANTIATE_TEST_SUITE_P(BufferBounds, Held, testing::ValuesIn(kHeld), caseName);

// Downstream offers a plain pool of buffers a row short of the output
// frame: the stream stops before the library writes, and nothing is pushed.
GstPadProbeReturn offerShortBuffers(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
  if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) return GST_PAD_PROBE_OK;
  GstCaps* caps = nullptr;
  gst_query_parse_allocation(query, &caps, nullptr);
  const guint size = kOutWidth * 4 * (kOutHeight - 1);
  GstBufferPool* pool = gst_buffer_pool_new();
  GstStructure* config = gst_buffer_pool_get_config(pool);
  gst_buffer_pool_config_set_params(config, caps, size, 0, 0);
  gst_buffer_pool_set_config(pool, config);
  gst_query_add_allocation_pool(query, pool, size, 0, 0);
  gst_object_unref(pool);
  return GST_PAD_PROBE_HANDLED;
}

TEST(BufferBounds, AnOutputBufferShorterThanItsCapsIsRefused) {
  Harness harness(capsFor(GST_VIDEO_FORMAT_BGRx, kWidth, kHeight),
                  "video/x-raw,pixel-aspect-ratio=1/1,width=80,height=60");
  gst_pad_add_probe(harness.h->sinkpad, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, offerShortBuffers,
                    nullptr, nullptr);
  EXPECT_EQ(harness.push(noiseFrame(GST_VIDEO_FORMAT_BGRx, kWidth, kHeight, 5)), GST_FLOW_ERROR);
  const std::string error = harness.firstError();
  EXPECT_NE(error.find("output buffer that does not hold its 80x60 BGRx frame"), std::string::npos)
      << error;
  EXPECT_NE(error.find("needs bytes 0 to 19200, 18880 are mapped"), std::string::npos) << error;
  EXPECT_EQ(gst_harness_buffers_received(harness.h), 0u);
}

}  // namespace
}  // namespace zelmar_gst
