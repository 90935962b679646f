// SPDX-License-Identifier: MIT
// The size pairs of zelmar_bench through other scalers of 32-bit frames, in
// one process on the same buffers, one thread each: OpenCV's cv::resize
// (cubic, area and linear), libswscale's bicubic and libyuv's ARGBScale
// (bilinear and box). Prints a table of median milliseconds per frame (over
// three rounds that take every library in turn) and each peer's time over
// ours (above 1: ours is faster), then how close each library and each of
// our filters comes to a cubic computed in double precision, as PSNR. The
// planar tables (peers_planar.cpp) follow, then a few pairs with threads.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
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

#include "cubic_reference.h"
#include "kernels/kernels.h"
#include "peer_timing.h"
#include "peers_planar.h"
#include "size_pairs.h"
#include "test_picture.h"
#include "zelmar/zelmar.h"

namespace {

using bench::Frame;
using bench::Pair;
using bench::Size;
using bench::Tap;
using bench::failed;
using bench::kPairs;
using bench::median;
using bench::medianMs;
using bench::pairName;
using bench::printDb;
using bench::printRatio;
using bench::printTime;
using bench::referenceTaps;
using bench::testPicture;

// One of our filters in one geometry, with the fourth byte that geometry
// comes with (the original engine's beside the engine geometry).
struct Ours {
  const char* name;
  int32_t filter, geometry, fourthByte;
};

Frame zelmarFrame(const Pair& p, const uint32_t* src, uint32_t* dst, const Ours& ours,
                  int threads = 1) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = ours.filter;
  options.geometry = ours.geometry;
  options.fourthByte = ours.fourthByte;
  options.threads = threads;
  options.pictureWidth = p.dst.w;
  ZelmarScaler* scaler = nullptr;
  if (zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler) != ZELMAR_OK)
    return failed();
  const std::shared_ptr<ZelmarScaler> owner(scaler, zelmarDestroy);
  return [owner, p, src, dst] {
    return zelmarScale(owner.get(), src, p.src.w * 4, dst, p.dst.w * 4) == ZELMAR_OK;
  };
}

Frame opencvFrame(const Pair& p, const uint32_t* src, uint32_t* dst, int interpolation) {
  const cv::Mat in(p.src.h, p.src.w, CV_8UC4, const_cast<uint32_t*>(src));
  cv::Mat out(p.dst.h, p.dst.w, CV_8UC4, dst);
  return [in, out, dst, interpolation]() mutable {
    cv::resize(in, out, out.size(), 0, 0, interpolation);
    return out.data == reinterpret_cast<uint8_t*>(dst);  // resized in place, no realloc
  };
}

// libswscale's bicubic is the B, C family of cubics: param[0] is B (it sets
// f(1)) and param[1] is C (f'(1) = -C). B = 0, C = 0.75 is the interpolating
// cubic with a = -0.75.
Frame swscaleFrame(const Pair& p, const uint32_t* src, uint32_t* dst) {
  SwsContext* ctx = sws_alloc_context();
  if (!ctx) return failed();
  const std::shared_ptr<SwsContext> owner(ctx, sws_freeContext);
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
  if (sws_init_context(ctx, nullptr, nullptr) < 0) return failed();
  return [owner, p, src, dst] {
    const uint8_t* const in[4] = {reinterpret_cast<const uint8_t*>(src), nullptr, nullptr,
                                  nullptr};
    const int inStride[4] = {p.src.w * 4, 0, 0, 0};
    uint8_t* const out[4] = {reinterpret_cast<uint8_t*>(dst), nullptr, nullptr, nullptr};
    const int outStride[4] = {p.dst.w * 4, 0, 0, 0};
    return sws_scale(owner.get(), in, inStride, 0, p.src.h, out, outStride) == p.dst.h;
  };
}

Frame libyuvFrame(const Pair& p, const uint32_t* src, uint32_t* dst, libyuv::FilterMode filter) {
  return [p, src, dst, filter] {
    return libyuv::ARGBScale(reinterpret_cast<const uint8_t*>(src), p.src.w * 4, p.src.w,
                             p.src.h, reinterpret_cast<uint8_t*>(dst), p.dst.w * 4, p.dst.w,
                             p.dst.h, filter) == 0;
  };
}

// A scaler of the tables: its column heading and how to set it up for a pair.
struct Library {
  const char* name;
  std::function<Frame(const Pair&, const uint32_t*, uint32_t*)> make;
};

Library ourLibrary(const Ours& ours) {
  return {ours.name, [ours](const Pair& p, const uint32_t* src, uint32_t* dst) {
            return zelmarFrame(p, src, dst, ours);
          }};
}

