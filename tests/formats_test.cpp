// SPDX-License-Identifier: MIT
// Every pixel format, whole frames against the per-pixel model: each plane
// of a format is scaled as its bytes would be as channels of a 32-bit frame
// of the plane's own size (the model's), its chroma sited as the option
// says, its bands the fill colour in the plane's terms. The formats' planes
// are described here again, from the header's table, rather than taken
// from the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/packed_kernels.h"
#include "model/reference_model.h"
#include "support/scaler_frames.h"
#include "zelmar/zelmar.h"

namespace {

using zelmar::test_support::filterOption;
using zelmar::test_support::makeScaler;
using zelmar::test_support::OwnedScaler;

struct PlaneShape {
  int channels;
  int xShift, yShift;
};

struct FormatCase {
  int32_t format;
  const char* name;
  std::vector<PlaneShape> planes;  // as scaled
  bool pairs;                      // YUY2, UYVY: one caller plane of pixel pairs
  int pairOffset[4];               // Y0, Y1, U, V within a pair
};

const std::vector<FormatCase>& formats() {
  static const std::vector<FormatCase> all = {
      {ZELMAR_FORMAT_BGRX, "BGRX", {{4, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_BGRA, "BGRA", {{4, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_RGBX, "RGBX", {{4, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_RGBA, "RGBA", {{4, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_RGB24, "RGB24", {{3, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_BGR24, "BGR24", {{3, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_GRAY8, "GRAY8", {{1, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_I420, "I420", {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}}, false, {}},
      {ZELMAR_FORMAT_YV12, "YV12", {{1, 0, 0}, {1, 1, 1}, {1, 1, 1}}, false, {}},
      {ZELMAR_FORMAT_I422, "I422", {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, false, {}},
      {ZELMAR_FORMAT_I444, "I444", {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, false, {}},
      {ZELMAR_FORMAT_NV12, "NV12", {{1, 0, 0}, {2, 1, 1}}, false, {}},
      {ZELMAR_FORMAT_NV21, "NV21", {{1, 0, 0}, {2, 1, 1}}, false, {}},
      {ZELMAR_FORMAT_YUY2, "YUY2", {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, true, {0, 2, 1, 3}},
      {ZELMAR_FORMAT_UYVY, "UYVY", {{1, 0, 0}, {1, 1, 0}, {1, 1, 0}}, true, {1, 3, 0, 2}},
  };
  return all;
}

int shrink(int size, int shift) { return (size + (1 << shift) - 1) >> shift; }

// A plane of pixels of n bytes, rows tight.
struct Plane {
  int width = 0, height = 0, channels = 1;
  std::vector<uint8_t> bytes;
  uint8_t* at(int x, int y) { return &bytes[(std::size_t(y) * width + x) * channels]; }
  const uint8_t* at(int x, int y) const {
    return &bytes[(std::size_t(y) * width + x) * channels];
  }
};

// Smooth gradients with noise over them, different in every byte.
Plane makePlane(int width, int height, int channels, uint32_t seed) {
  Plane p{width, height, channels, std::vector<uint8_t>(std::size_t(width) * height * channels)};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-40, 40);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        const int base = (x * (37 + 11 * c) + y * (23 + 7 * c) + 60 * c) % 256;
        p.at(x, y)[c] = uint8_t(std::clamp(base + noise(random), 0, 255));
      }
  return p;
}

// A caller's plane in memory: rows of rowBytes bytes stride apart, stride
// negative for rows upward, the gaps holding a canary.
constexpr uint8_t kCanary = 0xA5;
struct Buffer {
  std::vector<uint8_t> memory;
  std::ptrdiff_t stride = 0;
  std::size_t rowBytes = 0;
  int rows = 0;
  uint8_t* row0 = nullptr;

  Buffer(std::size_t bytesPerRow, int height, int padding, bool upward)
      : rowBytes(bytesPerRow), rows(height) {
    const std::size_t pitch = bytesPerRow + std::size_t(padding);
    memory.assign(pitch * std::size_t(height), kCanary);
    stride = upward ? -std::ptrdiff_t(pitch) : std::ptrdiff_t(pitch);
    row0 = upward ? memory.data() + pitch * std::size_t(height - 1) : memory.data();
  }
  uint8_t* row(int y) { return row0 + std::ptrdiff_t(y) * stride; }
};

// The plane's bytes as the channels of 32-bit pixels, scaled by the model.
Plane modelPlane(const Plane& source, int width, int height, reference::Filter filter,
                 reference::Siting across, reference::Siting down) {
  std::vector<uint32_t> pixels(std::size_t(source.width) * source.height, 0);
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x)
      for (int c = 0; c < source.channels; ++c)
        pixels[std::size_t(y) * source.width + x] |= uint32_t(source.at(x, y)[c]) << (8 * c);
  std::vector<uint32_t> out(std::size_t(width) * height, 0);
  reference::FrameSettings settings;
  settings.filter = filter;
  settings.activeWidth = width;
  settings.activeHeight = height;
  settings.geometry = reference::Geometry::Centred;
  settings.fourthByte = reference::FourthByte::Channel;
  settings.across = across;
  settings.down = down;
  reference::renderFrame(settings, {pixels.data(), source.width, source.height, source.width},
                         {out.data(), width, height, width});
  Plane result{width, height, source.channels,
               std::vector<uint8_t>(std::size_t(width) * height * source.channels)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < source.channels; ++c)
        result.at(x, y)[c] = uint8_t(out[std::size_t(y) * width + x] >> (8 * c));
  return result;
}

// Y', Cb and Cr of 0xRRGGBB, each rounded to the nearest byte.
void fillYCbCr(uint32_t rgb, int32_t matrix, int out[3]) {
  double kr = 0.2126, kb = 0.0722;
  if (matrix == ZELMAR_MATRIX_BT601 || matrix == ZELMAR_MATRIX_BT601_FULL) kr = 0.299, kb = 0.114;
  if (matrix == ZELMAR_MATRIX_BT2020 || matrix == ZELMAR_MATRIX_BT2020_FULL)
    kr = 0.2627, kb = 0.0593;
  const bool full = matrix >= ZELMAR_MATRIX_BT709_FULL;
  const double r = (rgb >> 16 & 255) / 255.0, g = (rgb >> 8 & 255) / 255.0, b = (rgb & 255) / 255.0;
  const double y = kr * r + (1 - kr - kb) * g + kb * b;
  auto byte = [](double v) { return std::clamp(int(std::floor(v + 0.5)), 0, 255); };
  out[0] = byte(full ? 255 * y : 16 + 219 * y);
  out[1] = byte(128 + (full ? 255 : 224) * (b - y) / (2 * (1 - kb)));
  out[2] = byte(128 + (full ? 255 : 224) * (r - y) / (2 * (1 - kr)));
}

// The fill of scaled plane p, byte c.
int fillByte(const FormatCase& f, int p, int c, uint32_t rgb, int32_t matrix) {
  const int red = rgb >> 16 & 255, green = rgb >> 8 & 255, blue = rgb & 255;
  switch (f.format) {
    case ZELMAR_FORMAT_BGRX:
    case ZELMAR_FORMAT_BGRA: {
      const int bytes[4] = {blue, green, red, 255};
      return bytes[c];
    }
    case ZELMAR_FORMAT_RGBX:
    case ZELMAR_FORMAT_RGBA: {
      const int bytes[4] = {red, green, blue, 255};
      return bytes[c];
    }
    case ZELMAR_FORMAT_RGB24: return c == 0 ? red : c == 1 ? green : blue;
    case ZELMAR_FORMAT_BGR24: return c == 0 ? blue : c == 1 ? green : red;
    default: break;
  }
  int ycc[3];
  const bool grey = f.format == ZELMAR_FORMAT_GRAY8;
  // Grey takes the matrix's luma in full range.
  fillYCbCr(rgb, grey && matrix < ZELMAR_MATRIX_BT709_FULL ? matrix + 3 : matrix, ycc);
  if (p == 0) return ycc[0];
  const bool vFirst = f.format == ZELMAR_FORMAT_YV12 || f.format == ZELMAR_FORMAT_NV21;
  if (f.planes[p].channels == 2) return vFirst ? ycc[2 - c] : ycc[1 + c];
  return ((p == 1) != vFirst) ? ycc[1] : ycc[2];
}

struct Case {
  int dstW, dstH, srcW, srcH;
  reference::Filter filter = reference::Filter::Cubic;
  int32_t siting = ZELMAR_CHROMA_LEFT;
  bool letterbox = false;
  double pictureAspect = 0;  // with the letterbox
  int32_t pictureWidth = 0;  // without it
  int32_t matrix = ZELMAR_MATRIX_BT709;
  uint32_t fill = 0x2080C0;
  int32_t threads = 0;
  bool stridesVary = false;  // padded rows, every other plane upward
  const zelmar::PackedKernels* kernels = nullptr;
};

std::string describe(const FormatCase& f, const Case& c) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s %dx%d <- %dx%d filter %d siting %d letterbox %d aspect %.3f width %d matrix %d "
                "threads %d strides %d set %s",
                f.name, c.dstW, c.dstH, c.srcW, c.srcH, int(c.filter), c.siting, c.letterbox,
                c.pictureAspect, c.pictureWidth, c.matrix, c.threads, c.stridesVary,
                c.kernels ? c.kernels->name : "best");
  return text;
}

// Rows of a frame's caller planes: each scaled plane in its own buffer, or
// the three planes of pixel pairs joined into one.
std::vector<Buffer> callerBuffers(const FormatCase& f, int width, int height, const Case& c) {
  std::vector<Buffer> buffers;
  if (f.pairs) {
    buffers.emplace_back(std::size_t(shrink(width, 1)) * 4, height, c.stridesVary ? 5 : 0,
                         false);
    return buffers;
  }
  for (std::size_t p = 0; p < f.planes.size(); ++p) {
    const PlaneShape& s = f.planes[p];
    const int padding = c.stridesVary ? int(3 + p) * (s.channels == 4 ? 4 : 1) : 0;
    buffers.emplace_back(std::size_t(shrink(width, s.xShift)) * s.channels,
                         shrink(height, s.yShift), padding, c.stridesVary && p % 2 == 1);
  }
  return buffers;
}

void writePlanes(const FormatCase& f, const std::vector<Plane>& planes, std::vector<Buffer>& out,
                 int left, int top, int width, int height) {
  if (f.pairs) {
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) {
        uint8_t* pair = out[0].row(y) + 4 * (x / 2);
        pair[f.pairOffset[x % 2]] = planes[0].at(x, y)[0];
        if (x % 2 == 0) {
          pair[f.pairOffset[2]] = planes[1].at(x / 2, y)[0];
          pair[f.pairOffset[3]] = planes[2].at(x / 2, y)[0];
        }
      }
    return;
  }
  for (std::size_t p = 0; p < planes.size(); ++p) {
    const Plane& plane = planes[p];
    for (int y = 0; y < plane.height; ++y)
      std::memcpy(out[p].row(y), plane.at(0, y), std::size_t(plane.width) * plane.channels);
  }
}

// One frame of format f through the library, and what the model and the
// format's rules say it must be, buffer by buffer, canaries included.
void checkFrame(const FormatCase& f, const Case& c) {
  SCOPED_TRACE(describe(f, c));
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.format = f.format;
  options.filter = filterOption(c.filter);
  options.chromaSiting = c.siting;
  options.colourMatrix = c.matrix;
  options.letterbox = c.letterbox;
  options.pictureAspect = c.pictureAspect;
  options.pictureWidth = c.pictureWidth;
  options.fillColour = c.fill;
  options.threads = c.threads;
  ZelmarError code = ZELMAR_OK;
  OwnedScaler scaler = makeScaler(c.dstW, c.dstH, c.srcW, c.srcH, options, c.kernels, &code);
  ASSERT_TRUE(scaler) << zelmarDescribeError(code);
  ZelmarPicture picture;
  ASSERT_EQ(zelmarPlacePicture(c.dstW, c.dstH, c.srcW, c.srcH, &options, &picture), ZELMAR_OK);

  // Sources, scaled planes first.
  std::vector<Plane> sources;
  for (std::size_t p = 0; p < f.planes.size(); ++p) {
    const PlaneShape& s = f.planes[p];
    sources.push_back(makePlane(shrink(c.srcW, s.xShift), shrink(c.srcH, s.yShift), s.channels,
                                uint32_t(1000 * p + c.srcW * 31 + c.srcH)));
  }
  std::vector<Buffer> source = callerBuffers(f, c.srcW, c.srcH, c);
  writePlanes(f, sources, source, 0, 0, c.srcW, c.srcH);
  std::vector<Buffer> destination = callerBuffers(f, c.dstW, c.dstH, c);
  std::vector<Buffer> expected = callerBuffers(f, c.dstW, c.dstH, c);

  // Expected: each plane's bands and picture.
  const bool halved = std::any_of(f.planes.begin(), f.planes.end(),
                                  [](const PlaneShape& s) { return s.xShift || s.yShift; });
  if (halved && picture.width < c.dstW) {
    EXPECT_EQ(picture.left % 2, 0);
    EXPECT_EQ(picture.width % 2, 0);
  }
  if (halved && picture.height < c.dstH && f.planes[1].yShift) {
    EXPECT_EQ(picture.top % 2, 0);
    EXPECT_EQ(picture.height % 2, 0);
  }
  std::vector<Plane> outPlanes;
  for (std::size_t p = 0; p < f.planes.size(); ++p) {
    const PlaneShape& s = f.planes[p];
    const int left = picture.left >> s.xShift, top = picture.top >> s.yShift;
    const int right = shrink(picture.left + picture.width, s.xShift);
    const int bottom = shrink(picture.top + picture.height, s.yShift);
    const auto sited = [&](bool halvedHere, bool coSited) {
      return halvedHere && coSited ? reference::Siting::CoSited : reference::Siting::Centre;
    };
    const Plane scaled =
        modelPlane(sources[p], right - left, bottom - top, c.filter,
                   sited(s.xShift, c.siting != ZELMAR_CHROMA_CENTRE),
                   sited(s.yShift, c.siting == ZELMAR_CHROMA_TOP_LEFT));
    Plane out{shrink(c.dstW, s.xShift), shrink(c.dstH, s.yShift), s.channels, {}};
    out.bytes.assign(std::size_t(out.width) * out.height * s.channels, kCanary);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const bool inside = x >= left && x < right && y >= top && y < bottom;
        for (int b = 0; b < s.channels; ++b) {
          if (inside)
            out.at(x, y)[b] = scaled.at(x - left, y - top)[b];
          else if (c.letterbox)
            out.at(x, y)[b] = uint8_t(fillByte(f, int(p), b, c.fill, c.matrix));
        }
      }
    outPlanes.push_back(std::move(out));
  }
  if (c.letterbox)
    writePlanes(f, outPlanes, expected, 0, 0, c.dstW, c.dstH);
  else if (f.pairs)
    writePlanes(f, outPlanes, expected, picture.left, picture.top, picture.width, picture.height);
  else
    for (std::size_t p = 0; p < outPlanes.size(); ++p) {
      // Outside the picture the canary stays: copy the expected plane only
      // where it is not the canary's own bytes.
      const Plane& plane = outPlanes[p];
      for (int y = 0; y < plane.height; ++y)
        std::memcpy(expected[p].row(y), plane.at(0, y), std::size_t(plane.width) * plane.channels);
    }

  std::vector<const uint8_t*> srcPointers;
  std::vector<ptrdiff_t> srcStrides, dstStrides;
  std::vector<uint8_t*> dstPointers;
  for (Buffer& b : source) srcPointers.push_back(b.row0), srcStrides.push_back(b.stride);
  for (Buffer& b : destination) dstPointers.push_back(b.row0), dstStrides.push_back(b.stride);
  ASSERT_EQ(zelmarScalePlanes(scaler.get(), srcPointers.data(), srcStrides.data(),
                              dstPointers.data(), dstStrides.data()),
            ZELMAR_OK);
  for (std::size_t p = 0; p < destination.size(); ++p) {
    const std::vector<uint8_t>& got = destination[p].memory;
    const std::vector<uint8_t>& want = expected[p].memory;
    ASSERT_EQ(got.size(), want.size());
    const auto mismatch = std::mismatch(got.begin(), got.end(), want.begin());
    if (mismatch.first != got.end()) {
      const std::size_t at = std::size_t(mismatch.first - got.begin());
      ADD_FAILURE() << "buffer " << p << " byte " << at << " (row "
                    << at / std::size_t(std::abs(destination[p].stride)) << "): got "
                    << int(*mismatch.first) << ", want " << int(*mismatch.second);
      return;
    }
  }
}

struct Sizes {
  int dstW, dstH, srcW, srcH;
};
const Sizes kSizes[] = {
    {33, 17, 64, 48},  {64, 48, 33, 17}, {40, 30, 40, 30}, {41, 31, 41, 17},
    {13, 7, 50, 41},   {1, 1, 9, 7},     {7, 5, 1, 1},     {66, 34, 33, 17},
    {32, 24, 64, 48},  {21, 11, 63, 33}, {2, 3, 5, 2},     {17, 64, 17, 16},
};

const reference::Filter kFilters[] = {reference::Filter::Nearest, reference::Filter::Bilinear,
                                      reference::Filter::FixedCubic, reference::Filter::Linear,
                                      reference::Filter::Cubic};

// Every format x filter x kernel set over the size table, the sitings taken
// in turn.
TEST(Formats, EveryFilterAndKernelSetMatchesTheModel) {
  int turn = 0;
  for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels())
    for (const FormatCase& f : formats())
      for (reference::Filter filter : kFilters)
        for (const Sizes& s : kSizes) {
          Case c{s.dstW, s.dstH, s.srcW, s.srcH};
          c.filter = filter;
          c.kernels = kernels;
          c.siting = (turn++) % 3;
          checkFrame(f, c);
          if (HasFatalFailure()) return;
        }
}

// Both sitings of halved chroma (and the top-left one), with padded rows and
// planes upward in memory.
TEST(Formats, SitingsAndStrides) {
  for (const FormatCase& f : formats())
    for (int32_t siting : {ZELMAR_CHROMA_LEFT, ZELMAR_CHROMA_CENTRE, ZELMAR_CHROMA_TOP_LEFT})
      for (reference::Filter filter : kFilters)
        for (const Sizes& s : {Sizes{45, 27, 30, 18}, Sizes{19, 13, 40, 26}}) {
          Case c{s.dstW, s.dstH, s.srcW, s.srcH};
          c.filter = filter;
          c.siting = siting;
          c.stridesVary = true;
          checkFrame(f, c);
          if (HasFatalFailure()) return;
        }
}

// The letterbox of every format with each colour matrix, the picture on the
// chroma grid; and a picture smaller than the frame without bands, which
// leaves the rest of every plane as it was.
TEST(Formats, LetterboxAndColourMatrices) {
  const int32_t matrices[] = {ZELMAR_MATRIX_BT709,      ZELMAR_MATRIX_BT601,
                              ZELMAR_MATRIX_BT2020,     ZELMAR_MATRIX_BT709_FULL,
                              ZELMAR_MATRIX_BT601_FULL, ZELMAR_MATRIX_BT2020_FULL};
  const uint32_t fills[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x336699};
  for (const FormatCase& f : formats())
    for (std::size_t m = 0; m < std::size(matrices); ++m)
      for (const Sizes& s : {Sizes{64, 36, 40, 30}, Sizes{37, 41, 30, 40}, Sizes{50, 29, 63, 37}}) {
        Case c{s.dstW, s.dstH, s.srcW, s.srcH};
        c.letterbox = true;
        c.pictureAspect = double(s.srcW) / s.srcH;
        c.matrix = matrices[m];
        c.fill = fills[m];
        c.filter = m % 2 ? reference::Filter::Nearest : reference::Filter::Cubic;
        c.stridesVary = m % 3 == 0;
        checkFrame(f, c);
        if (HasFatalFailure()) return;
      }
  for (const FormatCase& f : formats()) {
    Case c{40, 30, 33, 21};
    c.pictureWidth = 27;  // made even where the chroma is halved
    checkFrame(f, c);
  }
}

// Threads split every plane into bands of its own rows and change no byte.
TEST(Formats, ThreadsSplitEveryPlane) {
  for (const FormatCase& f : formats())
    for (int32_t threads : {1, 2, 3, 8})
      for (const Sizes& s : {Sizes{48, 37, 31, 19}, Sizes{23, 9, 64, 44}}) {
        Case c{s.dstW, s.dstH, s.srcW, s.srcH};
        c.threads = threads;
        c.letterbox = threads == 3;
        c.pictureAspect = threads == 3 ? 1.0 : 0;
        c.stridesVary = threads % 2 == 0;
        checkFrame(f, c);
        if (HasFatalFailure()) return;
      }
}

}  // namespace
