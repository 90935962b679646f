// SPDX-License-Identifier: MIT
// Helper of the zelmar command's end-to-end tests: makes input files and
// checks output files against the library's own output or a plain model.
// Each subcommand exits 0 when the check passes and 1 with a message when
// it fails.
//
//   same-pixels A B                 decoded colours of A and B are identical
//   png-matches-bmp PNG BMP         the BMP holds the PNG's colours, read
//                                   independently of the tool's readers
//   check-resize IN OUT WxH FILTER GEOMETRY [X,Y,PW,PH,RRGGBB]
//                                   OUT is IN scaled by zelmarScale (into the
//                                   PWxPH area at X,Y, the rest RRGGBB)
//   check-planes IN OUT WxH FILTER gray8|rgb24 [X,Y,W,H]
//                                   OUT is what zelmarScale makes in that
//                                   format of IN's grey or RGB plane (of its
//                                   WxH part at X,Y), in the centred geometry
//   close A B MEAN                  mean absolute difference per colour byte <= MEAN
//   psnr A B                        prints the colours' PSNR in dB ("inf" when equal)
//   check-size FILE WxH             FILE decodes to a picture of that size
//   make-frames W H N SEED [EXTRA [PIXFMT]]
//                                   N random frames of PIXFMT (default bgr0),
//                                   and EXTRA bytes, to stdout
//   check-stream IN OUT FROM TO FILTER GEOMETRY N [PIXFMT [SITING [ASPECT RRGGBB MATRIX]]]
//                                   OUT holds exactly the N frames the library
//                                   makes from the frames of IN, in ffmpeg's
//                                   pixel format PIXFMT (default bgr0): the
//                                   32- and 24-bit ones through zelmarScale
//                                   on 32-bit pixels, the others through
//                                   zelmarScalePlanes on the planes of ffmpeg's
//                                   layout, chroma sited as SITING (left,
//                                   centre or top-left; default left), with
//                                   the picture letterboxed at the ratio
//                                   ASPECT in bands of RRGGBB through the
//                                   matrix (bt709, bt601 or bt2020)
//   make-alpha-png PATH             a 64x64 RGBA PNG with every kind of alpha
//   check-flattened RGBA_PNG OUT    OUT is the RGBA picture composited over black
//   check-straight RGBA_PNG OUT WxH FILTER
//                                   OUT, an RGBA PNG, is exactly what zelmarScale
//                                   makes of the RGBA picture with straight alpha
//   make-bmp PATH W H top-down|bottom-up opaque|alpha
//                                   a 32-bit BMP of the test pattern
//   check-pattern FILE W H opaque|alpha
//                                   FILE decodes to the test pattern
//   make-png-header PATH W H        a PNG whose header claims W x H pixels
//   make-bmp-header PATH W H        a BMP whose header claims W x H pixels
//   patch-jpeg-size IN OUT W H      a copy of a JPEG whose frame header claims W x H
//   read-rows FILE                  FILE read with a receiver of its rows gives
//                                   the whole picture's bytes, flags and
//                                   metadata; prints "rows" when the reader
//                                   handed its rows on, "whole" when not
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formats/picture_file.h"
#include "picture/picture_rows.h"
#include "zelmar/zelmar.h"
#include "file_bytes.h"

namespace {

using zelmar::cli::Picture;
using file_bytes::Bytes;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "cli_check: %s\n", message.c_str());
  std::exit(1);
}

Bytes readFile(const std::string& path) { return file_bytes::readFile(path, fail); }

void writeFile(const std::string& path, const Bytes& bytes) {
  file_bytes::writeFile(path, bytes, fail);
}

Picture decode(const std::string& path) {
  try {
    return zelmar::cli::readPictureFile(path).picture;
  } catch (const std::exception& e) {
    fail(std::string("cannot decode: ") + e.what());
  }
}

void parseSize(const char* text, int32_t& width, int32_t& height) {
  if (std::sscanf(text, "%dx%d", &width, &height) != 2) fail(std::string("bad size ") + text);
}

uint32_t red(uint32_t p) { return p >> 16 & 0xFF; }
uint32_t green(uint32_t p) { return p >> 8 & 0xFF; }
uint32_t blue(uint32_t p) { return p & 0xFF; }

std::string pixelText(uint32_t p) {
  char text[32];
  std::snprintf(text, sizeof text, "rgb(%u,%u,%u)", red(p), green(p), blue(p));
  return text;
}