const Ours kCentred[] = {
    {"cubic", ZELMAR_FILTER_CUBIC, ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL},
    {"linear", ZELMAR_FILTER_LINEAR, ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL},
    {"fixcub", ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL},
    {"bilin", ZELMAR_FILTER_BILINEAR, ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL},
    {"nearest", ZELMAR_FILTER_NEAREST, ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL},
};
const Ours kEngine[] = {
    {"cubic", ZELMAR_FILTER_CUBIC, ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE},
    {"linear", ZELMAR_FILTER_LINEAR, ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE},
    {"fixcub", ZELMAR_FILTER_FIXED_CUBIC, ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE},
    {"bilin", ZELMAR_FILTER_BILINEAR, ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE},
    {"nearest", ZELMAR_FILTER_NEAREST, ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE},
};
constexpr int kOurs = int(sizeof kCentred / sizeof kCentred[0]);

const std::vector<Library>& peers() {
  static const std::vector<Library> list = {
      {"cv cubic",
       [](const Pair& p, const uint32_t* s, uint32_t* d) {
         return opencvFrame(p, s, d, cv::INTER_CUBIC);
       }},
      {"cv area",
       [](const Pair& p, const uint32_t* s, uint32_t* d) {
         return opencvFrame(p, s, d, cv::INTER_AREA);
       }},
      {"cv linear",
       [](const Pair& p, const uint32_t* s, uint32_t* d) {
         return opencvFrame(p, s, d, cv::INTER_LINEAR);
       }},
      {"sws bicub", swscaleFrame},
      {"yuv bilin",
       [](const Pair& p, const uint32_t* s, uint32_t* d) {
         return libyuvFrame(p, s, d, libyuv::kFilterBilinear);
       }},
      {"yuv box",
       [](const Pair& p, const uint32_t* s, uint32_t* d) {
         return libyuvFrame(p, s, d, libyuv::kFilterBox);
       }},
  };
  return list;
}

// The frame the pair's cubic gives in double precision, rounded to 8 bits
// only at the end; the fourth byte is 0xFF.
std::vector<uint32_t> referenceFrame(const Pair& p, const std::vector<uint32_t>& src) {
  const auto across = referenceTaps(p.src.w, p.dst.w), down = referenceTaps(p.src.h, p.dst.h);
  std::vector<double> rows(size_t(p.src.h) * p.dst.w * 3);
  for (int32_t y = 0; y < p.src.h; ++y)
    for (int32_t x = 0; x < p.dst.w; ++x)
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (const Tap& t : across[size_t(x)])
          sum += t.weight * double((src[size_t(y) * p.src.w + t.index] >> (8 * k)) & 0xFF);
        rows[(size_t(y) * p.dst.w + x) * 3 + k] = sum;
      }
  std::vector<uint32_t> frame(size_t(p.dst.w) * p.dst.h);
  for (int32_t y = 0; y < p.dst.h; ++y)
    for (int32_t x = 0; x < p.dst.w; ++x) {
      uint32_t pixel = 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        double sum = 0;
        for (const Tap& t : down[size_t(y)])
          sum += t.weight * rows[(size_t(t.index) * p.dst.w + x) * 3 + k];
        const double value = std::min(255.0, std::max(0.0, std::floor(sum + 0.5)));
        pixel |= uint32_t(value) << (8 * k);
      }
      frame[size_t(y) * p.dst.w + x] = pixel;
    }
  return frame;
}

// PSNR in dB of a frame against the reference, over the blue, green and red
// bytes of every pixel; infinite when they are equal.
double psnr(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& reference) {
  double squares = 0;
  for (size_t i = 0; i < frame.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const double e = double((frame[i] >> (8 * k)) & 0xFF) - double((reference[i] >> (8 * k)) & 0xFF);
      squares += e * e;
    }
  if (squares == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * 3.0 * double(frame.size()) / squares);
}

