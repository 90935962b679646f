// The size pairs of zelmar_bench through other scalers of 32-bit frames, in
// one process on the same buffers, one thread each: OpenCV's cv::resize
// (cubic and area), libswscale's bicubic and libyuv's ARGBScale (bilinear
// and box). Prints a table of median milliseconds per frame (over three
// rounds that take every library in turn) and each peer's time over ours
// (above 1: ours is faster).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include <libyuv/scale_argb.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "kernels/kernels.h"
#include "size_pairs.h"
#include "zelmar/zelmar.h"

namespace {

using bench::Pair;
using bench::kPairs;
using bench::pairName;

// Median milliseconds per call over five samples, each long enough (about
// 0.15 s) that the clock's resolution does not matter.
double medianMs(const std::function<bool()>& frame) {
  using Clock = std::chrono::steady_clock;
  if (!frame()) return -1;  // warm up, and find out whether it runs at all
  const auto start = Clock::now();
  frame();
  const double once = std::chrono::duration<double>(Clock::now() - start).count();
  const int perSample = std::max(1, int(0.15 / std::max(once, 1e-6)));
  std::vector<double> samples;
  for (int s = 0; s < 5; ++s) {
    const auto t0 = Clock::now();
    for (int i = 0; i < perSample; ++i) frame();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() /
                      perSample);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// The middle value (a failed run, -1, sorts first and wins only when most
// rounds failed).
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double zelmarMs(const Pair& p, const std::vector<uint32_t>& src, std::vector<uint32_t>& dst,
                int filter, int threads = 1) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.threads = threads;
  options.pictureWidth = p.dst.w;
  ZelmarScaler* scaler = nullptr;
  if (zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler) != ZELMAR_OK) return -1;
  const double ms = medianMs([&] {
    return zelmarScale(scaler, src.data(), p.src.w * 4, dst.data(), p.dst.w * 4) == ZELMAR_OK;
  });
  zelmarDestroy(scaler);
  return ms;
}

double opencvMs(const Pair& p, std::vector<uint32_t>& src, std::vector<uint32_t>& dst,
                int interpolation) {
  const cv::Mat in(p.src.h, p.src.w, CV_8UC4, src.data());
  cv::Mat out(p.dst.h, p.dst.w, CV_8UC4, dst.data());
  return medianMs([&] {
    cv::resize(in, out, out.size(), 0, 0, interpolation);
    return out.data == reinterpret_cast<uint8_t*>(dst.data());  // resized in place, no realloc
  });
}

// libswscale's bicubic is the B, C family of cubics: param[0] is B (it sets
// f(1)) and param[1] is C (f'(1) = -C). B = 0, C = 0.75 is the interpolating
// cubic with a = -0.75.
double swscaleMs(const Pair& p, std::vector<uint32_t>& src, std::vector<uint32_t>& dst) {
  SwsContext* ctx = sws_alloc_context();
  if (!ctx) return -1;
  av_opt_set_int(ctx, "srcw", p.src.w, 0);
  av_opt_set_int(ctx, "srch", p.src.h, 0);
  av_opt_set_int(ctx, "src_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(ctx, "dstw", p.dst.w, 0);
  av_opt_set_int(ctx, "dsth", p.dst.h, 0);
  av_opt_set_int(ctx, "dst_format", AV_PIX_FMT_BGRA, 0);
  av_opt_set_int(ctx, "sws_flags", SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, 0);
  av_opt_set_double(ctx, "param0", 0.0, 0);
  av_opt_set_double(ctx, "param1", 0.75, 0);
  av_opt_set_int(ctx, "threads", 1, 0);  // absent from older versions, which are single-threaded
  if (sws_init_context(ctx, nullptr, nullptr) < 0) {
    sws_freeContext(ctx);
    return -1;
  }
  const uint8_t* const in[4] = {reinterpret_cast<const uint8_t*>(src.data()), nullptr, nullptr,
                                nullptr};
  const int inStride[4] = {p.src.w * 4, 0, 0, 0};
  uint8_t* const out[4] = {reinterpret_cast<uint8_t*>(dst.data()), nullptr, nullptr, nullptr};
  const int outStride[4] = {p.dst.w * 4, 0, 0, 0};
  const double ms = medianMs(
      [&] { return sws_scale(ctx, in, inStride, 0, p.src.h, out, outStride) == p.dst.h; });
  sws_freeContext(ctx);
  return ms;
}

double libyuvMs(const Pair& p, std::vector<uint32_t>& src, std::vector<uint32_t>& dst,
                libyuv::FilterMode filter) {
  return medianMs([&] {
    return libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(src.data()), p.src.w * 4, p.src.w,
                             p.src.h, reinterpret_cast<uint8_t*>(dst.data()), p.dst.w * 4,
                             p.dst.w, p.dst.h, filter) == 0;
  });
}

void printTime(double ms) {
  if (ms < 0)
    std::printf(" %9s", "failed");
  else
    std::printf(" %9.3f", ms);
}

void printRatio(double theirs, double ours) {
  if (theirs < 0 || ours <= 0)
    std::printf(" %6s", "-");
  else
    std::printf(" %6.2f", theirs / ours);
}

}  // namespace