// Compares colours (the fourth byte is not part of a picture file).
void expectSame(const Picture& expected, const Picture& actual, const std::string& what) {
  if (expected.width != actual.width || expected.height != actual.height)
    fail(what + ": size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
         ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height));
  for (int32_t y = 0; y < actual.height; ++y)
    for (int32_t x = 0; x < actual.width; ++x) {
      const size_t i = size_t(y) * actual.width + x;
      if ((expected.pixels[i] ^ actual.pixels[i]) & 0x00FFFFFFu)
        fail(what + ": pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
             pixelText(actual.pixels[i]) + ", expected " + pixelText(expected.pixels[i]));
    }
}

// The options the command gives the library: the filter and geometry asked
// for, and the fourth byte it has always left.
ZelmarScaler* createScaler(int32_t dw, int32_t dh, int32_t sw, int32_t sh, int32_t filter,
                           int32_t geometry, int32_t fourthByte = ZELMAR_FOURTH_BYTE_ENGINE) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.geometry = geometry;
  options.fourthByte = fourthByte;
  ZelmarScaler* scaler = nullptr;
  if (ZelmarError e = zelmarCreate(dw, dh, sw, sh, &options, &scaler))
    fail(std::string("zelmarCreate: ") + zelmarDescribeError(e));
  return scaler;
}

int32_t filterValue(const std::string& name) {
  const char* names[] = {"nearest", "bilinear", "fixed-cubic", "linear", "cubic"};
  for (int32_t f = 0; f < 5; ++f)
    if (name == names[f]) return f;
  fail("unknown filter " + name);
}

int32_t geometryValue(const std::string& name) {
  if (name == "centred") return ZELMAR_GEOMETRY_CENTRED;
  if (name == "engine") return ZELMAR_GEOMETRY_ENGINE;
  fail("unknown geometry " + name);
}

// Reads a PNG as 8-bit RGB with libpng directly, as a second opinion on
// the tool's reader (which asks libpng for BGRA).
Bytes readPngRgb(const std::string& path, int32_t& width, int32_t& height, bool withAlpha = false) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path + ": " + image.message);
  image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    fail(path + ": " + image.message);
  width = int32_t(image.width);
  height = int32_t(image.height);
  return pixels;
}

uint32_t le32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Keeps the rows handed on, and what the reader said before the first.
struct RowCollector final : zelmar::cli::RowReceiver {
  zelmar::cli::DecodedPicture header;
  bool offered = false;
  std::vector<uint32_t> pixels;
  bool takesRows(const zelmar::cli::DecodedPicture& decoded) override {
    offered = true;
    header = decoded;
    return true;
  }
  void takeRows(uint32_t* rows, int32_t count) override {
    pixels.insert(pixels.end(), rows, rows + size_t(count) * size_t(header.picture.width));
  }
};

int readRows(char** argv) {
  using zelmar::cli::DecodedPicture;
  DecodedPicture whole, handedOn;
  RowCollector collector;
  try {
    whole = zelmar::cli::readPictureFile(argv[0]);
    zelmar::cli::ReadOptions options;
    options.rows = &collector;
    handedOn = zelmar::cli::readPictureFile(argv[0], options);
  } catch (const std::exception& e) {
    fail(std::string("cannot decode: ") + e.what());
  }
  auto sameFacts = [&](const DecodedPicture& d, const std::string& what) {
    if (d.alpha != whole.alpha || d.grey != whole.grey || d.orientation != whole.orientation ||
        d.metadata.icc != whole.metadata.icc || d.metadata.exif != whole.metadata.exif ||
        std::string(d.format) != whole.format || d.picture.width != whole.picture.width ||
        d.picture.height != whole.picture.height)
      fail(std::string(argv[0]) + ": " + what + " differs from the whole picture's");
  };
  sameFacts(handedOn, "what the reader returned with a receiver");
  if (!collector.offered) {
    if (handedOn.picture.pixels != whole.picture.pixels)
      fail(std::string(argv[0]) + ": the picture read with a receiver differs");
    std::puts("whole");
    return 0;
  }
  sameFacts(collector.header, "what the reader said before the rows");
  if (!handedOn.picture.pixels.empty())
    fail(std::string(argv[0]) + ": rows handed on and kept as well");
  if (collector.pixels.size() != whole.picture.pixels.size())
    fail(std::string(argv[0]) + ": " + std::to_string(collector.pixels.size()) +
         " pixels handed on, the picture has " + std::to_string(whole.picture.pixels.size()));
  for (size_t i = 0; i < collector.pixels.size(); ++i)
    if (collector.pixels[i] != whole.picture.pixels[i]) {
      char text[160];
      std::snprintf(text, sizeof text, "%s: pixel %zu of the rows is %08x, the picture's %08x",
                    argv[0], i, collector.pixels[i], whole.picture.pixels[i]);
      fail(text);
    }
  std::puts("rows");
  return 0;
}

