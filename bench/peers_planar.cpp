// SPDX-License-Identifier: MIT
// I420 and NV12 frames of the size pairs through zelmar's cubic,
// libswscale's bicubic and libyuv's I420Scale and NV12Scale (bilinear and
// box), one thread each, on the same buffers: median milliseconds per frame
// and each peer's time over ours, then the PSNR of each of Y, U and V
// against the cubic in double precision, the chroma with zelmar's siting.
#include "peers_planar.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <libyuv/scale.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "cubic_reference.h"
#include "peer_timing.h"
#include "size_pairs.h"
#include "yuv_picture.h"
#include "zelmar/zelmar.h"

namespace bench {

namespace {

Frame zelmarFrame(const Pair& p, const Yuv420& src, Yuv420& dst) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = ZELMAR_FILTER_CUBIC;
  options.format = src.layout == Layout::I420 ? ZELMAR_FORMAT_I420 : ZELMAR_FORMAT_NV12;
  options.threads = 1;
  options.pictureWidth = p.dst.w;
  ZelmarScaler* scaler = nullptr;
  if (zelmarCreate(p.dst.w, p.dst.h, p.src.w, p.src.h, &options, &scaler) != ZELMAR_OK)
    return failed();
  const std::shared_ptr<ZelmarScaler> owner(scaler, zelmarDestroy);
  const uint8_t* in[3] = {};
  ptrdiff_t inStride[3] = {};
  uint8_t* out[3] = {};
  ptrdiff_t outStride[3] = {};
  for (int i = 0; i < src.planeCount(); ++i) {
    in[i] = src.planes[i].data();
    inStride[i] = src.stride(i);
    out[i] = dst.planes[i].data();
    outStride[i] = dst.stride(i);
  }
  return [=] { return zelmarScalePlanes(owner.get(), in, inStride, out, outStride) == ZELMAR_OK; };
}

// The flags and B, C = 0, 0.75 (the cubic with a = -0.75) of the 32-bit
// table's swscale row. Its chroma is told to sit where zelmar's does (left
// across, between the rows down, in 1/256 of a luma pixel); without that
// it takes the chroma centred both ways.
Frame swscaleFrame(const Pair& p, const Yuv420& src, Yuv420& dst) {
  SwsContext* ctx = sws_alloc_context();
  if (!ctx) return failed();
  const std::shared_ptr<SwsContext> owner(ctx, sws_freeContext);
  const AVPixelFormat format = src.layout == Layout::I420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_NV12;
  av_opt_set_int(ctx, "srcw", p.src.w, 0);
  av_opt_set_int(ctx, "srch", p.src.h, 0);
  av_opt_set_int(ctx, "src_format", format, 0);
  av_opt_set_int(ctx, "dstw", p.dst.w, 0);
  av_opt_set_int(ctx, "dsth", p.dst.h, 0);
  av_opt_set_int(ctx, "dst_format", format, 0);
  av_opt_set_int(ctx, "sws_flags", SWS_BICUBIC | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, 0);
  av_opt_set_double(ctx, "param0", 0.0, 0);
  av_opt_set_double(ctx, "param1", 0.75, 0);
  for (const char* name : {"src_h_chr_pos", "dst_h_chr_pos"}) av_opt_set_int(ctx, name, 0, 0);
  for (const char* name : {"src_v_chr_pos", "dst_v_chr_pos"}) av_opt_set_int(ctx, name, 128, 0);
  av_opt_set_int(ctx, "threads", 1, 0);  // absent from older versions, which are single-threaded
  if (sws_init_context(ctx, nullptr, nullptr) < 0) return failed();
  const uint8_t* in[4] = {};
  int inStride[4] = {};
  uint8_t* out[4] = {};
  int outStride[4] = {};
  for (int i = 0; i < src.planeCount(); ++i) {
    in[i] = src.planes[i].data();
    inStride[i] = src.stride(i);
    out[i] = dst.planes[i].data();
    outStride[i] = dst.stride(i);
  }
  return [=] {
    return sws_scale(owner.get(), in, inStride, 0, p.src.h, out, outStride) == p.dst.h;
  };
}

Frame libyuvFrame(const Pair& p, const Yuv420& src, Yuv420& dst, libyuv::FilterMode filter) {
  const Yuv420* s = &src;
  Yuv420* d = &dst;
  if (src.layout == Layout::I420)
    return [=] {
      return libyuv::I420Scale(s->planes[0].data(), s->stride(0), s->planes[1].data(),
                               s->stride(1), s->planes[2].data(), s->stride(2), p.src.w, p.src.h,
                               d->planes[0].data(), d->stride(0), d->planes[1].data(),
                               d->stride(1), d->planes[2].data(), d->stride(2), p.dst.w, p.dst.h,
                               filter) == 0;
    };
  return [=] {
    return libyuv::NV12Scale(s->planes[0].data(), s->stride(0), s->planes[1].data(),
                             s->stride(1), p.src.w, p.src.h, d->planes[0].data(), d->stride(0),
                             d->planes[1].data(), d->stride(1), p.dst.w, p.dst.h, filter) == 0;
  };
}

// Whether this libswscale takes the chroma positions swscaleFrame sets.
bool swscaleTakesChromaSiting() {
  SwsContext* ctx = sws_alloc_context();
  if (!ctx) return false;
  bool taken = true;
  for (const char* name : {"src_h_chr_pos", "dst_h_chr_pos", "src_v_chr_pos", "dst_v_chr_pos"})
    taken = taken && av_opt_set_int(ctx, name, 0, 0) >= 0;
  sws_freeContext(ctx);
  return taken;
}

// A column of the tables: its heading and how to set it up for a pair.
struct Library {
  const char* name;
  std::function<Frame(const Pair&, const Yuv420&, Yuv420&)> make;
};

const std::vector<Library>& libraries() {
  static const std::vector<Library> list = {
      {"zel cubic", zelmarFrame},
      {"sws bicub", swscaleFrame},
      {"yuv bilin",
       [](const Pair& p, const Yuv420& s, Yuv420& d) {
         return libyuvFrame(p, s, d, libyuv::kFilterBilinear);
       }},
      {"yuv box",
       [](const Pair& p, const Yuv420& s, Yuv420& d) {
         return libyuvFrame(p, s, d, libyuv::kFilterBox);
       }},
  };
  return list;
}

// PSNR in dB of one plane against its reference; infinite when equal.
double psnr(const std::vector<uint8_t>& plane, const std::vector<uint8_t>& reference) {
  double squares = 0;
  for (size_t i = 0; i < plane.size(); ++i) {
    const double e = double(plane[i]) - double(reference[i]);
    squares += e * e;
  }
  if (squares == 0) return INFINITY;
  return 10 * std::log10(255.0 * 255.0 * double(plane.size()) / squares);
}

struct Quality {
  std::string pair;
  std::vector<double> db;  // Y, U, V of each library in turn; NaN where it failed
};

const char* layoutName(Layout layout) { return layout == Layout::I420 ? "I420" : "NV12"; }

// Times every library on every pair of one layout and prints the row of
// each pair as it is measured; returns each plane's PSNR.
std::vector<Quality> timeLayout(Layout layout) {
  const std::vector<Library>& list = libraries();
  std::printf("\n%s, one thread; x: the peer's time over zelmar's cubic\n", layoutName(layout));
  std::printf("%-24s %9s |", "pair", list[0].name);
  for (size_t l = 1; l < list.size(); ++l) std::printf(" %9s %6s", list[l].name, "x");
  std::printf("\n");
  std::vector<Quality> quality;
  for (const Pair& p : kPairs) {
    const Yuv420 src = yuvPicture(p.src, 7, layout);
    Yuv420 dst = blankYuv420(layout, p.dst);
    // Every library once per round, in turn; the median of its rounds.
    constexpr int kRounds = 3;
    std::vector<std::vector<double>> rounds(list.size());
    for (int r = 0; r < kRounds; ++r)
      for (size_t l = 0; l < list.size(); ++l)
        rounds[l].push_back(medianMs(list[l].make(p, src, dst)));
    std::vector<double> ms;
    for (const auto& r : rounds) ms.push_back(median(r));
    std::printf("%-24s", pairName(p).c_str());
    printTime(ms[0]);
    std::printf(" |");
    for (size_t l = 1; l < list.size(); ++l) {
      printTime(ms[l]);
      printRatio(ms[l], ms[0]);
    }
    std::printf("\n");
    std::fflush(stdout);

    // Luma centred; chroma on the left luma sample of each pair across,
    // centred down, each in its plane's own sizes.
    const Size chroma = blankYuv420(layout, p.dst).chroma;
    const std::vector<uint8_t> reference[3] = {
        referencePlane(src.component(0), p.src, p.dst, 0.5, 0.5),
        referencePlane(src.component(1), src.chroma, chroma, 0.25, 0.5),
        referencePlane(src.component(2), src.chroma, chroma, 0.25, 0.5)};
    Quality q{pairName(p), {}};
    for (const Library& library : list) {
      Yuv420 out = blankYuv420(layout, p.dst);
      const bool made = library.make(p, src, out)();
      for (int c = 0; c < 3; ++c) q.db.push_back(made ? psnr(out.component(c), reference[c]) : NAN);
    }
    quality.push_back(q);
  }
  return quality;
}

void printQuality(Layout layout, const std::vector<Quality>& quality) {
  const std::vector<Library>& list = libraries();
  std::printf("\n%s PSNR in dB per plane%s\n", layoutName(layout),
              layout == Layout::NV12 ? " (U and V taken apart from the UV pairs)" : "");
  std::printf("%-24s", "");
  for (const Library& library : list) std::printf(" %-20s |", library.name);
  std::printf("\n%-24s", "pair");
  for (size_t l = 0; l < list.size(); ++l) std::printf(" %6s %6s %6s |", "Y", "U", "V");
  std::printf("\n");
  for (const Quality& q : quality) {
    std::printf("%-24s", q.pair.c_str());
    for (size_t i = 0; i < q.db.size(); ++i) {
      printDb(q.db[i], 6);
      if (i % 3 == 2) std::printf(" |");
    }
    std::printf("\n");
  }
}

}  // namespace

