// SPDX-License-Identifier: MIT
// zelmarscale against GStreamer's videoscale (method catrom, and its
// default) on the same pre-made BGRx, I420 and NV12 buffers, one thread and
// eight, with a bare zelmarScalePlanes of the same frames beside them for
// the element's own cost. Each contender is a harness (push a buffer, pull
// the result), all of them take turns within every round, and the table
// gives the medians of the rounds' milliseconds per frame. Then whole
// pipelines, an H.264 file made here decoded, scaled and encoded again,
// with each scaler in turn. Arguments set more properties of the element
// (filter=fixed-cubic geometry=engine); the bare call follows its filter
// and geometry.
#include <gst/check/gstharness.h>
#include <glib/gstdio.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sched.h>
#include <zelmar/zelmar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int w, h;
};
struct Pair {
  Size src, dst;
};
const Pair kPairs[] = {{{1280, 720}, {1920, 1080}},
                       {{1920, 1080}, {1280, 720}},
                       {{1920, 1080}, {3840, 2160}}};
const unsigned kThreadCounts[] = {1, 8};
const int kRounds = 15;
const double kRoundSeconds = 0.06;   // timed, per contender and round
const double kWarmUpSeconds = 0.03;  // untimed, before each turn

struct Format {
  const char* gst;
  int zelmar;
};
const Format kFormats[] = {{"BGRx", ZELMAR_FORMAT_BGRX},
                           {"I420", ZELMAR_FORMAT_I420},
                           {"NV12", ZELMAR_FORMAT_NV12}};

std::string caps(const Format& f, Size s) {
  return std::string("video/x-raw,format=") + f.gst +
         ",framerate=30/1,pixel-aspect-ratio=1/1,width=" + std::to_string(s.w) +
         ",height=" + std::to_string(s.h);
}

GstVideoInfo infoOf(const Format& f, Size s) {
  GstVideoInfo info;
  gst_video_info_set_format(&info, gst_video_format_from_string(f.gst), guint(s.w), guint(s.h));
  return info;
}

// The planes of a frame of info's layout at data.
template <typename Byte>
void planesOf(const GstVideoInfo& info, Byte* data, Byte* planes[], ptrdiff_t strides[]) {
  for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
    planes[p] = data + GST_VIDEO_INFO_PLANE_OFFSET(&info, p);
    strides[p] = GST_VIDEO_INFO_PLANE_STRIDE(&info, p);
  }
}

GstBuffer* noiseBuffer(const GstVideoInfo& info) {
  GstBuffer* b = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&info), nullptr);
  GstMapInfo map;
  gst_buffer_map(b, &map, GST_MAP_WRITE);
  uint32_t x = 12345;
  for (size_t i = 0; i < map.size; ++i) {
    x = x * 1103515245u + 12345u;
    map.data[i] = uint8_t(x >> 23);
  }
  gst_buffer_unmap(b, &map);
  return b;
}

// One thing to time: frame() makes one output frame.
struct Contender {
  std::string name;
  std::function<void()> frame;
  std::vector<double> msPerFrame;  // one figure per round
  int framesPerRound = 1;
  int warmUpFrames = 1;
};

struct ElementRun {
  GstHarness* h;
  GstBuffer* input;
  void frame() const {
    if (gst_harness_push(h, gst_buffer_ref(input)) != GST_FLOW_OK) {
      std::fprintf(stderr, "zelmarscale_bench: %s refused a frame\n",
                   GST_ELEMENT_NAME(h->element));
      std::exit(1);
    }
    gst_buffer_unref(gst_harness_pull(h));
  }
};

void setProperties(GstElement* element, const std::string& properties) {
  gchar** words = g_strsplit(properties.c_str(), " ", -1);
  for (gchar** w = words; *w; ++w) {
    gchar** kv = g_strsplit(*w, "=", 2);
    if (kv[0] && kv[1]) gst_util_set_object_arg(G_OBJECT(element), kv[0], kv[1]);
    g_strfreev(kv);
  }
  g_strfreev(words);
}