int samePixels(char** argv) {
  expectSame(decode(argv[0]), decode(argv[1]), argv[1]);
  return 0;
}

int pngMatchesBmp(char** argv) {
  int32_t width, height;
  const Bytes rgb = readPngRgb(argv[0], width, height);
  const Bytes bmp = readFile(argv[1]);
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') fail("not a BMP");
  const int32_t bw = int32_t(le32(bmp, 18)), bh = int32_t(le32(bmp, 22));
  if (bw != width || bh != height) fail("BMP size differs from the PNG's (or is not bottom-up)");
  if ((le32(bmp, 28) & 0xFFFF) != 32 || le32(bmp, 30) != 0) fail("not a 32-bit BI_RGB BMP");
  const size_t offset = le32(bmp, 10);
  if (bmp.size() < offset + size_t(width) * height * 4) fail("BMP pixel data short");
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* b = &bmp[offset + (size_t(height - 1 - y) * width + x) * 4];
      const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      if (b[0] != p[2] || b[1] != p[1] || b[2] != p[0] || b[3] != 0)
        fail("pixel (" + std::to_string(x) + "," + std::to_string(y) + ") differs");
    }
  return 0;
}

int checkResize(int argc, char** argv) {
  const Picture source = decode(argv[0]);
  const Picture actual = decode(argv[1]);
  int32_t width, height;
  parseSize(argv[2], width, height);
  const int32_t filter = filterValue(argv[3]);
  const int32_t geometry = geometryValue(argv[4]);
  int32_t left = 0, top = 0, pw = width, ph = height;
  unsigned fill = 0;
  if (argc > 5 && std::sscanf(argv[5], "%d,%d,%d,%d,%x", &left, &top, &pw, &ph, &fill) != 5)
    fail("bad picture area");

  // The picture area is a plain scale to its size, the rest the fill colour.
  std::vector<uint32_t> area(size_t(pw) * ph);
  ZelmarScaler* scaler = createScaler(pw, ph, source.width, source.height, filter, geometry);
  if (ZelmarError e =
          zelmarScale(scaler, source.pixels.data(), source.width * 4, area.data(), pw * 4))
    fail(std::string("zelmarScale: ") + zelmarDescribeError(e));
  zelmarDestroy(scaler);
  Picture expected;
  expected.width = width;
  expected.height = height;
  expected.pixels.assign(size_t(width) * height, fill);
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x)
      expected.pixels[size_t(top + y) * width + left + x] = area[size_t(y) * pw + x];
  expectSame(expected, actual, argv[1]);
  return 0;
}

