// SPDX-License-Identifier: MIT
// One frame of the cubic, one thread, in BGRX, RGB24, GRAY8, I420, NV12 and
// YUY2 at each size pair, the formats timed in alternation on buffers of
// random bytes: rounds of about 4 ms of frames of each, the format that goes
// first turning round by round. Prints each format's median ms per frame
// and the median of its rounds' ratios to BGRX, so that a burst of load on
// a shared machine falls on every format of a round and moves the ratios
// least.
#include "format_timings.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "size_pairs.h"
#include "zelmar/zelmar.h"

namespace bench {

namespace {

struct Format {
  const char* name;
  int32_t format;
  double target;  // the most its time over BGRX's may be; 0: none set
};
const Format kFormats[] = {
    {"BGRX", ZELMAR_FORMAT_BGRX, 0},  {"RGB24", ZELMAR_FORMAT_RGB24, 0.85},
    {"GRAY8", ZELMAR_FORMAT_GRAY8, 0.3}, {"I420", ZELMAR_FORMAT_I420, 0.5},
    {"NV12", ZELMAR_FORMAT_NV12, 0.5},  {"YUY2", ZELMAR_FORMAT_YUY2, 0},
};
constexpr int kCount = int(sizeof kFormats / sizeof kFormats[0]);

// The planes of a frame of the format, each as rows of bytes packed.
struct Planes {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<ptrdiff_t> strides;
};

Planes framePlanes(int32_t format, Size s, std::mt19937& rng) {
  const int32_t cw = (s.w + 1) / 2, ch = (s.h + 1) / 2;
  std::vector<std::pair<int32_t, int32_t>> shapes;  // bytes a row, rows
  switch (format) {
    case ZELMAR_FORMAT_BGRX: shapes = {{4 * s.w, s.h}}; break;
    case ZELMAR_FORMAT_RGB24: shapes = {{3 * s.w, s.h}}; break;
    case ZELMAR_FORMAT_GRAY8: shapes = {{s.w, s.h}}; break;
    case ZELMAR_FORMAT_I420: shapes = {{s.w, s.h}, {cw, ch}, {cw, ch}}; break;
    case ZELMAR_FORMAT_NV12: shapes = {{s.w, s.h}, {2 * cw, ch}}; break;
    case ZELMAR_FORMAT_YUY2: shapes = {{4 * cw, s.h}}; break;
  }
  Planes planes;
  for (const auto& shape : shapes) {
    std::vector<uint8_t> plane(size_t(shape.first) * shape.second);
    for (uint8_t& b : plane) b = uint8_t(rng());
    planes.bytes.push_back(std::move(plane));
    planes.strides.push_back(shape.first);
  }
  return planes;
}

// One format set up for one pair: its scaler and both frames.
class FormatFrame {
 public:
  FormatFrame(const Pair& p, int32_t format) {
    std::mt19937 rng(uint32_t(format) + 1);
    src_ = framePlanes(format, p.src, rng);
    dst_ = framePlanes(format, p.dst, rng);
    for (size_t i = 0; i < src_.bytes.size(); ++i) {
      in_.push_back(src_.bytes[i].data());
      out_.push_back(dst_.bytes[i].data());
    }
    ZelmarOptions options;
    zelmarInitOptions(&options);
    options.filter = ZELMAR_FILTER_CUBIC;
    options.format = format;
    options.threads = 1;
    options.pictureWidth = p.dst.w;
    if (zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler_) != ZELMAR_OK)
      scaler_ = nullptr;
  }
  ~FormatFrame() { zelmarDestroy(scaler_); }
  FormatFrame(const FormatFrame&) = delete;
  FormatFrame& operator=(const FormatFrame&) = delete;