// PSNR of one library's frame of the pair; NaN when it could not make it.
double psnrOf(const Library& library, const Pair& p, const std::vector<uint32_t>& src,
              const std::vector<uint32_t>& reference) {
  std::vector<uint32_t> dst(reference.size());
  if (!library.make(p, src.data(), dst.data())()) return NAN;
  return psnr(dst, reference);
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
  std::printf("zelmar in the centred geometry with the fourth byte filtered (the defaults)\n");
  std::printf("x: the peer's time over zelmar's cubic (above 1: zelmar is faster)\n\n");
  std::printf("%-24s %9s %9s |", "pair", "zel cubic", "zel lin");
  for (const Library& peer : peers()) std::printf(" %9s %6s", peer.name, "x");
  std::printf("\n");

  // Timed: our cubic and linear filters in the default geometry, then every
  // peer; the PSNR tables add the other filters and the engine geometry.
  std::vector<Library> timed = {ourLibrary(kCentred[0]), ourLibrary(kCentred[1])};
  timed.insert(timed.end(), peers().begin(), peers().end());

  struct Quality {
    std::string pair;
    double centred[kOurs], engine[kOurs];
    std::vector<double> peers;
  };
  std::vector<Quality> quality;
  for (const Pair& p : kPairs) {
    const std::vector<uint32_t> src = testPicture(p.src, 7);
    std::vector<uint32_t> dst(size_t(p.dst.w) * p.dst.h);
    // Every library is timed once per round, in turn, and keeps the median
    // of its rounds: a burst of load on a shared machine then lands on one
    // round of everybody rather than on all of one library's figure.
    constexpr int kRounds = 3;
    std::vector<std::vector<double>> rounds(timed.size());
    for (int r = 0; r < kRounds; ++r)
      for (size_t l = 0; l < timed.size(); ++l)
        rounds[l].push_back(medianMs(timed[l].make(p, src.data(), dst.data())));
    std::vector<double> ms;
    for (const auto& r : rounds) ms.push_back(median(r));
    std::printf("%-24s", pairName(p).c_str());
    printTime(ms[0]);
    printTime(ms[1]);
    std::printf(" |");
    for (size_t l = 2; l < timed.size(); ++l) {
      printTime(ms[l]);
      printRatio(ms[l], ms[0]);
    }
    std::printf("\n");
    std::fflush(stdout);

    const std::vector<uint32_t> reference = referenceFrame(p, src);
    Quality q{pairName(p), {}, {}, {}};
    for (int f = 0; f < kOurs; ++f) {
      q.centred[f] = psnrOf(ourLibrary(kCentred[f]), p, src, reference);
      q.engine[f] = psnrOf(ourLibrary(kEngine[f]), p, src, reference);
    }
    for (const Library& peer : peers()) q.peers.push_back(psnrOf(peer, p, src, reference));
    quality.push_back(q);
  }

  std::printf(
      "\nPSNR in dB (blue, green and red of the whole frame; \"exact\": no byte differs) "
      "against a cubic in double\nprecision: Keys a = -0.75, widened by source / destination "
      "when shrinking, pixel centres aligned,\nedges replicated, rounded to 8 bits at the end. "
      "The picture: shading, objects with soft edges,\nfine texture and noise of 2 levels.\n\n");
  std::printf("%-24s %-39s | %s\n", "", "zelmar, centred geometry", "zelmar, engine geometry");
  std::printf("%-24s", "pair");
  for (int g = 0; g < 2; ++g) {
    for (const Ours& o : kCentred) std::printf(" %7s", o.name);
    if (g == 0) std::printf(" |");
  }
  std::printf("\n");
  for (const Quality& q : quality) {
    std::printf("%-24s", q.pair.c_str());
    for (int f = 0; f < kOurs; ++f) printDb(q.centred[f], 7);
    std::printf(" |");
    for (int f = 0; f < kOurs; ++f) printDb(q.engine[f], 7);
    std::printf("\n");
  }
  std::printf("\n%-24s %9s |", "pair", "zel cubic");
  for (const Library& peer : peers()) std::printf(" %9s", peer.name);
  std::printf("\n");
  for (const Quality& q : quality) {
    std::printf("%-24s", q.pair.c_str());
    printDb(q.centred[0], 9);
    std::printf(" |");
    for (double db : q.peers) printDb(db, 9);
    std::printf("\n");
  }
  // The cubic in the centred geometry is the reference's filter, computed
  // through 8-bit intermediate rows, 14-bit weights and 256 phases; it is
  // held to 55 dB, and the pairs where those cost more are named.
  constexpr double kTarget = 55.0;
  std::string below;
  for (const Quality& q : quality)
    if (!(q.centred[0] >= kTarget)) {
      char line[96];
      std::snprintf(line, sizeof line, "\n  %s: %.2f dB, %.2f below", q.pair.c_str(),
                    q.centred[0], kTarget - q.centred[0]);
      below += line;
    }
  if (below.empty())
    std::printf("\ncentred cubic: at least %.0f dB on every pair\n", kTarget);
  else
    std::printf("\ncentred cubic below %.0f dB on:%s\n", kTarget, below.c_str());
  std::fflush(stdout);

  bench::printPlanarTables();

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
    const std::vector<uint32_t> src = testPicture(p.src, 7);
    std::vector<uint32_t> dst(size_t(p.dst.w) * p.dst.h);
    std::vector<double> ourRounds, cvRounds;
    for (int r = 0; r < 3; ++r) {
      ourRounds.push_back(medianMs(zelmarFrame(p, src.data(), dst.data(), kCentred[0], threads)));
      cvRounds.push_back(medianMs(opencvFrame(p, src.data(), dst.data(), cv::INTER_CUBIC)));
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