// The grey (red = green = blue) or RGB bytes of IN, or of a part of it,
// scaled by the library in GRAY8 or RGB24.
int checkPlanes(int argc, char** argv) {
  const Picture source = decode(argv[0]);
  const Picture actual = decode(argv[1]);
  int32_t width, height;
  parseSize(argv[2], width, height);
  const int32_t filter = filterValue(argv[3]);
  const std::string formatName = argv[4];
  if (formatName != "gray8" && formatName != "rgb24") fail("unknown format " + formatName);
  const bool grey = formatName == "gray8";
  const size_t bytes = grey ? 1 : 3;
  int32_t left = 0, top = 0, pw = source.width, ph = source.height;
  if (argc > 5 && std::sscanf(argv[5], "%d,%d,%d,%d", &left, &top, &pw, &ph) != 4)
    fail("bad source part");
  if (left < 0 || top < 0 || pw < 1 || ph < 1 || left + pw > source.width ||
      top + ph > source.height)
    fail("source part outside the picture");

  Bytes plane(size_t(pw) * ph * bytes);
  for (int32_t y = 0; y < ph; ++y)
    for (int32_t x = 0; x < pw; ++x) {
      const uint32_t p = source.pixels[size_t(top + y) * source.width + left + x];
      uint8_t* at = plane.data() + (size_t(y) * pw + x) * bytes;
      if (grey) {
        if (red(p) != green(p) || red(p) != blue(p)) fail(std::string(argv[0]) + " is not grey");
        at[0] = uint8_t(red(p));
      } else {
        at[0] = uint8_t(red(p)), at[1] = uint8_t(green(p)), at[2] = uint8_t(blue(p));
      }
    }
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.format = grey ? ZELMAR_FORMAT_GRAY8 : ZELMAR_FORMAT_RGB24;
  ZelmarScaler* scaler = nullptr;
  if (ZelmarError e = zelmarCreate(width, height, pw, ph, &options, &scaler))
    fail(std::string("zelmarCreate: ") + zelmarDescribeError(e));
  Bytes scaled(size_t(width) * height * bytes);
  const ZelmarError e = zelmarScale(scaler, plane.data(), ptrdiff_t(pw * bytes), scaled.data(),
                                    ptrdiff_t(width * bytes));
  zelmarDestroy(scaler);
  if (e) fail(std::string("zelmarScale: ") + zelmarDescribeError(e));

  Picture expected;
  expected.width = width;
  expected.height = height;
  expected.pixels.resize(size_t(width) * height);
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    const uint8_t* at = scaled.data() + i * bytes;
    expected.pixels[i] = grey ? at[0] * 0x010101u : uint32_t(at[0]) << 16 | at[1] << 8 | at[2];
  }
  expectSame(expected, actual, argv[1]);
  return 0;
}

int closeEnough(char** argv) {
  const Picture a = decode(argv[0]), b = decode(argv[1]);
  if (a.width != b.width || a.height != b.height) fail("sizes differ");
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF));
  const double mean = sum / (a.pixels.size() * 3.0);
  if (mean > std::atof(argv[2])) fail("mean difference " + std::to_string(mean));
  return 0;
}

int psnr(char** argv) {
  const Picture a = decode(argv[0]), b = decode(argv[1]);
  if (a.width != b.width || a.height != b.height) fail("sizes differ");
  double squares = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF);
      squares += d * d;
    }
  if (squares == 0) {
    std::puts("inf");
  } else {
    const double mean = squares / (a.pixels.size() * 3.0);
    std::printf("%.2f\n", 10 * std::log10(255.0 * 255.0 / mean));
  }
  return 0;
}

int checkSize(char** argv) {
  const Picture picture = decode(argv[0]);
  int32_t width, height;
  parseSize(argv[1], width, height);
  if (picture.width != width || picture.height != height)
    fail(std::string(argv[0]) + " is " + std::to_string(picture.width) + "x" +
         std::to_string(picture.height) + ", expected " + argv[1]);
  return 0;
}

