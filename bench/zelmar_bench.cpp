// SPDX-License-Identifier: MIT
// Frame timings of the public API for the size pairs hosts use most, each
// beside a memory floor (the source read once and the destination written
// once) so that every figure can be read as a multiple of what the memory
// traffic alone costs. Every frame runs in both geometries: the engine
// geometry with the engine's fourth byte under the names earlier builds
// used ("scale/..."), and the centred geometry with the default fourth byte
// ("scale-centred/..."); a few pairs also with straight alpha
// ("scale-straight/..."). A few kernel timings per packed set follow, to
// show what each instruction set gains on its own.
//
// Run through `make bench`; a table of medians and ratios ends the output,
// then the centred geometry's time over the engine geometry's per pair and
// filter, straight alpha's over the channel rule's (on random bytes, the
// worst case, and on a picture with real alpha), and each pixel format's
// cubic over BGRX's (format_timings.cpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "alpha_picture.h"
#include "format_timings.h"
#include "kernels/kernels.h"
#include "size_pairs.h"
#include "zelmar/zelmar.h"

namespace {

using bench::Pair;
using bench::Size;
using bench::kPairs;
using bench::pairName;

// Pairs that run every filter, not only the cubic: an enlargement, a
// general shrink and the exact 2:1 shrink.
bool runsEveryFilter(const Pair& p) {
  return (p.src.w == 1280 && p.dst.w == 1920) || (p.src.w == 1920 && p.dst.w == 1280) ||
         (p.src.w == 3840 && p.dst.w == 1920);
}

const char* filterName(int32_t filter) {
  switch (filter) {
    case ZELMAR_FILTER_NEAREST: return "nearest";
    case ZELMAR_FILTER_BILINEAR: return "bilinear";
    case ZELMAR_FILTER_FIXED_CUBIC: return "fixed cubic";
    case ZELMAR_FILTER_LINEAR: return "linear";
    case ZELMAR_FILTER_CUBIC: return "cubic";
  }
  return "?";
}

// The filter's name as one word, for benchmark names.
std::string filterWord(int32_t filter) {
  std::string name = filterName(filter);
  std::replace(name.begin(), name.end(), ' ', '-');
  return name;
}

// What a frame benchmark runs besides its pair and filter.
struct Setting {
  int32_t geometry, fourthByte, alpha;
};
// The original engine's bytes: what the "scale/..." names have always timed.
constexpr Setting kEngine = {ZELMAR_GEOMETRY_ENGINE, ZELMAR_FOURTH_BYTE_ENGINE,
                             ZELMAR_ALPHA_CHANNEL};
// The defaults of zelmarInitOptions.
constexpr Setting kCentred = {ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL,
                              ZELMAR_ALPHA_CHANNEL};
// The defaults with straight alpha, as PNG-style RGBA frames take them.
constexpr Setting kStraight = {ZELMAR_GEOMETRY_CENTRED, ZELMAR_FOURTH_BYTE_CHANNEL,
                               ZELMAR_ALPHA_STRAIGHT};

std::vector<uint32_t> randomFrame(Size s, uint32_t seed) {
  std::vector<uint32_t> frame(size_t(s.w) * s.h);
  std::mt19937 rng(seed);
  for (uint32_t& v : frame) v = uint32_t(rng());
  return frame;
}

void addFrameCounters(benchmark::State& state, const Pair& p) {
  const double dstPixels = double(p.dst.w) * p.dst.h;
  // Shown with its unit prefix (e.g. 4.2ms); the closing table gives plain ms.
  state.counters["perFrame"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
  state.counters["dstMP/s"] =
      benchmark::Counter(dstPixels * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

ZelmarError createScaler(const Pair& p, int32_t filter, int32_t threads, Setting setting,
                         ZelmarScaler** scaler) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.pictureWidth = p.dst.w;  // the whole width, odd or even
  options.threads = threads;
  options.geometry = setting.geometry;
  options.fourthByte = setting.fourthByte;
  options.alpha = setting.alpha;
  return zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, scaler);
}

void scaleFrames(benchmark::State& state, Pair p, int32_t filter, int32_t threads,
                 Setting setting) {
  const std::vector<uint32_t> src = randomFrame(p.src, 1);
  std::vector<uint32_t> dst(size_t(p.dst.w) * p.dst.h);
  ZelmarScaler* scaler = nullptr;
  ZelmarError e = createScaler(p, filter, threads, setting, &scaler);
  if (e != ZELMAR_OK) {
    state.SkipWithError(zelmarDescribeError(e));
    return;
  }
  for (auto _ : state) {
    e = zelmarScale(scaler, src.data(), p.src.w * 4, dst.data(), p.dst.w * 4);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  zelmarDestroy(scaler);
  if (e != ZELMAR_OK) state.SkipWithError(zelmarDescribeError(e));
  addFrameCounters(state, p);
}

// The least any scaler of this pair must do: read every source word once and
// write every destination word once.
void memoryFloor(benchmark::State& state, Pair p) {
  const std::vector<uint32_t> src = randomFrame(p.src, 2);
  std::vector<uint32_t> dst(size_t(p.dst.w) * p.dst.h);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t v : src) sum += v;
    benchmark::DoNotOptimize(sum);
    std::fill(dst.begin(), dst.end(), sum);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  addFrameCounters(state, p);
}

// Kernel timings, one row of a 1920-pixel destination per iteration.
enum class Kernel {
  CubicRowUp,
  CubicRowUp6,
  TapRowShrink,
  CubicColumn,
  CubicColumns5,
  TapColumn8,
  HalfRow5,
  HalfColumn5,
  ChannelRow1Up2,
  ChannelRow1Up4,
  ChannelRow2Up4,
  ChannelRow3Up4,
  ChannelRow1Down6,
  ChannelRow1Down8,
  ChannelRow2Down8,
  BilinearCentred,
  ChannelBilinear1,
  ChannelBilinear2,
  PremultiplyRow,
  UnpremultiplyRow
};

void kernelRow(benchmark::State& state, const zelmar::PackedKernels* set, Kernel kernel) {
  constexpr int32_t kWidth = 1920, kTaps = 8;
  const std::vector<uint32_t> src = randomFrame({4 * kWidth + 64, 1}, 3);
  std::vector<std::vector<uint32_t>> rows(kTaps, std::vector<uint32_t>(kWidth));
  for (int32_t r = 0; r < kTaps; ++r) rows[r] = randomFrame({kWidth, 1}, 10 + r);
  std::vector<const uint32_t*> window;
  for (const auto& r : rows) window.push_back(r.data());
  std::vector<uint32_t> dst(kWidth);
  // Mild weights: the figures do not depend on their values.
  std::vector<int32_t> table(size_t(256) * kTaps, int32_t(0x08000800));
  // The row weights laid out for the set and where each destination pixel
  // reads, as the engine makes them at setup.
  const auto laidOut = [&](int32_t taps) {
    std::vector<int32_t> words(std::size_t(zelmar::rowWeightTableWords(*set, taps)));
    zelmar::layoutRowWeights(words.data(), table.data(), taps, *set);
    return words;
  };
  const std::vector<int32_t> upWeights = laidOut(4), downWeights = laidOut(kTaps);
  std::vector<zelmar::RowSample> upSamples(kWidth), downSamples(kWidth);
  zelmar::planRowSamples(upSamples.data(), kWidth, 1 << 16, 0x8000, -1, set->rowWeightWords(4));
  zelmar::planRowSamples(downSamples.data(), kWidth, 4 << 16, 0x30000 / 2, 1 - kTaps / 2,
                         set->rowWeightWords(kTaps));
  // 320 -> 1920 row positions, in groups of eight where the set has them.
  std::vector<zelmar::RowSample> up6Samples(kWidth);
  zelmar::planRowSamples(up6Samples.data(), kWidth, 1 << 16, 0x10000 / 6, -1,
                         set->rowWeightWords(4));
  std::vector<int32_t> groupWeights(std::size_t(kWidth / 8) * zelmar::kRowGroupWords);
  if (set->cubicRowGroups)
    set->layoutRowGroups(groupWeights.data(), up6Samples.data(), kWidth / 8, upWeights.data());
  // Five destination rows from one window, as a 4.5x enlargement makes them.
  std::vector<std::vector<uint32_t>> outRows(5, std::vector<uint32_t>(kWidth));
  uint32_t* outs[5];
  const int32_t* phases[5];
  for (int32_t i = 0; i < 5; ++i) outs[i] = outRows[i].data(), phases[i] = table.data();
  // Rows of 1, 2 or 3 bytes a pixel (planes, two-byte chroma, RGB) at the
  // same positions: 2 and 4 taps enlarging 2x, 8 taps shrinking 3:2.
  const auto* bytes = reinterpret_cast<const uint8_t*>(src.data());
  std::vector<uint8_t> channelDst(size_t(kWidth) * 3);
  const std::vector<int16_t> channelWeights(size_t(256) * kTaps, int16_t(2048));
  std::vector<zelmar::RowSample> linearSamples(kWidth), channelUpSamples(kWidth),
      channelDownSamples(kWidth);
  zelmar::planRowSamples(linearSamples.data(), kWidth, 1 << 16, 0x8000, 0, 2);
  zelmar::planRowSamples(channelUpSamples.data(), kWidth, 1 << 16, 0x8000, -1, 4);
  zelmar::planRowSamples(channelDownSamples.data(), kWidth, 4 << 16, 0x30000 / 2, 1 - kTaps / 2,
                         kTaps);
  constexpr int64_t kCentredStart = int64_t(1) << 31, kCentredStep = int64_t(1) << 31;
  // Straight alpha's row steps on pixels of every alpha, hardly any group of
  // eight opaque: the division back keeps each pixel's alpha, so every
  // iteration does the same work on its row.
  std::vector<uint32_t> alphaRow = randomFrame({kWidth, 1}, 20);
  const auto channelRow = [&](int32_t channels, const std::vector<zelmar::RowSample>& samples,
                              int32_t taps) {
    set->channelRow[channels - 1](channelDst.data(), bytes, kWidth, samples.data(),
                                  channelWeights.data(), taps, 8192);
  };
  for (auto _ : state) {
    switch (kernel) {
      case Kernel::CubicRowUp:  // 1920 -> 3840 row positions
        set->cubicRow(dst.data(), src.data(), kWidth, upSamples.data(), upWeights.data(), 8192);
        break;
      case Kernel::CubicRowUp6:
        if (set->cubicRowGroups)
          set->cubicRowGroups(dst.data(), src.data(), kWidth / 8, up6Samples.data(),
                              groupWeights.data());
        else
          set->cubicRow(dst.data(), src.data(), kWidth, up6Samples.data(), upWeights.data(),
                        8192);
        break;
      case Kernel::TapRowShrink:
        // 3:2 positions, eight taps. The phases alternate, so a set with a
        // periodic form takes it, as frames do.
        if (!set->tapRowPeriodic ||
            !set->tapRowPeriodic(dst.data(), src.data(), kWidth, downSamples.data(),
                                 downWeights.data(), kTaps, 2))
          set->tapRow(dst.data(), src.data(), kWidth, downSamples.data(), downWeights.data(),
                      kTaps);
        break;
      case Kernel::CubicColumn:
        set->cubicColumn(dst.data(), window[0], window[1], window[2], window[3], kWidth,
                         table.data());
        break;
      case Kernel::CubicColumns5:  // per destination row: the figure over 5
        set->cubicColumns(outs, phases, 5, window[0], window[1], window[2], window[3], kWidth);
        break;
      case Kernel::TapColumn8:
        set->tapColumn(dst.data(), window.data(), kTaps, kWidth, table.data());
        break;
      case Kernel::HalfRow5:
        set->halfRow5(dst.data(), src.data(), kWidth);
        break;
      case Kernel::HalfColumn5:
        set->halfColumn5(dst.data(), window.data(), kWidth);
        break;
      case Kernel::ChannelRow1Up2: channelRow(1, linearSamples, 2); break;
      case Kernel::ChannelRow1Up4: channelRow(1, channelUpSamples, 4); break;
      case Kernel::ChannelRow2Up4: channelRow(2, channelUpSamples, 4); break;
      case Kernel::ChannelRow3Up4: channelRow(3, channelUpSamples, 4); break;
      case Kernel::ChannelRow1Down6: channelRow(1, channelDownSamples, 6); break;
      case Kernel::ChannelRow1Down8: channelRow(1, channelDownSamples, kTaps); break;
      case Kernel::ChannelRow2Down8: channelRow(2, channelDownSamples, kTaps); break;
      // The centred bilinear copy's middle range, 1920 -> 3840 row positions.
      case Kernel::BilinearCentred:
        set->bilinearRowCentred(dst.data(), src.data(), window[0], kWidth, kCentredStart,
                                kCentredStep, 5000);
        break;
      case Kernel::ChannelBilinear1:
      case Kernel::ChannelBilinear2:
        set->channelBilinearCentred[kernel == Kernel::ChannelBilinear1 ? 0 : 1](
            channelDst.data(), bytes, bytes + 4 * kWidth, kWidth, kCentredStart, kCentredStep,
            5000);
        break;
      case Kernel::PremultiplyRow:
        set->premultiplyRow(dst.data(), src.data(), kWidth);
        break;
      case Kernel::UnpremultiplyRow:
        set->unpremultiplyRow(alphaRow.data(), kWidth);
        break;
    }
    benchmark::DoNotOptimize(alphaRow.data());
    benchmark::DoNotOptimize(channelDst.data());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * (kernel == Kernel::CubicColumns5 ? 5 : 1));
}

std::string cpuFeatures() {
  std::string seen;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  const std::pair<const char*, bool> features[] = {
      {"sse2", __builtin_cpu_supports("sse2")},     {"ssse3", __builtin_cpu_supports("ssse3")},
      {"sse4.1", __builtin_cpu_supports("sse4.1")}, {"avx", __builtin_cpu_supports("avx")},
      {"avx2", __builtin_cpu_supports("avx2")},     {"fma", __builtin_cpu_supports("fma")},
      {"avx512f", __builtin_cpu_supports("avx512f")}};
  for (const auto& f : features)
    if (f.second) seen += std::string(seen.empty() ? "" : " ") + f.first;
#endif
  return seen.empty() ? "none detected" : seen;
}

// Benchmark names to what the closing table needs.
struct Entry {
  std::string pair;
  int32_t filter;  // a ZELMAR_FILTER_ value; -1 for the floor
  int32_t threads;
  int32_t geometry;  // a ZELMAR_GEOMETRY_ value
  int32_t alpha = ZELMAR_ALPHA_CHANNEL;
};
std::map<std::string, Entry>& entries() {
  static std::map<std::string, Entry> e;
  return e;
}

// The console report, plus a table of the medians (or the single runs when
// there are no repetitions) with each scale figure over its pair's floor.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      const auto it = entries().find(run.run_name.function_name);
      if (it == entries().end()) continue;
      const double ms = run.GetAdjustedRealTime() *
                        (run.time_unit == benchmark::kMillisecond ? 1.0
                         : run.time_unit == benchmark::kMicrosecond ? 1e-3
                         : run.time_unit == benchmark::kSecond ? 1e3
                                                                : 1e-6);
      if (it->second.filter < 0)
        floors_[it->second.pair] = ms;
      else
        scales_.push_back({it->second.pair, it->second.filter, it->second.threads,
                           it->second.geometry, it->second.alpha, ms});
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (scales_.empty()) return;
    std::printf("\nzelmar kernels: %s\n", zelmar::bestPackedKernels().name);
    std::printf("%-24s %-11s %-8s %7s %10s %10s %10s %8s %9s\n", "pair", "filter", "geometry",
                "threads", "ms/frame", "dstMP/s", "floor ms", "x floor", "speed-up");
    for (const Scale& s : scales_) {
      const auto f = floors_.find(s.pair);
      const double dstMp = dstMegapixels(s.pair);
      char floorMs[16] = "-", overFloor[16] = "-", speedUp[16] = "-";
      if (f != floors_.end()) {
        std::snprintf(floorMs, sizeof floorMs, "%.3f", f->second);
        std::snprintf(overFloor, sizeof overFloor, "%.1f", s.ms / f->second);
      }
      // A threaded figure beside the single-threaded one of the same pair,
      // filter and geometry.
      if (s.threads > 1)
        if (const Scale* one = find(s.pair, s.filter, 1, s.geometry, s.alpha))
          std::snprintf(speedUp, sizeof speedUp, "%.2f", one->ms / s.ms);
      std::printf("%-24s %-11s %-8s %7d %10.3f %10.1f %10s %8s %9s\n", s.pair.c_str(),
                  filterName(s.filter), geometryName(s.geometry, s.alpha), s.threads, s.ms,
                  dstMp / (s.ms * 1e-3), floorMs, overFloor, speedUp);
    }
  }

