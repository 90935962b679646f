// SPDX-License-Identifier: MIT
#include "api/formats.h"

#include <algorithm>
#include <cmath>

namespace zelmar {

namespace {

// Describes pixel formats as sets of planes and answers geometry and colour questions from that
// description. formatLayout comes first: it fills the FormatLayout that the other exported
// functions read to get row sizes, picture rectangles, chroma siting and fill values. Those
// functions take a plane index without checking it, so it must be below the layout's planes. The
// fill colour goes through matrixOf and yCbCr only for grey and YUV formats; the RGB ones just
// reorder bytes. Nothing here keeps state between calls.
PlaneLayout plane(int32_t channels, int32_t xShift = 0, int32_t yShift = 0) {
  return {channels, xShift, yShift};
}

// Luma weights of red and blue, and whether the range is full.
struct Matrix {
  // Green has the remaining weight, 1 - kr - kb, for example 0.7152 for BT.709.
  double kr, kb;
  bool full;
};

Matrix matrixOf(int32_t option) {
  switch (option) {
    case ZELMAR_MATRIX_BT601: return {0.299, 0.114, false};
    case ZELMAR_MATRIX_BT2020: return {0.2627, 0.0593, false};
    case ZELMAR_MATRIX_BT709_FULL: return {0.2126, 0.0722, true};
    case ZELMAR_MATRIX_BT601_FULL: return {0.299, 0.114, true};
    case ZELMAR_MATRIX_BT2020_FULL: return {0.2627, 0.0593, true};
    // Serves BT.709 in limited range and also any value not listed above.
    default: return {0.2126, 0.0722, false};
  }
}

// The clamp precedes the cast, since a negative double has no defined uint32_t value. It also
// matters at the top: full-range Cb of pure blue is 128 + 127.5, which rounds to 256 and is held
// at 255.
uint32_t toByte(double v) { return uint32_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

// Y', Cb and Cr of an RGB colour in bytes, each rounded to the nearest.
void yCbCr(uint32_t rgb, const Matrix& m, uint32_t out[3]) {
  const double r = (rgb >> 16 & 0xFF) / 255.0, g = (rgb >> 8 & 0xFF) / 255.0,
               b = (rgb & 0xFF) / 255.0;
  const double y = m.kr * r + (1 - m.kr - m.kb) * g + m.kb * b;
  // The divisors bring both differences into -0.5 to 0.5: for pure blue y equals kb, so cb is
  // exactly 0.5.
  const double cb = (b - y) / (2 * (1 - m.kb)), cr = (r - y) / (2 * (1 - m.kr));
  // Limited range puts black at 16 and white at 16 + 219 = 235. Pure red in limited BT.709 gives Y
  // 63, Cb 102 and Cr 240.
  out[0] = toByte(m.full ? 255 * y : 16 + 219 * y);
  out[1] = toByte(128 + (m.full ? 255 : 224) * cb);
  out[2] = toByte(128 + (m.full ? 255 : 224) * cr);
}

}  // namespace

bool formatLayout(int32_t format, FormatLayout& l) {
  // Clears what an earlier call left in the struct; the cases below set only what differs from the
  // defaults.
  l = FormatLayout{};
  l.format = format;
  switch (format) {
    case ZELMAR_FORMAT_BGRX:
    case ZELMAR_FORMAT_BGRA:
    case ZELMAR_FORMAT_RGBX:
    case ZELMAR_FORMAT_RGBA: l.plane[0] = plane(4); return true;
    case ZELMAR_FORMAT_RGB24:
    case ZELMAR_FORMAT_BGR24: l.plane[0] = plane(3); return true;
    case ZELMAR_FORMAT_GRAY8: l.plane[0] = plane(1); return true;
    case ZELMAR_FORMAT_I420:
    case ZELMAR_FORMAT_YV12:
    case ZELMAR_FORMAT_I422:
    case ZELMAR_FORMAT_I444: {
      const int32_t ys = format == ZELMAR_FORMAT_I420 || format == ZELMAR_FORMAT_YV12 ? 1 : 0;
      const int32_t xs = format == ZELMAR_FORMAT_I444 ? 0 : 1;
      l.callerPlanes = l.planes = 3;
      l.plane[0] = plane(1);
      // I420 and YV12 get the same layout; which of these planes is U matters only in planeFill.
      l.plane[1] = l.plane[2] = plane(1, xs, ys);
      l.yuv = true;
      return true;
    }
    case ZELMAR_FORMAT_NV12:
    case ZELMAR_FORMAT_NV21:
      l.callerPlanes = l.planes = 2;
      l.plane[0] = plane(1);
      l.plane[1] = plane(2, 1, 1);
      l.yuv = true;
      return true;
    case ZELMAR_FORMAT_YUY2:
    case ZELMAR_FORMAT_UYVY: {
      // callerPlanes stays 1 here: the caller passes one packed plane, but three are scaled.
      l.planes = 3;
      l.plane[0] = plane(1);
      l.plane[1] = l.plane[2] = plane(1, 1, 0);
      l.yuv = true;
      l.pairs = true;
      const bool yFirst = format == ZELMAR_FORMAT_YUY2;
      l.pairOffset[0] = yFirst ? 0 : 1;
      l.pairOffset[1] = yFirst ? 2 : 3;
      l.pairOffset[2] = yFirst ? 1 : 0;
      l.pairOffset[3] = yFirst ? 3 : 2;
      return true;
    }
    default: return false;
  }
}

std::size_t callerRowBytes(const FormatLayout& l, int32_t p, int32_t width) {
  // An odd width still needs a whole last pair: 5 pixels take 3 pairs, 12 bytes.
  if (l.pairs) return std::size_t(planeSize(width, 1)) * 4;
  const PlaneLayout& q = l.plane[p];
  return std::size_t(planeSize(width, q.xShift)) * std::size_t(q.channels);
}

PictureRect planePicture(const FormatLayout& l, int32_t p, const PictureRect& r) {
  const PlaneLayout& q = l.plane[p];
  // A halved plane's picture runs from the chroma sample of the first luma
  // column to that of the last, so an odd picture that fills the frame
  // keeps its last chroma sample.
  const int32_t left = r.left >> q.xShift, top = r.top >> q.yShift;
  // The ends are exclusive and round up while the starts round down: left 2 and width 5 with a
  // shift of 1 give samples 1 to 3, a width of 3.
  const int32_t right = planeSize(r.left + r.width, q.xShift);
  const int32_t bottom = planeSize(r.top + r.height, q.yShift);
  return {left, top, right - left, bottom - top};
}

PictureRect onChromaGrid(const FormatLayout& l, const PictureRect& r, int32_t dstWidth,
                         int32_t dstHeight) {
  int32_t xs = 0, ys = 0;
  for (int32_t p = 0; p < l.planes; ++p) {
    xs = std::max(xs, l.plane[p].xShift);
    ys = std::max(ys, l.plane[p].yShift);
  }
  PictureRect out = r;
  auto snap = [](int32_t& offset, int32_t& size, int32_t whole) {
    if (size >= whole) return;
    // A width of 101 becomes 100, and a width of 1 is raised to 2 so that one chroma sample
    // remains.
    size = std::max(2, size & ~1);
    offset &= ~1;
  };
  if (xs) snap(out.left, out.width, dstWidth);
  if (ys) snap(out.top, out.height, dstHeight);
  return out;
}

Siting horizontalSitingOf(const FormatLayout& l, int32_t p, int32_t chromaSiting) {
  // The left and top-left options are alike in this direction; they differ only vertically, where
  // top-left alone is co-sited.
  if (!l.plane[p].xShift || chromaSiting == ZELMAR_CHROMA_CENTRE) return Siting::Centre;
  return Siting::CoSited;
}

Siting verticalSitingOf(const FormatLayout& l, int32_t p, int32_t chromaSiting) {
  if (!l.plane[p].yShift || chromaSiting != ZELMAR_CHROMA_TOP_LEFT) return Siting::Centre;
  return Siting::CoSited;
}

uint32_t planeFill(const FormatLayout& l, int32_t p, uint32_t rgb, int32_t colourMatrix) {
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  switch (l.format) {
    case ZELMAR_FORMAT_BGRX:
    case ZELMAR_FORMAT_BGRA:
    case ZELMAR_FORMAT_BGR24: return rgb & 0xFFFFFFu;
    case ZELMAR_FORMAT_RGBX:
    case ZELMAR_FORMAT_RGBA:
    case ZELMAR_FORMAT_RGB24: return r | g << 8 | b << 16;
    case ZELMAR_FORMAT_GRAY8: {
      Matrix m = matrixOf(colourMatrix);
      // Grey is full range whichever matrix is given, so white becomes 255 and not 235.
      m.full = true;
      uint32_t ycc[3];
      yCbCr(rgb, m, ycc);
      return ycc[0];
    }
    default: break;
  }
  uint32_t ycc[3];
  yCbCr(rgb, matrixOf(colourMatrix), ycc);
  if (p == 0) return ycc[0];
  const bool vFirst = l.format == ZELMAR_FORMAT_YV12 || l.format == ZELMAR_FORMAT_NV21;
  // The low byte comes first in memory, so NV12 has U there and NV21 has V.
  if (l.plane[p].channels == 2) return vFirst ? ycc[2] | ycc[1] << 8 : ycc[1] | ycc[2] << 8;
  // Planes 1 and 2 are U and V, or V and U.
  const bool isU = (p == 1) != vFirst;
  return isU ? ycc[1] : ycc[2];
}

}  // namespace zelmar