  // Seconds for n frames; negative when the scaler could not be made or a
  // frame fails. One plane goes through zelmarScale, as a caller of a
  // single-plane format would call it; several through zelmarScalePlanes.
  double frames(int32_t n) {
    using Clock = std::chrono::steady_clock;
    if (!scaler_) return -1;
    const auto t0 = Clock::now();
    for (int32_t i = 0; i < n; ++i) {
      const ZelmarError e =
          in_.size() == 1
              ? zelmarScale(scaler_, in_[0], src_.strides[0], out_[0], dst_.strides[0])
              : zelmarScalePlanes(scaler_, in_.data(), src_.strides.data(), out_.data(),
                                  dst_.strides.data());
      if (e != ZELMAR_OK) return -1;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

 private:
  Planes src_, dst_;
  std::vector<const uint8_t*> in_;
  std::vector<uint8_t*> out_;
  ZelmarScaler* scaler_ = nullptr;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Timing {
  double ms[kCount];     // per frame; negative when the format failed
  double ratio[kCount];  // over BGRX; negative when either failed
  int32_t rounds = 0;
};

Timing timeFormats(const Pair& p) {
  std::vector<std::unique_ptr<FormatFrame>> frames;
  for (const Format& f : kFormats) frames.push_back(std::make_unique<FormatFrame>(p, f.format));
  Timing timing;
  int32_t perRound[kCount];
  for (int f = 0; f < kCount; ++f) {
    timing.ms[f] = timing.ratio[f] = -1;
    // Warm up, then size the format's share of a round from one frame.
    const double once = frames[size_t(f)]->frames(2) < 0 ? -1 : frames[size_t(f)]->frames(1);
    perRound[f] = once < 0 ? 0 : std::max(1, int32_t(0.004 / std::max(once, 1e-6)));
  }
  // About 1.5 s of frames in all, at least 15 rounds.
  timing.rounds = std::max(15, int32_t(1.5 / (0.004 * kCount)));
  std::vector<double> ms[kCount], ratios[kCount];
  for (int32_t r = 0; r < timing.rounds; ++r) {
    double t[kCount];
    for (int i = 0; i < kCount; ++i) {
      const int f = (r + i) % kCount;
      t[f] = perRound[f] ? frames[size_t(f)]->frames(perRound[f]) * 1e3 / perRound[f] : -1;
    }
    for (int f = 0; f < kCount; ++f) {
      if (t[f] < 0) perRound[f] = 0;  // failed once: out of the table
      if (!perRound[f]) continue;
      ms[f].push_back(t[f]);
      if (perRound[0]) ratios[f].push_back(t[f] / t[0]);
    }
  }
  for (int f = 0; f < kCount; ++f) {
    if (!perRound[f]) continue;
    timing.ms[f] = median(ms[f]);
    if (perRound[0]) timing.ratio[f] = median(ratios[f]);
  }
  return timing;
}

bool selected(const std::string& filter, const std::string& name) {
  if (filter.empty() || filter == "." || filter == "all") return true;
  const bool negative = filter[0] == '-';
  const std::regex pattern(negative ? filter.substr(1) : filter, std::regex::extended);
  return std::regex_search(name, pattern) != negative;
}

}  // namespace

void printFormatTimings(const std::string& filter) {
  std::vector<const Pair*> pairs;
  for (const Pair& p : kPairs)
    if (selected(filter, "format/" + pairName(p))) pairs.push_back(&p);
  if (pairs.empty()) return;
  std::printf("\nformats: one frame of the cubic, one thread, centred geometry; each format's "
              "ms per frame and\nits time over BGRX's (x), medians of rounds in alternation;\n"
              "* above the format's target (");
  bool first = true;
  for (const Format& f : kFormats)
    if (f.target > 0) {
      std::printf("%s%s %.2f", first ? "" : ", ", f.name, f.target);
      first = false;
    }
  std::printf(")\n%-24s %9s |", "pair", "BGRX ms");
  for (int f = 1; f < kCount; ++f) std::printf(" %9s %6s |", kFormats[f].name, "x");
  std::printf(" %6s\n", "rounds");
  std::vector<std::string> over[kCount];  // per format, the pairs above its target or failed
  for (const Pair* p : pairs) {
    const Timing t = timeFormats(*p);
    std::printf("%-24s", pairName(*p).c_str());
    for (int f = 0; f < kCount; ++f) {
      if (t.ms[f] < 0)
        std::printf(" %9s", "failed");
      else
        std::printf(" %9.3f", t.ms[f]);
      if (f > 0) {
        const bool above = kFormats[f].target > 0 && t.ratio[f] > kFormats[f].target;
        if (t.ratio[f] < 0)
          std::printf(" %6s", "-");
        else
          std::printf(" %5.2f%s", t.ratio[f], above ? "*" : " ");
        if (above || t.ratio[f] < 0)
          over[f].push_back(pairName(*p));
      }
      std::printf(" |");
    }
    std::printf(" %6d\n", t.rounds);
    std::fflush(stdout);
  }
  bool within = true;
  for (int f = 1; f < kCount; ++f) {
    if (over[f].empty()) continue;
    within = false;
    std::printf("%s %s on %zu of %zu pairs:", kFormats[f].name,
                kFormats[f].target > 0 ? "above its target or failed" : "failed", over[f].size(),
                pairs.size());
    for (const std::string& name : over[f]) std::printf(" %s", name.c_str());
    std::printf("\n");
  }
  if (within) std::printf("every format within its target\n");
}

}  // namespace bench