  // The pairs, filters and thread counts that ran in both geometries.
  std::vector<Entry> bothGeometries() const {
    std::vector<Entry> both;
    for (const Scale& c : scales_)
      if (c.geometry == ZELMAR_GEOMETRY_CENTRED && c.alpha == ZELMAR_ALPHA_CHANNEL &&
          find(c.pair, c.filter, c.threads, ZELMAR_GEOMETRY_ENGINE, ZELMAR_ALPHA_CHANNEL))
        both.push_back({c.pair, c.filter, c.threads, c.geometry});
    return both;
  }

  // The pairs, filters and thread counts that ran with straight alpha and
  // with the channel rule.
  std::vector<Entry> bothAlphas() const {
    std::vector<Entry> both;
    for (const Scale& c : scales_)
      if (c.alpha == ZELMAR_ALPHA_STRAIGHT &&
          find(c.pair, c.filter, c.threads, c.geometry, ZELMAR_ALPHA_CHANNEL))
        both.push_back({c.pair, c.filter, c.threads, c.geometry, c.alpha});
    return both;
  }

 private:
  struct Scale {
    std::string pair;
    int32_t filter, threads, geometry, alpha;
    double ms;
  };

  static const char* geometryName(int32_t geometry, int32_t alpha) {
    if (alpha == ZELMAR_ALPHA_STRAIGHT) return "straight";
    return geometry == ZELMAR_GEOMETRY_CENTRED ? "centred" : "engine";
  }