// Keeps the single-threaded timings on the core the program starts on, so
// that no library's figure depends on where the system moves the thread;
// the threaded timings get every core back.
class OneCore {
 public:
  OneCore() {
    CPU_ZERO(&all_);
    pinned_ = sched_getaffinity(0, sizeof all_, &all_) == 0 && sched_getcpu() >= 0;
    if (!pinned_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  void release() {
    if (pinned_) sched_setaffinity(0, sizeof all_, &all_);
    pinned_ = false;
  }
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t all_;
  bool pinned_ = false;
};

int main() {
  // OpenCV's thread pool sizes itself from the cores it may use when it
  // first runs, so it starts before the program keeps to one core.
  {
    const cv::Mat in(512, 512, CV_8UC4, cv::Scalar::all(0));
    cv::Mat out;
    cv::resize(in, out, cv::Size(1024, 1024), 0, 0, cv::INTER_CUBIC);
  }
  OneCore oneCore;
  cv::setNumThreads(1);
  std::printf("zelmar kernels: %s; one thread everywhere%s; median ms per frame\n",
              zelmar::bestPackedKernels().name, oneCore.pinned() ? ", on one core" : "");
  std::printf("x: the peer's time over zelmar's cubic (above 1: zelmar is faster)\n\n");
  std::printf("%-24s %9s %9s | %9s %6s %9s %6s | %9s %6s | %9s %6s %9s %6s\n", "pair",
              "zel cubic", "zel lin", "cv cubic", "x", "cv area", "x", "sws bicub", "x",
              "yuv bilin", "x", "yuv box", "x");
  std::mt19937 rng(7);
  for (const Pair& p : kPairs) {
    std::vector<uint32_t> src(size_t(p.src.w) * p.src.h), dst(size_t(p.dst.w) * p.dst.h);
    for (uint32_t& v : src) v = uint32_t(rng());
    // Every library is timed once per round, in turn, and keeps the median
    // of its rounds: a burst of load on a shared machine then lands on one
    // round of everybody rather than on all of one library's figure.
    constexpr int kRounds = 3;
    std::vector<double> rounds[7];
    for (int r = 0; r < kRounds; ++r) {
      rounds[0].push_back(zelmarMs(p, src, dst, ZELMAR_FILTER_CUBIC));
      rounds[1].push_back(zelmarMs(p, src, dst, ZELMAR_FILTER_LINEAR));
      rounds[2].push_back(opencvMs(p, src, dst, cv::INTER_CUBIC));
      rounds[3].push_back(opencvMs(p, src, dst, cv::INTER_AREA));
      rounds[4].push_back(swscaleMs(p, src, dst));
      rounds[5].push_back(libyuvMs(p, src, dst, libyuv::kFilterBilinear));
      rounds[6].push_back(libyuvMs(p, src, dst, libyuv::kFilterBox));
    }
    const double cubic = median(rounds[0]), linear = median(rounds[1]);
    const double cvCubic = median(rounds[2]), cvArea = median(rounds[3]);
    const double sws = median(rounds[4]);
    const double yuvBilinear = median(rounds[5]), yuvBox = median(rounds[6]);
    std::printf("%-24s", pairName(p).c_str());
    printTime(cubic);
    printTime(linear);
    std::printf(" |");
    printTime(cvCubic);
    printRatio(cvCubic, cubic);
    printTime(cvArea);
    printRatio(cvArea, cubic);
    std::printf(" |");
    printTime(sws);
    printRatio(sws, cubic);
    std::printf(" |");
    printTime(yuvBilinear);
    printRatio(yuvBilinear, cubic);
    printTime(yuvBox);
    printRatio(yuvBox, cubic);
    std::printf("\n");
    std::fflush(stdout);
  }

  // With threads: zelmar on T = min(8, cores) workers against OpenCV's cubic
  // at its own default thread count, on the largest enlargement and the
  // 2:1 shrink.
  oneCore.release();
  const int cores = int(std::thread::hardware_concurrency());
  const int threads = std::min(8, std::max(1, cores));
  cv::setNumThreads(-1);  // OpenCV's default
  std::printf("\nthreads: zelmar %d, OpenCV its default (%d); %d cores\n", threads,
              cv::getNumThreads(), cores);
  std::printf("%-24s %9s %9s %6s\n", "pair", "zel cubic", "cv cubic", "x");
  for (const Pair& p : kPairs) {
    const bool threaded = (p.src.w == 1920 && p.dst.w == 3840) || (p.src.w == 3840 && p.dst.w == 1920);
    if (!threaded) continue;
    std::vector<uint32_t> src(size_t(p.src.w) * p.src.h), dst(size_t(p.dst.w) * p.dst.h);
    for (uint32_t& v : src) v = uint32_t(rng());
    std::vector<double> ourRounds, cvRounds;
    for (int r = 0; r < 3; ++r) {
      ourRounds.push_back(zelmarMs(p, src, dst, ZELMAR_FILTER_CUBIC, threads));
      cvRounds.push_back(opencvMs(p, src, dst, cv::INTER_CUBIC));
    }
    const double ours = median(ourRounds), cvCubic = median(cvRounds);
    std::printf("%-24s", pairName(p).c_str());
    printTime(ours);
    printTime(cvCubic);
    printRatio(cvCubic, ours);
    std::printf("\n");
  }
  return 0;
}
