// Frame timings of the public API for the size pairs hosts use most, each
// beside a memory floor (the source read once and the destination written
// once) so that every figure can be read as a multiple of what the memory
// traffic alone costs. A few kernel timings per packed set follow, to show
// what each instruction set gains on its own.
//
// Run through `make bench`; a table of medians and ratios ends the output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

void scaleFrames(benchmark::State& state, Pair p, int32_t filter, int32_t threads) {
  const std::vector<uint32_t> src = randomFrame(p.src, 1);
  std::vector<uint32_t> dst(size_t(p.dst.w) * p.dst.h);
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.pictureWidth = p.dst.w;  // the whole width, odd or even
  options.threads = threads;
  ZelmarScaler* scaler = nullptr;
  ZelmarError e = zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler);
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
  HalfColumn5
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
    }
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
        scales_.push_back({it->second.pair, it->second.filter, it->second.threads, ms});
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (scales_.empty()) return;
    std::printf("\nzelmar kernels: %s\n", zelmar::bestPackedKernels().name);
    std::printf("%-24s %-11s %7s %10s %10s %10s %8s %9s\n", "pair", "filter", "threads",
                "ms/frame", "dstMP/s", "floor ms", "x floor", "speed-up");
    for (const Scale& s : scales_) {
      const auto f = floors_.find(s.pair);
      const double dstMp = dstMegapixels(s.pair);
      char floorMs[16] = "-", overFloor[16] = "-", speedUp[16] = "-";
      if (f != floors_.end()) {
        std::snprintf(floorMs, sizeof floorMs, "%.3f", f->second);
        std::snprintf(overFloor, sizeof overFloor, "%.1f", s.ms / f->second);
      }
      // A threaded figure beside the single-threaded one of the same pair and filter.
      for (const Scale& one : scales_)
        if (s.threads > 1 && one.threads == 1 && one.pair == s.pair && one.filter == s.filter)
          std::snprintf(speedUp, sizeof speedUp, "%.2f", one.ms / s.ms);
      std::printf("%-24s %-11s %7d %10.3f %10.1f %10s %8s %9s\n", s.pair.c_str(),
                  filterName(s.filter), s.threads, s.ms, dstMp / (s.ms * 1e-3), floorMs,
                  overFloor, speedUp);
    }
  }

 private:
  struct Scale {
    std::string pair;
    int32_t filter, threads;
    double ms;
  };
  static double dstMegapixels(const std::string& pair) {
    for (const Pair& p : kPairs)
      if (pairName(p) == pair) return double(p.dst.w) * p.dst.h * 1e-6;
    return 0;
  }
  std::vector<Scale> scales_;
  std::map<std::string, double> floors_;
};

void registerAll() {
  for (const Pair& p : kPairs) {
    const std::string name = pairName(p);
    const std::string floorName = "floor/" + name;
    entries()[floorName] = {name, -1, 1};
    benchmark::RegisterBenchmark(floorName.c_str(), memoryFloor, p)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // A frame benchmark is named by its filter's number ("mode4" is the
    // cubic): runs are compared with those of earlier builds by name.
    for (int32_t filter = ZELMAR_FILTER_NEAREST; filter <= ZELMAR_FILTER_CUBIC; ++filter) {
      if (filter != ZELMAR_FILTER_CUBIC && !runsEveryFilter(p)) continue;
      const std::string scaleName = "scale/" + name + "/mode" + std::to_string(filter);
      entries()[scaleName] = {name, filter, 1};
      benchmark::RegisterBenchmark(scaleName.c_str(), scaleFrames, p, filter, 1)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    // Worker threads: the biggest enlargement and the exact 2:1 shrink with
    // T = the smaller of 8 and the machine's cores.
    const bool threaded = (p.src.w == 1920 && p.dst.w == 3840) || (p.src.w == 3840 && p.dst.w == 1920);
    const int32_t t = std::min<int32_t>(8, int32_t(std::thread::hardware_concurrency()));
    if (threaded && t > 1) {
      const std::string scaleName = "scale/" + name + "/mode4/threads" + std::to_string(t);
      entries()[scaleName] = {name, ZELMAR_FILTER_CUBIC, t};
      benchmark::RegisterBenchmark(scaleName.c_str(), scaleFrames, p, ZELMAR_FILTER_CUBIC, t)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  const std::pair<const char*, Kernel> kernels[] = {
      {"cubicRow2x", Kernel::CubicRowUp},       {"cubicRow6x", Kernel::CubicRowUp6},
      {"tapRow8", Kernel::TapRowShrink},        {"cubicColumn", Kernel::CubicColumn},
      {"cubicColumns5", Kernel::CubicColumns5}, {"tapColumn8", Kernel::TapColumn8},
      {"halfRow5", Kernel::HalfRow5},       {"halfColumn5", Kernel::HalfColumn5}};
  for (const zelmar::PackedKernels* set : zelmar::availablePackedKernels())
    for (const auto& k : kernels)
      benchmark::RegisterBenchmark(
          (std::string("kernel/") + k.first + "/" + set->name + "/1920px").c_str(), kernelRow,
          set, k.second)
          ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("zelmar_kernels", zelmar::bestPackedKernels().name);
  benchmark::AddCustomContext("cpu_features", cpuFeatures());
  registerAll();
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