GstHarness* harness(const char* factory, const Format& f, const Pair& p,
                    const std::string& properties) {
  GstHarness* h = gst_harness_new(factory);
  if (!h) {
    std::fprintf(stderr, "zelmarscale_bench: no element %s\n", factory);
    std::exit(1);
  }
  setProperties(h->element, properties);
  gst_harness_set_src_caps_str(h, caps(f, p.src).c_str());
  gst_harness_set_sink_caps_str(h, caps(f, p.dst).c_str());
  return h;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Single-threaded figures are taken on the core the program starts on, so
// that the scheduler moving it does not land on one contender only.
struct OneCore {
  cpu_set_t all;
  bool pinned = false;
  explicit OneCore(bool wanted) {
    if (!wanted || sched_getaffinity(0, sizeof all, &all) != 0) return;
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pinned = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~OneCore() {
    if (pinned) sched_setaffinity(0, sizeof all, &all);
  }
};

void measure(std::vector<Contender>& contenders) {
  for (Contender& c : contenders) {  // warm up and size the rounds
    c.frame();
    const auto start = Clock::now();
    int n = 0;
    do {
      c.frame();
      ++n;
    } while (std::chrono::duration<double>(Clock::now() - start).count() < 0.05);
    const double each = std::chrono::duration<double>(Clock::now() - start).count() / n;
    c.framesPerRound = std::max(3, int(kRoundSeconds / each));
    c.warmUpFrames = std::max(2, int(kWarmUpSeconds / each));
  }
  for (int round = 0; round < kRounds; ++round) {
    // Turns rotate from round to round. Each turn starts with frames that
    // are not timed: a pool of threads woken after a rest runs slower
    // until the system has spread it over the cores again, and a stream
    // through one element does not rest.
    for (size_t k = 0; k < contenders.size(); ++k) {
      Contender& c = contenders[(k + round) % contenders.size()];
      for (int i = 0; i < c.warmUpFrames; ++i) c.frame();
      const auto start = Clock::now();
      for (int i = 0; i < c.framesPerRound; ++i) c.frame();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      c.msPerFrame.push_back(ms / c.framesPerRound);
    }
  }
}

// One format's table: every size pair on one thread and on eight.
void frameTable(const Format& f, const std::string& extra) {
  std::printf("%s\n", f.gst);
  std::printf("%-20s %7s %11s %11s %8s %11s %7s %11s %7s\n", "pair", "threads", "zelmarscale",
              "zelmarScale", "element", "videoscale", "ratio", "videoscale", "ratio");
  std::printf("%-20s %7s %11s %11s %8s %11s %7s %11s %7s\n", "", "", "", "(bare)", "cost",
              "catrom", "", "bilinear", "");
  for (unsigned threads : kThreadCounts) {
    for (const Pair& p : kPairs) {
      OneCore core(threads == 1);
      const GstVideoInfo inInfo = infoOf(f, p.src), outInfo = infoOf(f, p.dst);
      GstBuffer* input = noiseBuffer(inInfo);
      const std::string t = std::to_string(threads);
      GstHarness* zs = harness("zelmarscale", f, p, "threads=" + t + extra);
      GstHarness* catrom = harness("videoscale", f, p, "method=catrom n-threads=" + t);
      GstHarness* bilinear = harness("videoscale", f, p, "n-threads=" + t);

      // The bare call: the library on the same input bytes with the
      // element's options, into one output buffer.
      ZelmarOptions options;
      zelmarInitOptions(&options);
      options.format = f.zelmar;
      options.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
      g_object_get(zs->element, "filter", &options.filter, "geometry", &options.geometry, NULL);
      options.threads = int(threads);
      ZelmarScaler* scaler = nullptr;
      if (zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler) != ZELMAR_OK)
        std::exit(1);
      GstBuffer* output = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&outInfo), nullptr);
      GstMapInfo in, out;
      gst_buffer_map(input, &in, GST_MAP_READ);
      gst_buffer_map(output, &out, GST_MAP_WRITE);
      const uint8_t* src[GST_VIDEO_MAX_PLANES];
      uint8_t* dst[GST_VIDEO_MAX_PLANES];
      ptrdiff_t srcStride[GST_VIDEO_MAX_PLANES], dstStride[GST_VIDEO_MAX_PLANES];
      planesOf<const uint8_t>(inInfo, in.data, src, srcStride);
      planesOf<uint8_t>(outInfo, out.data, dst, dstStride);

      std::vector<Contender> contenders;
      contenders.push_back({"zelmarscale", [&] { ElementRun{zs, input}.frame(); }, {}});
      contenders.push_back(
          {"zelmarScale", [&] { zelmarScalePlanes(scaler, src, srcStride, dst, dstStride); }, {}});
      contenders.push_back({"catrom", [&] { ElementRun{catrom, input}.frame(); }, {}});
      contenders.push_back({"bilinear", [&] { ElementRun{bilinear, input}.frame(); }, {}});
      measure(contenders);

      const double element = median(contenders[0].msPerFrame);
      const double bare = median(contenders[1].msPerFrame);
      const double vsCatrom = median(contenders[2].msPerFrame);
      const double vsBilinear = median(contenders[3].msPerFrame);
      const std::string name = std::to_string(p.src.w) + "x" + std::to_string(p.src.h) + "->" +
                               std::to_string(p.dst.w) + "x" + std::to_string(p.dst.h);
      std::printf("%-20s %7u %8.2f ms %8.2f ms %+7.1f%% %8.2f ms %6.1fx %8.2f ms %6.1fx\n",
                  name.c_str(), threads, element, bare, (element / bare - 1) * 100, vsCatrom,
                  vsCatrom / element, vsBilinear, vsBilinear / element);
      std::fflush(stdout);

      gst_buffer_unmap(output, &out);
      gst_buffer_unmap(input, &in);
      gst_buffer_unref(output);
      zelmarDestroy(scaler);
      gst_harness_teardown(bilinear);
      gst_harness_teardown(catrom);
      gst_harness_teardown(zs);
      gst_buffer_unref(input);
    }
  }
  std::printf("\n");
}