  const Scale* find(const std::string& pair, int32_t filter, int32_t threads, int32_t geometry,
                    int32_t alpha) const {
    for (const Scale& s : scales_)
      if (s.pair == pair && s.filter == filter && s.threads == threads &&
          s.geometry == geometry && s.alpha == alpha)
        return &s;
    return nullptr;
  }

  static double dstMegapixels(const std::string& pair) {
    for (const Pair& p : kPairs)
      if (pairName(p) == pair) return double(p.dst.w) * p.dst.h * 1e-6;
    return 0;
  }
  std::vector<Scale> scales_;
  std::map<std::string, double> floors_;
};

// The frames of two settings (the two geometries, or the two alpha rules)
// of one pair, filter and thread count, timed in alternation on the same
// buffers: rounds of about 4 ms of frames of each, the settings taking
// turns to go first, for about half a second of each. A burst of load on a
// shared machine then falls on both figures of a round, and the median of
// the rounds' ratios is what it moves least.
struct PairedTiming {
  double firstMs = -1, secondMs = -1, ratio = -1;  // ratio: first over second
  int32_t rounds = 0;
};

PairedTiming pairedTiming(const Pair& p, int32_t filter, int32_t threads, Setting first,
                          Setting second, const std::vector<uint32_t>& src) {
  using Clock = std::chrono::steady_clock;
  PairedTiming timing;
  std::vector<uint32_t> dst(size_t(p.dst.w) * p.dst.h);
  ZelmarScaler* scalers[2] = {nullptr, nullptr};
  const bool made = createScaler(p, filter, threads, first, &scalers[0]) == ZELMAR_OK &&
                    createScaler(p, filter, threads, second, &scalers[1]) == ZELMAR_OK;
  // Seconds for n frames of one scaler; negative when a frame fails.
  const auto frames = [&](ZelmarScaler* scaler, int32_t n) {
    const auto t0 = Clock::now();
    for (int32_t i = 0; i < n; ++i)
      if (zelmarScale(scaler, src.data(), p.src.w * 4, dst.data(), p.dst.w * 4) != ZELMAR_OK)
        return -1.0;
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  if (made && frames(scalers[0], 2) >= 0 && frames(scalers[1], 2) >= 0) {
    const double once = std::max(frames(scalers[0], 1), frames(scalers[1], 1));
    const int32_t perRound = std::max(1, int32_t(0.004 / std::max(once, 1e-6)));
    const int32_t rounds = std::max(15, int32_t(0.5 / (perRound * once)));
    std::vector<double> seconds[2], ratios;
    bool failed = false;
    for (int32_t r = 0; r < rounds && !failed; ++r) {
      double t[2];
      const int first = r & 1;
      t[first] = frames(scalers[first], perRound);
      t[1 - first] = frames(scalers[1 - first], perRound);
      failed = t[0] < 0 || t[1] < 0;
      for (int g = 0; g < 2; ++g) seconds[g].push_back(t[g] * 1e3 / perRound);
      ratios.push_back(t[0] / t[1]);
    }
    const auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    if (!failed) timing = {median(seconds[0]), median(seconds[1]), median(ratios), rounds};
  }
  zelmarDestroy(scalers[0]);
  zelmarDestroy(scalers[1]);
  return timing;
}

// Centred time over engine time for every pair, filter and thread count
// that ran in both geometries. The centred geometry is to cost at most 5%
// more than the engine's: a ratio above that is marked and listed.
void printGeometryRatios(std::vector<Entry> both) {
  if (both.empty()) return;
  // In the order of the pairs' table, whatever order the benchmarks ran in.
  const auto order = [](const Entry& e) {
    int32_t i = 0;
    while (i < int32_t(std::size(kPairs)) && pairName(kPairs[i]) != e.pair) ++i;
    return std::make_tuple(i, e.threads, e.filter);
  };
  std::stable_sort(both.begin(), both.end(),
                   [&](const Entry& a, const Entry& b) { return order(a) < order(b); });
  constexpr double kAllowed = 1.05;
  std::printf("\ncentred geometry (fourth byte filtered) over engine geometry (engine fourth "
              "byte),\nframes of the two in alternation, medians of the rounds; * above %.2f\n",
              kAllowed);
  std::printf("%-24s %-11s %7s %10s %10s %7s %8s\n", "pair", "filter", "threads", "centred ms",
              "engine ms", "rounds", "ratio");
  std::vector<std::string> slower;
  for (const Entry& e : both) {
    const auto p = std::find_if(std::begin(kPairs), std::end(kPairs),
                                [&](const Pair& q) { return pairName(q) == e.pair; });
    if (p == std::end(kPairs)) continue;
    const PairedTiming t =
        pairedTiming(*p, e.filter, e.threads, kCentred, kEngine, randomFrame(p->src, 1));
    std::string what = e.pair + " " + filterName(e.filter);
    if (e.threads > 1) what += " threads " + std::to_string(e.threads);
    if (t.ratio < 0) {
      std::printf("%-24s %-11s %7d %10s\n", e.pair.c_str(), filterName(e.filter), e.threads,
                  "failed");
      slower.push_back(what + " (failed)");
      continue;
    }
    const bool over = t.ratio > kAllowed;
    std::printf("%-24s %-11s %7d %10.3f %10.3f %7d %8.3f%s\n", e.pair.c_str(),
                filterName(e.filter), e.threads, t.firstMs, t.secondMs, t.rounds, t.ratio,
                over ? " *" : "");
    std::fflush(stdout);
    if (over) slower.push_back(what);
  }
  if (slower.empty()) {
    std::printf("every centred figure within %.0f%% of the engine's, or faster\n",
                (kAllowed - 1) * 100);
  } else {
    std::printf("more than %.0f%% slower in the centred geometry:\n", (kAllowed - 1) * 100);
    for (const std::string& s : slower) std::printf("  %s\n", s.c_str());
  }
}

// The source frames of the straight alpha tables.
enum class AlphaContent {
  // Random bytes: every pixel has its own alpha, hardly a step of pixels is
  // all opaque or all transparent, and every pixel is divided back. The
  // worst case.
  Random,
  // alphaPicture: a sheet of soft-edged shapes, mostly opaque or fully
  // transparent, as real RGBA pictures are.
  Real,
};

// Straight alpha's time over the channel rule's, both in the centred
// geometry, for every pair and filter that ran with both, on frames of the
// content given: the cost of premultiplying each source row a filter reads
// and dividing each picture row back. Straight alpha is to cost at most 1.3
// times the channel rule: a ratio above that is marked and listed.
void printAlphaRatios(const std::vector<Entry>& both, AlphaContent content) {
  if (both.empty()) return;
  constexpr double kAllowed = 1.3;
  const bool random = content == AlphaContent::Random;
  std::printf("\nstraight alpha over the channel rule (centred geometry), %s,\nframes of the two "
              "in alternation, medians of the rounds; * above %.2f\n",
              random ? "random bytes (every pixel its own alpha: the worst case)"
                     : "a picture with real alpha (soft-edged shapes)",
              kAllowed);
  // One source frame per size, made once.
  std::map<std::pair<int32_t, int32_t>, std::vector<uint32_t>> sources;
  const auto source = [&](Size s) -> const std::vector<uint32_t>& {
    std::vector<uint32_t>& frame = sources[{s.w, s.h}];
    if (frame.empty()) {
      frame = random ? randomFrame(s, 1) : bench::alphaPicture(s, 1);
      if (!random) {
        const bench::AlphaShares a = bench::alphaShares(frame);
        std::printf("%dx%d source: %.0f%% opaque, %.0f%% transparent, %.0f%% edges\n", s.w, s.h,
                    100 * a.opaque, 100 * a.transparent, 100 * a.edge);
      }
    }
    return frame;
  };
  if (!random)
    for (const Entry& e : both)
      for (const Pair& p : kPairs)
        if (pairName(p) == e.pair) source(p.src);
  std::printf("%-24s %-11s %7s %11s %10s %7s %8s\n", "pair", "filter", "threads", "straight ms",
              "channel ms", "rounds", "ratio");
  std::vector<std::string> slower;
  for (const Entry& e : both) {
    const auto p = std::find_if(std::begin(kPairs), std::end(kPairs),
                                [&](const Pair& q) { return pairName(q) == e.pair; });
    if (p == std::end(kPairs)) continue;
    const PairedTiming t =
        pairedTiming(*p, e.filter, e.threads, kStraight, kCentred, source(p->src));
    const std::string what = e.pair + " " + filterName(e.filter);
    if (t.ratio < 0) {
      std::printf("%-24s %-11s %7d %11s\n", e.pair.c_str(), filterName(e.filter), e.threads,
                  "failed");
      slower.push_back(what + " (failed)");
      continue;
    }
    const bool over = t.ratio > kAllowed;
    std::printf("%-24s %-11s %7d %11.3f %10.3f %7d %8.3f%s\n", e.pair.c_str(),
                filterName(e.filter), e.threads, t.firstMs, t.secondMs, t.rounds, t.ratio,
                over ? " *" : "");
    std::fflush(stdout);
    if (over) slower.push_back(what);
  }
  if (slower.empty()) {
    std::printf("every straight-alpha figure within %.2f times the channel rule's\n", kAllowed);
  } else {
    std::printf("more than %.2f times the channel rule's time with straight alpha:\n", kAllowed);
    for (const std::string& s : slower) std::printf("  %s\n", s.c_str());
  }
}

// Registers one frame benchmark and what the closing tables need of it.
void registerScale(const std::string& name, const Pair& p, int32_t filter, int32_t threads,
                   Setting setting) {
  entries()[name] = {pairName(p), filter, threads, setting.geometry, setting.alpha};
  benchmark::RegisterBenchmark(name.c_str(), scaleFrames, p, filter, threads, setting)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

void registerAll() {
  for (const Pair& p : kPairs) {
    const std::string name = pairName(p);
    const std::string floorName = "floor/" + name;
    entries()[floorName] = {name, -1, 1, ZELMAR_GEOMETRY_ENGINE};
    benchmark::RegisterBenchmark(floorName.c_str(), memoryFloor, p)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // A frame benchmark is named by its pair and filter ("scale/.../cubic"
    // in the engine geometry). Its centred counterpart runs right after it,
    // so that the two figures of a ratio are measured as close together as
    // they can be.
    for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter) {
      if (filter != ZELMAR_FILTER_CUBIC && !runsEveryFilter(p)) continue;
      registerScale("scale/" + name + "/" + filterWord(filter), p, filter, 1, kEngine);
      registerScale("scale-centred/" + name + "/" + filterWord(filter), p, filter, 1, kCentred);
      // Straight alpha on the pairs that run every filter: an enlargement,
      // a general shrink and the exact 2:1 shrink.
      if (runsEveryFilter(p))
        registerScale("scale-straight/" + name + "/" + filterWord(filter), p, filter, 1,
                      kStraight);
    }
    // Worker threads: the biggest enlargement and the exact 2:1 shrink with
    // T = the smaller of 8 and the machine's cores.
    const bool threaded = (p.src.w == 1920 && p.dst.w == 3840) || (p.src.w == 3840 && p.dst.w == 1920);
    const int32_t t = std::min<int32_t>(8, int32_t(std::thread::hardware_concurrency()));
    if (threaded && t > 1) {
      const std::string threads = "/threads" + std::to_string(t);
      registerScale("scale/" + name + "/cubic" + threads, p, ZELMAR_FILTER_CUBIC, t, kEngine);
      registerScale("scale-centred/" + name + "/cubic" + threads, p, ZELMAR_FILTER_CUBIC, t,
                    kCentred);
    }
  }
  const std::pair<const char*, Kernel> kernels[] = {
      {"cubicRow2x", Kernel::CubicRowUp},       {"cubicRow6x", Kernel::CubicRowUp6},
      {"tapRow8", Kernel::TapRowShrink},        {"cubicColumn", Kernel::CubicColumn},
      {"cubicColumns5", Kernel::CubicColumns5}, {"tapColumn8", Kernel::TapColumn8},
      {"halfRow5", Kernel::HalfRow5},       {"halfColumn5", Kernel::HalfColumn5},
      {"channelRow1ch2x2", Kernel::ChannelRow1Up2}, {"channelRow1ch4x2", Kernel::ChannelRow1Up4},
      {"channelRow2ch4x2", Kernel::ChannelRow2Up4}, {"channelRow3ch4x2", Kernel::ChannelRow3Up4},
      {"channelRow1ch6", Kernel::ChannelRow1Down6}, {"channelRow1ch8", Kernel::ChannelRow1Down8},
      {"channelRow2ch8", Kernel::ChannelRow2Down8}, {"bilinearCentred", Kernel::BilinearCentred},
      {"channelBilinear1ch", Kernel::ChannelBilinear1},
      {"channelBilinear2ch", Kernel::ChannelBilinear2},
      {"premultiplyRow", Kernel::PremultiplyRow},
      {"unpremultiplyRow", Kernel::UnpremultiplyRow}};
  for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels())
    for (const auto& k : kernels)
      benchmark::RegisterBenchmark(
          (std::string("kernel/") + k.first + "/" + set->name + "/1920px").c_str(), kernelRow,
          set, k.second)
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the flags it knows out of argv, so whether only the
  // names are asked for is read before it.
  const bool listOnly = std::any_of(argv + 1, argv + argc, [](const char* arg) {
    const std::string a = arg;
    return a == "--benchmark_list_tests" || a == "--benchmark_list_tests=true";
  });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("zelmar_kernels", zelmar::bestPackedKernels().name);
  benchmark::AddCustomContext("cpu_features", cpuFeatures());
  registerAll();
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printGeometryRatios(reporter.bothGeometries());
  printAlphaRatios(reporter.bothAlphas(), AlphaContent::Random);
  printAlphaRatios(reporter.bothAlphas(), AlphaContent::Real);
  if (!listOnly) bench::printFormatTimings(benchmark::GetBenchmarkFilter());
  benchmark::Shutdown();
  return 0;
}
