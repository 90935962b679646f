// SPDX-License-Identifier: MIT
// zelmarscale against GStreamer's videoscale (method catrom, and its
// default) on the same pre-made BGRx buffers, one thread and eight, with a
// bare zelmarScale of the same frames beside them for the element's own
// cost. Each contender is a harness (push a buffer, pull the result), all
// of them take turns within every round, and the table gives the medians of
// the rounds' milliseconds per frame. Arguments set more properties of the
// element (filter=fixed-cubic geometry=engine); the bare call follows its
// filter and geometry.
#include <gst/check/gstharness.h>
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

std::string caps(Size s) {
  return "video/x-raw,format=BGRx,framerate=30/1,pixel-aspect-ratio=1/1,width=" +
         std::to_string(s.w) + ",height=" + std::to_string(s.h);
}

GstBuffer* noiseBuffer(Size s) {
  GstBuffer* b = gst_buffer_new_allocate(nullptr, size_t(s.w) * s.h * 4, nullptr);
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

GstHarness* harness(const char* factory, const Pair& p, const char* properties) {
  GstHarness* h = gst_harness_new(factory);
  if (!h) {
    std::fprintf(stderr, "zelmarscale_bench: no element %s\n", factory);
    std::exit(1);
  }
  gchar** words = g_strsplit(properties, " ", -1);
  for (gchar** w = words; *w; ++w) {
    gchar** kv = g_strsplit(*w, "=", 2);
    if (kv[0] && kv[1]) gst_util_set_object_arg(G_OBJECT(h->element), kv[0], kv[1]);
    g_strfreev(kv);
  }
  g_strfreev(words);
  gst_harness_set_src_caps_str(h, caps(p.src).c_str());
  gst_harness_set_sink_caps_str(h, caps(p.dst).c_str());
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

}  // namespace

int main(int argc, char** argv) {
  // The built plugin beside the system ones, with a registry of our own.
  g_setenv("GST_PLUGIN_PATH", ZELMAR_GST_PLUGIN_DIR, TRUE);
  g_setenv("GST_REGISTRY", ZELMAR_GST_BENCH_REGISTRY, TRUE);
  gst_init(&argc, &argv);
  // Arguments: more zelmarscale properties, such as filter=fixed-cubic.
  std::string extra;
  for (int i = 1; i < argc; ++i) extra += std::string(" ") + argv[i];

  std::printf("zelmarscale%s against videoscale on the same pre-made BGRx "
              "buffers\nms per frame, medians of %d rounds in which every contender takes "
              "a turn; %u cores\n\n",
              extra.empty() ? " (cubic, centred)" : extra.c_str(), kRounds,
              g_get_num_processors());
  std::printf("%-20s %7s %11s %11s %8s %11s %7s %11s %7s\n", "pair", "threads", "zelmarscale",
              "zelmarScale", "element", "videoscale", "ratio", "videoscale", "ratio");
  std::printf("%-20s %7s %11s %11s %8s %11s %7s %11s %7s\n", "", "", "", "(bare)", "cost",
              "catrom", "", "bilinear", "");

  for (unsigned threads : kThreadCounts) {
    for (const Pair& p : kPairs) {
      OneCore core(threads == 1);
      GstBuffer* input = noiseBuffer(p.src);
      const std::string t = std::to_string(threads);
      GstHarness* zs = harness("zelmarscale", p, ("threads=" + t + extra).c_str());
      GstHarness* catrom = harness("videoscale", p, ("method=catrom n-threads=" + t).c_str());
      GstHarness* bilinear = harness("videoscale", p, ("n-threads=" + t).c_str());

      // The bare call: the library on the same input bytes with the
      // element's options, into one output buffer.
      ZelmarOptions options;
      zelmarInitOptions(&options);
      options.fourthByte = ZELMAR_FOURTH_BYTE_CHANNEL;
      g_object_get(zs->element, "filter", &options.filter, "geometry", &options.geometry, NULL);
      options.threads = int(threads);
      ZelmarScaler* scaler = nullptr;
      if (zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler) != ZELMAR_OK)
        return 1;
      GstBuffer* output = gst_buffer_new_allocate(nullptr, size_t(p.dst.w) * p.dst.h * 4, nullptr);
      GstMapInfo in, out;
      gst_buffer_map(input, &in, GST_MAP_READ);
      gst_buffer_map(output, &out, GST_MAP_WRITE);

      std::vector<Contender> contenders;
      contenders.push_back({"zelmarscale", [&] { ElementRun{zs, input}.frame(); }, {}});
      contenders.push_back({"zelmarScale", [&] {
                              zelmarScale(scaler, in.data, p.src.w * 4, out.data, p.dst.w * 4);
                            }, {}});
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
  std::printf("\nratio: videoscale's time over zelmarscale's; element cost: zelmarscale's time "
              "over the bare zelmarScale's, less one\n");
  return 0;
}