// Runs a gst-launch description to its end; the seconds it took.
double runPipeline(const std::string& description) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline || error) {
    std::fprintf(stderr, "zelmarscale_bench: %s: %s\n", description.c_str(),
                 error ? error->message : "no pipeline");
    std::exit(1);
  }
  const auto start = Clock::now();
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* m = gst_bus_timed_pop_filtered(
      bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
    GError* e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    std::fprintf(stderr, "zelmarscale_bench: %s: %s\n", description.c_str(), e->message);
    std::exit(1);
  }
  gst_message_unref(m);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return seconds;
}

// filesrc ! decodebin ! scaler ! x264enc on a file of kPipelineFrames
// frames of I420 (what the decoder gives), with each scaler on one thread
// and on eight; the scalers take turns within every round.
const int kPipelineFrames = 60;
const int kPipelineRounds = 5;

void pipelineTable(const std::string& extra) {
  gchar* file = g_build_filename(g_get_tmp_dir(), "zelmarscale_bench_1080p.mp4", NULL);
  const Pair pairs[] = {{{1920, 1080}, {1280, 720}}, {{1280, 720}, {1920, 1080}}};
  std::printf("Whole pipelines: filesrc ! decodebin ! scaler ! x264enc speed-preset=ultrafast "
              "! fakesink,\n%d frames of H.264 decoded to I420; ms per frame, medians of %d "
              "rounds\n",
              kPipelineFrames, kPipelineRounds);
  std::printf("%-20s %7s %11s %11s %7s %11s %7s\n", "pair", "threads", "zelmarscale",
              "videoscale", "ratio", "videoscale", "ratio");
  std::printf("%-20s %7s %11s %11s %7s %11s %7s\n", "", "", "", "catrom", "", "bilinear", "");
  for (const Pair& p : pairs) {
    runPipeline("videotestsrc num-buffers=" + std::to_string(kPipelineFrames) +
                " pattern=smpte ! video/x-raw,format=I420,width=" + std::to_string(p.src.w) +
                ",height=" + std::to_string(p.src.h) +
                " ! x264enc speed-preset=ultrafast ! mp4mux ! filesink location=" + file);
    for (unsigned threads : kThreadCounts) {
      const std::string t = std::to_string(threads);
      const std::string scalers[] = {"zelmarscale threads=" + t + extra,
                                     "videoscale method=catrom n-threads=" + t,
                                     "videoscale n-threads=" + t};
      std::vector<double> ms[3];
      for (int round = 0; round < kPipelineRounds; ++round) {
        for (int k = 0; k < 3; ++k) {
          const int which = (k + round) % 3;
          const double s = runPipeline(
              std::string("filesrc location=") + file + " ! decodebin ! " + scalers[which] +
              " ! video/x-raw,width=" + std::to_string(p.dst.w) + ",height=" +
              std::to_string(p.dst.h) + " ! x264enc speed-preset=ultrafast threads=" + t +
              " ! fakesink");
          ms[which].push_back(s * 1000 / kPipelineFrames);
        }
      }
      const double z = median(ms[0]), c = median(ms[1]), b = median(ms[2]);
      const std::string name = std::to_string(p.src.w) + "x" + std::to_string(p.src.h) + "->" +
                               std::to_string(p.dst.w) + "x" + std::to_string(p.dst.h);
      std::printf("%-20s %7u %8.2f ms %8.2f ms %6.2fx %8.2f ms %6.2fx\n", name.c_str(), threads, z,
                  c, c / z, b, b / z);
      std::fflush(stdout);
    }
  }
  g_unlink(file);
  g_free(file);
  std::printf("\nthreads: the scaler's and x264enc's\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The built plugin beside the system ones, with a registry of our own.
  g_setenv("GST_PLUGIN_PATH", ZELMAR_GST_PLUGIN_DIR, TRUE);
  g_setenv("GST_REGISTRY", ZELMAR_GST_BENCH_REGISTRY, TRUE);
  gst_init(&argc, &argv);
  // Arguments: more zelmarscale properties, such as filter=fixed-cubic.
  std::string extra;
  for (int i = 1; i < argc; ++i) extra += std::string(" ") + argv[i];

  std::printf("zelmarscale%s against videoscale on the same pre-made buffers\nms per frame, "
              "medians of %d rounds in which every contender takes a turn; %u cores\n\n",
              extra.empty() ? " (cubic, centred)" : extra.c_str(), kRounds,
              g_get_num_processors());
  for (const Format& f : kFormats) frameTable(f, extra);
  std::printf("ratio: videoscale's time over zelmarscale's; element cost: zelmarscale's time "
              "over the bare zelmarScalePlanes', less one\n\n");
  pipelineTable(extra);
  return 0;
}