// ffmpeg's rawvideo layouts of the formats other than the 32- and 24-bit
// ones: each plane's bytes a sample and the divisors of its sides (rounded
// up), planes back to back, rows tight.
struct PlaneShape {
  size_t bytes;
  int32_t widthDivisor, heightDivisor;
};
struct RawLayout {
  const char* name;
  int32_t format;
  std::vector<PlaneShape> planes;
};
const RawLayout kRawLayouts[] = {
    {"gray", ZELMAR_FORMAT_GRAY8, {{1, 1, 1}}},
    {"yuv420p", ZELMAR_FORMAT_I420, {{1, 1, 1}, {1, 2, 2}, {1, 2, 2}}},
    {"yuv422p", ZELMAR_FORMAT_I422, {{1, 1, 1}, {1, 2, 1}, {1, 2, 1}}},
    {"yuv444p", ZELMAR_FORMAT_I444, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
    {"nv12", ZELMAR_FORMAT_NV12, {{1, 1, 1}, {2, 2, 2}}},
    {"nv21", ZELMAR_FORMAT_NV21, {{1, 1, 1}, {2, 2, 2}}},
    {"yuyv422", ZELMAR_FORMAT_YUY2, {{4, 2, 1}}},
    {"uyvy422", ZELMAR_FORMAT_UYVY, {{4, 2, 1}}},
};

const RawLayout* rawLayout(const std::string& name) {
  for (const RawLayout& l : kRawLayouts)
    if (name == l.name) return &l;
  return nullptr;
}

int32_t divided(int32_t side, int32_t divisor) { return (side + divisor - 1) / divisor; }

size_t rowBytes(const PlaneShape& p, int32_t width) { return p.bytes * size_t(divided(width, p.widthDivisor)); }

size_t rawFrameBytes(const std::string& format, int32_t width, int32_t height) {
  if (const RawLayout* layout = rawLayout(format)) {
    size_t bytes = 0;
    for (const PlaneShape& p : layout->planes)
      bytes += rowBytes(p, width) * size_t(divided(height, p.heightDivisor));
    return bytes;
  }
  if (format == "bgr0" || format == "rgb0" || format == "bgra" || format == "rgba")
    return size_t(width) * height * 4;
  if (format == "bgr24" || format == "rgb24") return size_t(width) * height * 3;
  fail("unknown pixel format " + format);
}

int makeFrames(int argc, char** argv) {
  const int32_t width = std::atoi(argv[0]), height = std::atoi(argv[1]);
  const long frames = std::atol(argv[2]);
  std::mt19937 random(uint32_t(std::atol(argv[3])));
  const size_t extra = argc > 4 ? size_t(std::atol(argv[4])) : 0;
  Bytes frame(rawFrameBytes(argc > 5 ? argv[5] : "bgr0", width, height));
  for (long f = 0; f < frames; ++f) {
    for (uint8_t& b : frame) b = uint8_t(random());
    std::fwrite(frame.data(), 1, frame.size(), stdout);
  }
  for (size_t i = 0; i < extra; ++i) std::fputc(int(random() & 0xFF), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int32_t sitingValue(const std::string& name) {
  if (name == "left") return ZELMAR_CHROMA_LEFT;
  if (name == "centre") return ZELMAR_CHROMA_CENTRE;
  if (name == "top-left") return ZELMAR_CHROMA_TOP_LEFT;
  fail("unknown siting " + name);
}

// The planar and packed Y'CbCr formats and grey: each frame's planes, found
// from ffmpeg's layout, through zelmarScalePlanes.
struct Letterbox {
  double aspect = 0;  // 0: none
  uint32_t fill = 0;
  int32_t matrix = ZELMAR_MATRIX_BT709;
};

Letterbox letterboxFrom(int argc, char** argv) {
  Letterbox box;
  if (argc < 3) return box;
  box.aspect = std::strtod(argv[0], nullptr);
  box.fill = uint32_t(std::strtoul(argv[1], nullptr, 16));
  const std::string matrix = argv[2];
  if (matrix == "bt709") box.matrix = ZELMAR_MATRIX_BT709;
  else if (matrix == "bt601") box.matrix = ZELMAR_MATRIX_BT601;
  else if (matrix == "bt2020") box.matrix = ZELMAR_MATRIX_BT2020;
  else fail("unknown matrix " + matrix);
  if (!(box.aspect > 0)) fail(std::string("bad aspect ") + argv[0]);
  return box;
}

int checkPlanes(const Bytes& in, const Bytes& out, const RawLayout& layout, int32_t fw, int32_t fh,
                int32_t tw, int32_t th, int32_t filter, size_t frames, int32_t siting,
                const Letterbox& box) {
  const size_t inBytes = rawFrameBytes(layout.name, fw, fh);
  const size_t outBytes = rawFrameBytes(layout.name, tw, th);
  if (out.size() != frames * outBytes)
    fail("output holds " + std::to_string(out.size()) + " bytes, expected " +
         std::to_string(frames) + " frames of " + std::to_string(outBytes));
  if (in.size() < frames * inBytes) fail("input holds fewer frames than expected");
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filter;
  options.format = layout.format;
  options.chromaSiting = siting;
  if (box.aspect > 0) {
    options.letterbox = 1;
    options.pictureAspect = box.aspect;
    options.fillColour = box.fill;
    options.colourMatrix = box.matrix;
  }
  ZelmarScaler* scaler = nullptr;
  if (ZelmarError e = zelmarCreate(tw, th, fw, fh, &options, &scaler))
    fail(std::string("zelmarCreate: ") + zelmarDescribeError(e));
  Bytes expected(outBytes);
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* source[3] = {};
    uint8_t* destination[3] = {};
    ptrdiff_t sourceStride[3] = {}, destinationStride[3] = {};
    size_t at = f * inBytes, to = 0;
    for (size_t p = 0; p < layout.planes.size(); ++p) {
      const PlaneShape& shape = layout.planes[p];
      source[p] = &in[at];
      sourceStride[p] = ptrdiff_t(rowBytes(shape, fw));
      at += rowBytes(shape, fw) * size_t(divided(fh, shape.heightDivisor));
      destination[p] = &expected[to];
      destinationStride[p] = ptrdiff_t(rowBytes(shape, tw));
      to += rowBytes(shape, tw) * size_t(divided(th, shape.heightDivisor));
    }
    if (ZelmarError e = zelmarScalePlanes(scaler, source, sourceStride, destination,
                                          destinationStride))
      fail(std::string("zelmarScalePlanes: ") + zelmarDescribeError(e));
    const uint8_t* written = &out[f * outBytes];
    for (size_t i = 0; i < outBytes; ++i)
      if (written[i] != expected[i])
        fail("frame " + std::to_string(f) + " differs from zelmarScalePlanes's at byte " +
             std::to_string(i) + " of " + std::to_string(outBytes));
  }
  zelmarDestroy(scaler);
  return 0;
}

// The stream's frames in ffmpeg's pixel formats: the alpha orders filter the
// fourth byte as a channel, the 3-byte orders are padded with 0 for the
// library and only their colours compared.
int checkStream(int argc, char** argv) {
  const Bytes in = readFile(argv[0]), out = readFile(argv[1]);
  int32_t fw, fh, tw, th;
  parseSize(argv[2], fw, fh);
  parseSize(argv[3], tw, th);
  const int32_t filter = filterValue(argv[4]);
  const int32_t geometry = geometryValue(argv[5]);
  const size_t frames = size_t(std::atol(argv[6]));
  const std::string format = argc > 7 ? argv[7] : "bgr0";
  if (const RawLayout* layout = rawLayout(format)) {
    if (geometry != ZELMAR_GEOMETRY_CENTRED) fail(format + " takes the centred geometry only");
    return checkPlanes(in, out, *layout, fw, fh, tw, th, filter, frames,
                       sitingValue(argc > 8 ? argv[8] : "left"), letterboxFrom(argc - 9, argv + 9));
  }
  if (format != "bgr0" && format != "rgb0" && format != "bgra" && format != "rgba" &&
      format != "bgr24" && format != "rgb24")
    fail("unknown pixel format " + format);
  const bool alpha = format == "bgra" || format == "rgba";
  const size_t bytesPerPixel = format.size() == 5 ? 3 : 4;
  const size_t inBytes = size_t(fw) * fh * bytesPerPixel, outBytes = size_t(tw) * th * bytesPerPixel;
  if (out.size() != frames * outBytes)
    fail("output holds " + std::to_string(out.size()) + " bytes, expected " +
         std::to_string(frames) + " frames of " + std::to_string(outBytes));
  if (in.size() < frames * inBytes) fail("input holds fewer frames than expected");
  ZelmarScaler* scaler = createScaler(tw, th, fw, fh, filter, geometry,
                                      alpha ? ZELMAR_FOURTH_BYTE_CHANNEL : ZELMAR_FOURTH_BYTE_ENGINE);
  std::vector<uint32_t> src(size_t(fw) * fh), dst(size_t(tw) * th);
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* frame = &in[f * inBytes];
    for (size_t i = 0; i < src.size(); ++i) {
      const uint8_t* p = frame + i * bytesPerPixel;
      src[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
               (bytesPerPixel == 4 ? uint32_t(p[3]) << 24 : 0u);
    }
    if (ZelmarError e = zelmarScale(scaler, src.data(), fw * 4, dst.data(), tw * 4))
      fail(std::string("zelmarScale: ") + zelmarDescribeError(e));
    const uint8_t* written = &out[f * outBytes];
    for (size_t i = 0; i < dst.size(); ++i)
      for (size_t b = 0; b < bytesPerPixel; ++b)
        if (written[i * bytesPerPixel + b] != uint8_t(dst[i] >> (8 * b)))
          fail("frame " + std::to_string(f) + " differs from zelmarScale's at pixel " +
               std::to_string(i) + " byte " + std::to_string(b));
  }
  zelmarDestroy(scaler);
  return 0;
}

// Alpha a cell of the 64x64 picture has: every value 0..255 appears.
uint8_t alphaAt(int32_t x, int32_t y) { return uint8_t((y / 4) * 16 + x / 4); }

int makeAlphaPng(char** argv) {
  Bytes rgba(64 * 64 * 4);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t* p = &rgba[(size_t(y) * 64 + x) * 4];
      p[0] = uint8_t(255 - x);
      p[1] = uint8_t(x * 4);
      p[2] = uint8_t(y * 4 + 3);
      p[3] = alphaAt(x, y);
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 64;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[0], 0, rgba.data(), 0, nullptr)) fail(image.message);
  return 0;
}