void printPlanarTables() {
  std::printf(
      "\nPlanar frames: the picture above in BT.709 limited range, chroma halved both ways and\n"
      "sited on the left luma sample of each pair across, between the rows down (as MPEG-2 and\n"
      "H.264 place it). zelmar: its cubic with the default chroma siting, which is that one.\n"
      "libswscale: the 32-bit table's flags and cubic, %s. libyuv has no\n"
      "siting option and scales each plane on its own in a geometry of its own: its chroma\n"
      "PSNR partly measures where it puts the chroma samples, not only how it filters them.\n",
      swscaleTakesChromaSiting()
          ? "told the same chroma siting"
          : "with its own chroma siting (this version does not take one), which its chroma\n"
            "PSNR partly measures");
  std::vector<Quality> quality[2];
  const Layout layouts[2] = {Layout::I420, Layout::NV12};
  for (int i = 0; i < 2; ++i) quality[i] = timeLayout(layouts[i]);
  std::printf(
      "\nPSNR of each plane against the cubic in double precision of the 32-bit table (Keys\n"
      "a = -0.75, widened when shrinking, edges replicated, rounded at the end): Y with pixel\n"
      "centres aligned; U and V in the chroma plane's own sizes, pixel k at (k + 1/4) x source /\n"
      "destination - 1/4 across (co-sited left) and centred down.\n");
  for (int i = 0; i < 2; ++i) printQuality(layouts[i], quality[i]);
  std::fflush(stdout);
}

}  // namespace bench