int checkFlattened(char** argv) {
  int32_t width, height;
  const Bytes rgba = readPngRgb(argv[0], width, height, true);
  const Picture actual = decode(argv[1]);
  Picture expected;
  expected.width = width;
  expected.height = height;
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    const uint8_t* p = &rgba[i * 4];
    const double a = p[3] / 255.0;
    const auto over = [a](uint8_t c) { return uint32_t(std::lround(c * a)); };
    expected.pixels.push_back(over(p[2]) | over(p[1]) << 8 | over(p[0]) << 16);
  }
  expectSame(expected, actual, argv[1]);
  return 0;
}

// Both pictures read as RGBA by libpng, not by the command's readers.
int checkStraight(char** argv) {
  int32_t sw, sh, width, height, dw, dh;
  const Bytes in = readPngRgb(argv[0], sw, sh, true);
  const Bytes out = readPngRgb(argv[1], width, height, true);
  parseSize(argv[2], dw, dh);
  if (width != dw || height != dh) fail(std::string(argv[1]) + ": not " + argv[2]);
  const auto pixels = [](const Bytes& rgba) {
    std::vector<uint32_t> p(rgba.size() / 4);
    for (size_t i = 0; i < p.size(); ++i)
      p[i] = uint32_t(rgba[4 * i + 2]) | uint32_t(rgba[4 * i + 1]) << 8 |
             uint32_t(rgba[4 * i]) << 16 | uint32_t(rgba[4 * i + 3]) << 24;
    return p;
  };
  const std::vector<uint32_t> source = pixels(in), actual = pixels(out);
  std::vector<uint32_t> expected(size_t(dw) * dh);
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.filter = filterValue(argv[3]);
  options.alpha = ZELMAR_ALPHA_STRAIGHT;
  ZelmarScaler* scaler = nullptr;
  if (ZelmarError e = zelmarCreate(dw, dh, sw, sh, &options, &scaler))
    fail(std::string("zelmarCreate: ") + zelmarDescribeError(e));
  const ZelmarError e = zelmarScale(scaler, source.data(), sw * 4, expected.data(), dw * 4);
  zelmarDestroy(scaler);
  if (e) fail(std::string("zelmarScale: ") + zelmarDescribeError(e));
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i]) {
      char text[120];
      std::snprintf(text, sizeof text, ": pixel (%d,%d) is 0x%08X (alpha above red), expected 0x%08X",
                    int(i % size_t(dw)), int(i / size_t(dw)), actual[i], expected[i]);
      fail(argv[1] + std::string(text));
    }
  return 0;
}

// The test pattern of the BMP checks: colours from the position, alpha
// (when used) over its whole range.
void patternAt(int32_t x, int32_t y, uint8_t rgba[4]) {
  rgba[0] = uint8_t(x * 7 + y);
  rgba[1] = uint8_t(x * 3 + y * 5);
  rgba[2] = uint8_t(x ^ y);
  rgba[3] = uint8_t(x * 16 + y);
}

Bytes bmpHeaders(int32_t width, int32_t height, bool alpha) {
  const size_t infoSize = alpha ? 108 : 40;  // the alpha mask needs a BITMAPV4HEADER
  Bytes b(14 + infoSize, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, uint32_t(b.size()));
  put32(b, 14, uint32_t(infoSize));
  put32(b, 18, uint32_t(width));
  put32(b, 22, uint32_t(height));
  b[26] = 1;
  b[28] = 32;
  if (alpha) {
    put32(b, 30, 3);  // BI_BITFIELDS
    put32(b, 54, 0x00FF0000u);
    put32(b, 58, 0x0000FF00u);
    put32(b, 62, 0x000000FFu);
    put32(b, 66, 0xFF000000u);
  }
  return b;
}

int makeBmp(char** argv) {
  const int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const bool topDown = std::strcmp(argv[3], "top-down") == 0;
  const bool alpha = std::strcmp(argv[4], "alpha") == 0;
  Bytes b = bmpHeaders(width, topDown ? -height : height, alpha);
  for (int32_t row = 0; row < height; ++row) {
    const int32_t y = topDown ? row : height - 1 - row;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t p[4];
      patternAt(x, y, p);
      const uint8_t pixel[4] = {p[2], p[1], p[0], uint8_t(alpha ? p[3] : 0x5A)};
      b.insert(b.end(), pixel, pixel + 4);
    }
  }
  writeFile(argv[0], b);
  return 0;
}

int checkPattern(char** argv) {
  const int32_t width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const bool alpha = std::strcmp(argv[3], "alpha") == 0;
  Picture expected;
  expected.width = width;
  expected.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t p[4];
      patternAt(x, y, p);
      const double a = alpha ? p[3] / 255.0 : 1.0;
      const auto over = [a](uint8_t c) { return uint32_t(std::lround(c * a)); };
      expected.pixels.push_back(over(p[2]) | over(p[1]) << 8 | over(p[0]) << 16);
    }
  expectSame(expected, decode(argv[0]), argv[0]);
  return 0;
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
  const uint32_t n = uint32_t(data.size());
  const uint8_t length[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
  png.insert(png.end(), length, length + 4);
  const size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uint32_t crc = uint32_t(crc32(0, &png[start], uInt(png.size() - start)));
  const uint8_t c[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  png.insert(png.end(), c, c + 4);
}

int makePngHeader(char** argv) {
  const uint32_t width = uint32_t(std::atol(argv[1])), height = uint32_t(std::atol(argv[2]));
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr = {uint8_t(width >> 24),
                uint8_t(width >> 16),
                uint8_t(width >> 8),
                uint8_t(width),
                uint8_t(height >> 24),
                uint8_t(height >> 16),
                uint8_t(height >> 8),
                uint8_t(height),
                8,
                2,
                0,
                0,
                0};  // 8-bit RGB
  appendChunk(png, "IHDR", ihdr);
  Bytes raw(64, 0), packed(128);
  uLongf packedSize = packed.size();
  compress(packed.data(), &packedSize, raw.data(), raw.size());
  packed.resize(packedSize);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  writeFile(argv[0], png);
  return 0;
}

int makeBmpHeader(char** argv) {
  Bytes b = bmpHeaders(std::atoi(argv[1]), std::atoi(argv[2]), false);
  b.resize(b.size() + 4096, 0x11);
  writeFile(argv[0], b);
  return 0;
}

int patchJpegSize(char** argv) {
  Bytes jpeg = readFile(argv[0]);
  const unsigned width = unsigned(std::atol(argv[2])), height = unsigned(std::atol(argv[3]));
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      writeFile(argv[1], jpeg);
      return 0;
    }
  fail("no frame header in " + std::string(argv[0]));
}

struct Subcommand {
  const char* name;
  int operands;  // at least
  int (*run)(int, char**);
};

}  // namespace

int main(int argc, char** argv) {
  const Subcommand subcommands[] = {
      {"same-pixels", 2, [](int, char** a) { return samePixels(a); }},
      {"png-matches-bmp", 2, [](int, char** a) { return pngMatchesBmp(a); }},
      {"check-resize", 5, checkResize},
      {"check-planes", 5, checkPlanes},
      {"close", 3, [](int, char** a) { return closeEnough(a); }},
      {"psnr", 2, [](int, char** a) { return psnr(a); }},
      {"check-size", 2, [](int, char** a) { return checkSize(a); }},
      {"make-frames", 4, makeFrames},
      {"check-stream", 7, checkStream},
      {"make-alpha-png", 1, [](int, char** a) { return makeAlphaPng(a); }},
      {"check-flattened", 2, [](int, char** a) { return checkFlattened(a); }},
      {"check-straight", 4, [](int, char** a) { return checkStraight(a); }},
      {"make-bmp", 5, [](int, char** a) { return makeBmp(a); }},
      {"check-pattern", 4, [](int, char** a) { return checkPattern(a); }},
      {"make-png-header", 3, [](int, char** a) { return makePngHeader(a); }},
      {"make-bmp-header", 3, [](int, char** a) { return makeBmpHeader(a); }},
      {"patch-jpeg-size", 4, [](int, char** a) { return patchJpegSize(a); }},
      {"read-rows", 1, [](int, char** a) { return readRows(a); }},
  };
  if (argc >= 2)
    for (const Subcommand& s : subcommands)
      if (std::strcmp(argv[1], s.name) == 0) {
        if (argc - 2 < s.operands) fail(std::string(s.name) + ": missing operands");
        return s.run(argc - 2, argv + 2);
      }
  fail("unknown or missing subcommand (see the comment at the top of cli_check.cpp)");
}
