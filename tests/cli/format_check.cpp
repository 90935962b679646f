// SPDX-License-Identifier: MIT
// Helper of the zelmar command's format tests: makes files of every kind the
// readers take, each with the pixels it must decode to, and checks output
// files by decoding them straight through libpng, libjpeg, libwebp and
// libtiff, never through the command's own readers. Each subcommand exits 0
// when the check passes and 1 with a message when it fails.
//
//   make KIND FILE EXPECTED.png     FILE of that kind, and the RGBA pixels it
//                                   shows in EXPECTED.png; prints their WxH
//   same-rgba OUT EXPECTED          OUT shows EXPECTED's pixels: colours
//                                   exactly, or where EXPECTED has alpha, the
//                                   alpha exactly and the colours composited
//                                   over black within 1
//   close OUT EXPECTED MEAN         mean absolute difference of the colours
//                                   composited over black <= MEAN
//   edge-colour OUT RRGGBB MAX      every pixel that is not transparent has
//                                   the colour RRGGBB within MAX
//   layout FILE                     prints grey or colour, and +alpha
//   metadata FILE                   prints orientation=N icc=BYTES (N is 0
//                                   without EXIF)
//   progressive IN.png OUT.jpg SCANS
//                                   IN as a progressive JPEG: libjpeg's
//                                   usual scans (SCANS "usual") or one scan
//                                   per coefficient and colour ("many"); or
//                                   ("arithmetic") sequential and
//                                   arithmetic-coded
//   flat-jpeg OUT W H progressive|baseline
//                                   a grey-and-colour JPEG of that size
//   hostile-header tiff|gif|webp FILE H
//                                   a header that claims 16384xH pixels
//                                   over a few bytes of data
//   peak-rss COMMAND...             runs COMMAND; prints its exit status and
//                                   its peak resident memory in MiB
//   limited MIB COMMAND...          runs COMMAND with its address space
//                                   limited to MIB; exits with its status
#include <cstdio>

#include <gif_lib.h>
// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace {

using file_bytes::Bytes;

// Ends the process without unwinding, so callers leave files and codec objects open on failure.
// Functions such as decodeAny and main rely on the noreturn mark: their last statement is a call
// to fail, with no value returned after it.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "format_check: %s\n", message.c_str());
  std::exit(1);
}

// Binds the shared helper to this program's fail. The helper uses its FILE pointer straight after
// the open check, so the function handed to it must not return.
Bytes readFile(const std::string& path) { return file_bytes::readFile(path, fail); }

void writeFile(const std::string& path, const Bytes& bytes) {
  file_bytes::writeFile(path, bytes, fail);
}

// Red, green, blue, alpha bytes, row 0 first.
struct Rgba {
  // The pixels hold width x height x 4 bytes with no padding between rows. Code that changes the
  // size must make a new Rgba, as orient does, rather than set these fields alone.
  int32_t width = 0, height = 0;
  Bytes pixels;
  // The comparisons go by the alpha bytes, not by this flag. Of the subcommands, layout reads it,
  // for a WebP file.
  bool alpha = false;  // some pixel may be transparent

  Rgba() = default;
  // Every byte starts at 255, an opaque white picture. Code that fills in just three colour bytes,
  // such as decodeJpegRgb, decodeBmpFile and most makers, depends on this for its alpha. The cast
  // makes the product a size_t, so large sizes do not overflow 32 bits.
  Rgba(int32_t w, int32_t h) : width(w), height(h), pixels(size_t(w) * h * 4, 255) {}
  // There is no bounds check. In a picture 37 wide, at(2, 1) is byte (37 + 2) * 4 = 156.
  uint8_t* at(int32_t x, int32_t y) { return &pixels[(size_t(y) * width + x) * 4]; }
  const uint8_t* at(int32_t x, int32_t y) const {
    return &pixels[(size_t(y) * width + x) * 4];
  }
};

std::string sizeText(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// The colours of the test pictures, from the position, so that a swapped
// channel, a mirrored row or a shifted column shows.
void colourAt(int32_t x, int32_t y, uint8_t rgb[3]) {
  // The casts keep the low 8 bits, so the values wrap round. At x = 10, y = 2 the colour is 56,
  // then 259 which becomes 3, then 20 ^ 14 = 26.
  rgb[0] = uint8_t(x * 5 + y * 3);
  rgb[1] = uint8_t(y * 7 + 255 - x);
  rgb[2] = uint8_t((x * y) ^ (x + 2 * y));
}

// Alpha over its whole range, with fully transparent and opaque pixels.
uint8_t alphaAt(int32_t x, int32_t y) {
  // The order of the tests matters where both hold: (0, 0) is transparent, not opaque. (5, 1) has
  // x + 2y = 7 and gives 255, while (1, 1) meets neither test and gives 13 + 29 = 42.
  if ((x + y) % 5 == 0) return 0;
  if ((x + 2 * y) % 7 == 0) return 255;
  return uint8_t(x * 13 + y * 29);
}

// Gives the source picture and the expected one at once: lossless makers store these pixels and
// return the same object as what a decoder must show.
Rgba pattern(int32_t w, int32_t h, bool withAlpha) {
  Rgba picture(w, h);
  picture.alpha = withAlpha;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      colourAt(x, y, picture.at(x, y));
      // colourAt writes three bytes, so alpha is set on its own. Transparent pixels keep their
      // pattern colours here.
      picture.at(x, y)[3] = withAlpha ? alphaAt(x, y) : 255;
    }
  return picture;
}

// A palette picture's colour index and its colours.
int paletteIndexAt(int32_t x, int32_t y, int colours) { return (x * 3 + y * 5 + x / 4) % colours; }
// The products wrap at 256. As 37 is odd, all 256 indices of an 8-bit palette still get different
// grey levels, so a wrong index shows as a wrong level; index 7, for example, gives 259 - 256 = 3.
void paletteColour(int i, bool grey, uint8_t rgb[3]) {
  if (grey) {
    rgb[0] = rgb[1] = rgb[2] = uint8_t(i * 37);
    return;
  }
  rgb[0] = uint8_t(i * 37 + 11);
  rgb[1] = uint8_t(i * 91 + 3);
  rgb[2] = uint8_t(i * 53 + 200);
}

// Stores the expectation as an RGBA PNG, which same-rgba and close can later load through
// decodePngFile. PNG is lossless, so the pixels come back exactly.
void writeExpected(const std::string& path, const Rgba& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(picture.width);
  image.height = uint32_t(picture.height);
  image.format = PNG_FORMAT_RGBA;
  // The zero row stride tells libpng that the rows are packed without gaps, which is how Rgba
  // keeps them. The call returns zero on failure and leaves the reason in image.message.
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr))
    fail(path + ": " + image.message);
}

// ---- BMP ----

void put16(Bytes& b, size_t at, uint32_t v) {
  // Little-endian, as BMP fields are; bits above the low 16 are dropped. The buffer must already
  // reach at + 1, since nothing here grows it.
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  // A negative number cast to uint32_t is stored as its two's complement, which is how makeBmp
  // writes the negative height of a top-down bitmap.
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A bitmap of depth bits: variant "bottom-up", "top-down", "565" (16 bits
// with masks after a 40-byte header) or "core" (the 12-byte header).
Rgba makeBmp(const std::string& path, int depth, const std::string& variant, bool grey) {
  // The odd width leaves rows that end inside a byte at 1 and 4 bits, and rows that need padding
  // at 24 bits, so both cases are covered.
  const int32_t w = 37, h = 21;
  const bool core = variant == "core", topDown = variant == "top-down", masks = variant == "565";
  // Depths up to 8 get a full palette, 2, 16 or 256 entries for 1, 4 or 8 bits. Zero colours means
  // that the pixels hold their colours themselves.
  const int colours = depth <= 8 ? 1 << depth : 0;
  const size_t infoSize = core ? 12 : 40;
  const size_t entryBytes = core ? 3 : 4;
  const size_t tables = (masks ? 12 : 0) + size_t(colours) * entryBytes;
  // The pixel data follows the 14-byte file header, the info header and the masks or palette. An
  // 8-bit file starts its pixels at 14 + 40 + 256 * 4 = 1078, the core form at 14 + 12 + 256 * 3 =
  // 794, and the 565 form at 14 + 40 + 12 = 66.
  const size_t offset = 14 + infoSize + tables;
  // Rows are rounded up to a multiple of 4 bytes. At 24 bits, 37 pixels take 888 bits: (888 + 31)
  // / 32 * 4 = 112 bytes for 111 bytes of colour.
  const size_t stride = (size_t(w) * depth + 31) / 32 * 4;
  // The zero fill supplies the row padding and the fourth byte of palette entries, and the packed
  // indices below are ORed into it.
  Bytes b(offset + stride * h, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, uint32_t(offset));
  put32(b, 14, uint32_t(infoSize));
  // The 12-byte header has 16-bit sizes and no fields for compression or palette size, so the
  // palette must have the full count for its depth.
  if (core) {
    put16(b, 18, w);
    put16(b, 20, h);
    put16(b, 22, 1);
    put16(b, 24, uint32_t(depth));
  } else {
    put32(b, 18, uint32_t(w));
    // A negative height marks rows stored from the top down. The row address in the pixel loop
    // must make the same choice, or the picture comes out upside down.
    put32(b, 22, uint32_t(topDown ? -h : h));
    put16(b, 26, 1);
    put16(b, 28, uint32_t(depth));
    // Compression 3 is BI_BITFIELDS, which says that channel masks follow the header; 0 is plain
    // BI_RGB, where 16-bit pixels are 5-5-5.
    put32(b, 30, masks ? 3 : 0);
    put32(b, 46, uint32_t(colours));
  }
  if (masks) {
    // The red, green and blue masks, directly after the 40-byte header at 14 + 40 = 54. They must
    // agree with the shifts that pack the 5-6-5 pixels below.
    put32(b, 54, 0xF800);
    put32(b, 58, 0x07E0);
    put32(b, 62, 0x001F);
  }
  for (int i = 0; i < colours; ++i) {
    uint8_t rgb[3];
    paletteColour(i, grey, rgb);
    const size_t at = 14 + infoSize + size_t(i) * entryBytes;
    // Palette entries are stored blue first, in 3 bytes for the core header and 4 otherwise.
    b[at] = rgb[2];
    b[at + 1] = rgb[1];
    b[at + 2] = rgb[0];
  }
  Rgba expected(w, h);
  for (int32_t y = 0; y < h; ++y) {
    // In a bottom-up file, picture row 0 goes into the last stored row, number 20 of 0 to 20.
    uint8_t* row = &b[offset + stride * size_t(topDown ? y : h - 1 - y)];
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* e = expected.at(x, y);
      if (depth <= 8) {
        const int index = paletteIndexAt(x, y, colours);
        paletteColour(index, grey, e);
        const size_t bit = size_t(x) * depth;
        // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 3 starts at bit
        // 12, so it goes into byte 1 with shift 8 - 4 - 4 = 0; at 1 bit it goes into byte 0 with
        // shift 4.
        row[bit / 8] |= uint8_t(index << (8 - depth - bit % 8));
        continue;
      }
      uint8_t rgb[3];
      colourAt(x, y, rgb);
      if (depth == 16) {
        // 5 bits a channel, or 5-6-5; stored values widened to 8 bits.
        const uint32_t r = rgb[0] >> 3, g = masks ? rgb[1] >> 2 : rgb[1] >> 3, b5 = rgb[2] >> 3;
        const uint32_t v = masks ? r << 11 | g << 5 | b5 : r << 10 | g << 5 | b5;
        row[x * 2] = uint8_t(v);
        row[x * 2 + 1] = uint8_t(v >> 8);
        // The expected value is the rounded one, not the stored bits repeated. A 5-bit 3 gives 3 *
        // 255 / 31 = 24.7, so 25, while repeating the bits would give 24 and fail the exact
        // comparison of opaque pixels.
        e[0] = uint8_t(std::lround(r * 255.0 / 31));
        e[1] = uint8_t(std::lround(g * 255.0 / (masks ? 63 : 31)));
        e[2] = uint8_t(std::lround(b5 * 255.0 / 31));
      } else {
        const size_t bytes = size_t(depth) / 8;
        row[x * bytes] = rgb[2];
        row[x * bytes + 1] = rgb[1];
        row[x * bytes + 2] = rgb[0];
        if (depth == 32) row[x * bytes + 3] = 0x77;  // unused without an alpha mask
        std::memcpy(e, rgb, 3);
      }
    }
  }
  writeFile(path, b);
  return expected;
}

// ---- JPEG ----

struct JpegErrors {
  jpeg_error_mgr manager;
};

// Takes the place of libjpeg's error_exit, which must not return to the library. As fail ends the
// process, the functions using it need no setjmp or cleanup path.
[[noreturn]] void jpegFailed(j_common_ptr codec) {
  char text[JMSG_LENGTH_MAX];
  (*codec->err->format_message)(codec, text);
  fail(std::string("libjpeg: ") + text);
}

// A well-formed ICC profile: its 128-byte header, the white point and a
// private tag of noise. (libpng drops an iCCP chunk that compresses to
// fewer than about 80 bytes, so the noise makes it as large as a real one.)
Bytes iccProfile(const char* space = "RGB ") {
  // The size is the sum of its parts: a 128-byte header, a 4-byte tag count and two 12-byte tag
  // entries reach 156, the white point takes 20 bytes to 176, and the noise 320 to 496. A change
  // to one part must be carried into the offsets below.
  Bytes icc(496, 0);
  auto be32 = [&](size_t at, uint32_t v) {
    // ICC numbers are big-endian, the reverse of put32 above.
    for (int i = 0; i < 4; ++i) icc[at + i] = uint8_t(v >> (24 - 8 * i));
  };
  be32(0, uint32_t(icc.size()));
  be32(8, 0x02100000);
  std::memcpy(&icc[12], "mntr", 4);
  // Copies exactly four characters, so a shorter name needs its padding, as in "RGB " with a
  // space. It should match the samples of the file that carries the profile: makeCmykJpeg passes
  // "CMYK".
  std::memcpy(&icc[16], space, 4);  // the colour space
  std::memcpy(&icc[20], "XYZ ", 4);
  std::memcpy(&icc[36], "acsp", 4);
  be32(68, 0x0000F6D6);  // the D50 illuminant
  be32(72, 0x00010000);
  be32(76, 0x0000D32D);
  be32(128, 2);  // two tags: the white point at 156, 20 bytes
  std::memcpy(&icc[132], "wtpt", 4);
  be32(136, 156);
  be32(140, 20);
  std::memcpy(&icc[144], "zlnz", 4);  // and the noise at 176, 320 bytes
  be32(148, 176);
  be32(152, 320);
  std::memcpy(&icc[156], "XYZ ", 4);
  be32(164, 0x0000F6D6);
  be32(168, 0x00010000);
  be32(172, 0x0000D32D);
  // The fixed seed makes the profile the same on every run. The high byte of each step is used
  // because the low bits of such a generator repeat after short periods.
  uint32_t noise = 12345;
  for (size_t i = 176; i < icc.size(); ++i) {
    noise = noise * 1103515245u + 12345u;
    icc[i] = uint8_t(noise >> 24);
  }
  return icc;
}

// An EXIF block holding only the orientation, in either byte order.
Bytes exifBlock(int orientation, bool bigEndian) {
  Bytes exif;
  // Appends one 16-bit number in the chosen byte order. add32 builds on it and also orders the
  // halves, so 8 becomes 08 00 00 00 after II and 00 00 00 08 after MM.
  auto add16 = [&](uint32_t v) {
    const uint8_t hi = uint8_t(v >> 8), lo = uint8_t(v);
    exif.push_back(bigEndian ? hi : lo);
    exif.push_back(bigEndian ? lo : hi);
  };
  auto add32 = [&](uint32_t v) {
    add16(bigEndian ? v >> 16 : v & 0xFFFF);
    add16(bigEndian ? v & 0xFFFF : v >> 16);
  };
  exif.push_back(bigEndian ? 'M' : 'I');
  exif.push_back(bigEndian ? 'M' : 'I');
  // The TIFF signature number, which follows the byte-order mark. Offsets in the block count from
  // that mark, so the directory at 8 begins right after this 8-byte header.
  add16(42);
  add32(8);       // the first directory
  add16(1);       // of one entry:
  add16(0x0112);  // the orientation,
  add16(3);       // a SHORT,
  add32(1);       // one of them,
  // A SHORT sits in the first two bytes of the 4-byte value field in either byte order, with zero
  // after it. Writing it through add32 would put it in the wrong half of a big-endian block.
  add16(uint32_t(orientation));
  add16(0);
  add32(0);  // no next directory
  return exif;
}

// Counts the components stored in the file from the header alone, without decoding. layout needs
// this number because decodeJpegRgb turns grey files into RGB.
int jpegComponents(const std::string& path) {
  const Bytes file = readFile(path);
  jpeg_decompress_struct codec;
  JpegErrors errors;
  codec.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFailed;
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&codec, TRUE);
  const int components = codec.num_components;
  jpeg_destroy_decompress(&codec);
  return components;
}

// Decodes a JPEG with libjpeg as it stores its samples: 1, 3 or 4 (CMYK) a pixel.
Bytes decodeJpegSamples(const std::string& path, int32_t& w, int32_t& h, int& components,
                        J_COLOR_SPACE want, bool& adobe) {
  // libjpeg reads straight from this buffer, so it has to stay alive until the decompressor is
  // destroyed.
  const Bytes file = readFile(path);
  jpeg_decompress_struct codec;
  JpegErrors errors;
  codec.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFailed;
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&codec, TRUE);
  // Goes between the two calls: reading the header sets a default output space, and starting the
  // decompressor fixes the choice. Asking for JCS_CMYK also makes libjpeg turn YCCK back into
  // CMYK.
  codec.out_color_space = want;
  jpeg_start_decompress(&codec);
  // The output size and component count are filled in by jpeg_start_decompress, so the sample
  // buffer cannot be sized earlier.
  w = int32_t(codec.output_width);
  h = int32_t(codec.output_height);
  components = codec.output_components;
  adobe = codec.saw_Adobe_marker;
  Bytes samples(size_t(w) * h * components);
  while (codec.output_scanline < codec.output_height) {
    // jpeg_read_scanlines advances output_scanline, which both moves this row pointer on and ends
    // the loop.
    JSAMPROW row = &samples[size_t(codec.output_scanline) * w * components];
    jpeg_read_scanlines(&codec, &row, 1);
  }
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return samples;
}

// Ignores any EXIF orientation, since libjpeg does not apply it; makeExifJpeg turns the result
// itself.
Rgba decodeJpegRgb(const std::string& path) {
  int32_t w, h;
  int components;
  bool adobe;
  const Bytes rgb = decodeJpegSamples(path, w, h, components, JCS_RGB, adobe);
  Rgba picture(w, h);
  // JCS_RGB output has three bytes a pixel. Copying just those leaves the alpha at the
  // constructor's 255.
  for (size_t i = 0; i < size_t(w) * h; ++i) std::memcpy(&picture.pixels[i * 4], &rgb[i * 3], 3);
  return picture;
}

// Writes a JPEG of w x h pixels of components samples in space: configure
// adjusts the compressor after its defaults, afterStart writes markers, and
// rowAt(y) gives row y's samples.
template <typename Configure, typename AfterStart, typename RowAt>
void compressJpeg(const std::string& path, int32_t w, int32_t h, int components,
                  J_COLOR_SPACE space, Configure configure, AfterStart afterStart, RowAt rowAt) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  jpeg_compress_struct codec;
  JpegErrors errors;
  codec.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFailed;
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, out);
  codec.image_width = JDIMENSION(w);
  codec.image_height = JDIMENSION(h);
  codec.input_components = components;
  codec.in_color_space = space;
  // The defaults depend on the input colour space set just above, and they overwrite other
  // settings, so configure has to come after this call.
  jpeg_set_defaults(&codec);
  configure(codec);
  jpeg_start_compress(&codec, TRUE);
  // Extra markers belong between the start of compression and the first row; libjpeg refuses them
  // once rows have been written.
  afterStart(codec);
  while (codec.next_scanline < codec.image_height) {
    // Rows are asked for singly, in order from 0. The pointer must stay valid just for the write
    // that follows, so flatJpeg can hand over the same row each time.
    JSAMPROW row = rowAt(int32_t(codec.next_scanline));
    jpeg_write_scanlines(&codec, &row, 1);
  }
  // Writes out the remaining data, and in a progressive file the scans themselves, so the file may
  // be closed only after it.
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  std::fclose(out);
}

// Writes samples (components a pixel, in space) as a JPEG.
void writeJpeg(const std::string& path, const Bytes& samples, int32_t w, int32_t h, int components,
               J_COLOR_SPACE space, J_COLOR_SPACE stored, bool adobeMarker, int quality,
               const Bytes& exif, const Bytes& icc) {
  compressJpeg(
      path, w, h, components, space,
      [&](jpeg_compress_struct& codec) {
        // This call also sets the Adobe marker flag by its own rule for the colour space. The flag
        // must therefore be set after it, or a plain CMYK file would carry the marker.
        jpeg_set_colorspace(&codec, stored);
        codec.write_Adobe_marker = adobeMarker;
        jpeg_set_quality(&codec, quality, TRUE);
      },
      [&](jpeg_compress_struct& codec) {
        if (!exif.empty()) {
          // The six-byte prefix that marks an APP1 segment as EXIF. metadata skips the same six
          // bytes when it reads the block back.
          Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
          app1.insert(app1.end(), exif.begin(), exif.end());
          jpeg_write_marker(&codec, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
        }
        // Goes into APP2 markers, which libjpeg splits when a profile is too long for one. An
        // empty profile or EXIF block writes no marker.
        if (!icc.empty()) jpeg_write_icc_profile(&codec, icc.data(), unsigned(icc.size()));
      },
      [&](int32_t y) { return const_cast<JSAMPROW>(&samples[size_t(y) * w * components]); });
}

// CMYK as Adobe's applications write it (inks inverted, with the Adobe
// marker), as YCCK, or plain (no marker, 0 is no ink); the expected colours
// from the samples libjpeg decodes, each channel the paper its ink leaves
// times the paper the black ink leaves.
Rgba makeCmykJpeg(const std::string& path, const std::string& variant) {
  const int32_t w = 48, h = 32;
  const bool plain = variant == "plain";
  Bytes cmyk(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t rgb[3];
      colourAt(x, y, rgb);
      uint8_t* p = &cmyk[(size_t(y) * w + x) * 4];
      const uint8_t ink[4] = {uint8_t(255 - rgb[0]), uint8_t(255 - rgb[1]), uint8_t(255 - rgb[2]),
                              uint8_t(x * 4)};
      // In the inverted form the two subtractions cancel, so the first three samples are the RGB
      // values themselves and the fourth is 255 - 4x.
      for (int c = 0; c < 4; ++c) p[c] = plain ? ink[c] : uint8_t(255 - ink[c]);
    }
  writeJpeg(path, cmyk, w, h, 4, JCS_CMYK, variant == "ycck" ? JCS_YCCK : JCS_CMYK, !plain, 95, {},
            iccProfile("CMYK"));
  int32_t dw, dh;
  int components;
  bool adobe;
  // JPEG is lossy, so the expectation is built from the samples that the file really holds, not
  // from those put in.
  const Bytes decoded = decodeJpegSamples(path, dw, dh, components, JCS_CMYK, adobe);
  // The marker must be present exactly when the variant is not plain. Without this check the file
  // could test a different case from the one its name gives.
  if (adobe == plain) fail("the Adobe marker is not as asked");
  Rgba expected(w, h);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const uint8_t* p = &decoded[i * 4];
    // For paper 200 and black paper 204, the colour is 200 * 204 / 255 = 160. A plain file stores
    // these as inks 55 and 51, an inverted one as 200 and 204, and both branches reach the same
    // result.
    const double paperK = (plain ? 255 - p[3] : p[3]) / 255.0;
    for (int c = 0; c < 3; ++c)
      expected.pixels[i * 4 + c] = uint8_t(std::lround((plain ? 255 - p[c] : p[c]) * paperK));
  }
  return expected;
}

// The picture as its EXIF orientation shows it: first transposed (5 to 8),
// then mirrored left to right and top to bottom as the tag says.
Rgba orient(const Rgba& stored, int orientation) {
  // The three tables are indexed by the orientation itself, so it must lie in 0 to 8; entries 0
  // and 1 leave the picture as it is. Orientation 6 transposes and mirrors x: with 40x24 stored
  // pixels, the shown picture is 24x40 and its top left pixel is stored pixel (0, 23), a quarter
  // turn clockwise.
  static const bool transpose[9] = {false, false, false, false, false, true, true, true, true};
  static const bool mirrorX[9] = {false, false, true, true, false, false, true, true, false};
  static const bool mirrorY[9] = {false, false, false, true, true, false, false, true, true};
  Rgba t = stored;
  if (transpose[orientation]) {
    // Width and height change places, so the loops below must run over the new picture's size.
    t = Rgba(stored.height, stored.width);
    for (int32_t y = 0; y < t.height; ++y)
      for (int32_t x = 0; x < t.width; ++x) std::memcpy(t.at(x, y), stored.at(y, x), 4);
  }
  Rgba shown(t.width, t.height);
  for (int32_t y = 0; y < t.height; ++y)
    for (int32_t x = 0; x < t.width; ++x)
      std::memcpy(shown.at(x, y),
                  t.at(mirrorX[orientation] ? t.width - 1 - x : x,
                       mirrorY[orientation] ? t.height - 1 - y : y),
                  4);
  return shown;
}

// Even orientations get a big-endian EXIF block and odd ones a little-endian block, so a run over
// 1 to 8 covers both byte orders.
Rgba makeExifJpeg(const std::string& path, int orientation) {
  const int32_t w = 40, h = 24;
  Bytes rgb(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) colourAt(x * 6, y * 6, &rgb[(size_t(y) * w + x) * 3]);
  writeJpeg(path, rgb, w, h, 3, JCS_RGB, JCS_YCbCr, false, 100,
            exifBlock(orientation, orientation % 2 == 0), iccProfile());
  // Decoding the file just written takes the JPEG loss into the expectation, which leaves the turn
  // as the thing under test.
  return orient(decodeJpegRgb(path), orientation);
}

// ---- WebP ----

Rgba makeWebp(const std::string& path, bool alpha) {
  const Rgba picture = pattern(45, 29, alpha);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  config.exact = 1;  // keep the colours under transparent pixels
  WebPPicture webp;
  WebPPictureInit(&webp);
  // Must be set before the import, which otherwise converts the pixels to YUV and loses the exact
  // colours that the lossless file should keep.
  webp.use_argb = 1;
  webp.width = picture.width;
  webp.height = picture.height;
  WebPPictureImportRGBA(&webp, picture.pixels.data(), picture.width * 4);
  WebPMemoryWriter memory;
  WebPMemoryWriterInit(&memory);
  webp.writer = WebPMemoryWrite;
  webp.custom_ptr = &memory;
  if (!WebPEncode(&config, &webp)) fail("WebPEncode failed");
  // Copies the encoded bytes out before the writer's memory is released.
  writeFile(path, Bytes(memory.mem, memory.mem + memory.size));
  WebPMemoryWriterClear(&memory);
  WebPPictureFree(&webp);
  return picture;
}

// Two lossless frames; the reader shows the first.
Rgba makeAnimatedWebp(const std::string& path) {
  const Rgba first = pattern(45, 29, false);
  const Rgba second(45, 29);  // white
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(45, 29, &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  // Each frame is added with its start time in milliseconds, 0 and then 100.
  for (const Rgba* frame : {&first, &second}) {
    WebPPicture webp;
    WebPPictureInit(&webp);
    webp.use_argb = 1;
    webp.width = 45;
    webp.height = 29;
    WebPPictureImportRGBA(&webp, frame->pixels.data(), 45 * 4);
    if (!WebPAnimEncoderAdd(encoder, &webp, timestamp, &config)) fail("WebPAnimEncoderAdd failed");
    WebPPictureFree(&webp);
    timestamp += 100;
  }
  // A null frame ends the animation. Its timestamp, 200, gives the second frame its length of 100
  // ms.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  if (!WebPAnimEncoderAssemble(encoder, &data)) fail("WebPAnimEncoderAssemble failed");
  writeFile(path, Bytes(data.bytes, data.bytes + data.size));
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return first;
}

// ---- TIFF ----

// 8-bit RGB in strips of 7 rows (and stored turned, "rgb-orientation-6"),
// 8-bit RGB with unassociated alpha in 16x16 tiles, 8-bit RGB in
// uncompressed 16x16 tiles (as tiffcp -t -w 16 -l 16 writes them), 16-bit
// grey, or a 4-bit palette.
Rgba makeTiff(const std::string& path, const std::string& variant) {
  // Neither side is a multiple of 16 or 7, so the last tiles and the last strip are partly filled:
  // the tiles are 3 across and 2 down, and the strips have 7, 7, 7 and 2 rows.
  const int32_t w = 35, h = 23;
  const int orientation = variant == "rgb-orientation-6" ? 6 : 1;
  const bool rawTiles = variant == "rgb-tiled-uncompressed";
  const bool alpha = variant == "rgba-tiled", grey = variant == "grey16",
             palette = variant == "palette4", tiled = alpha || rawTiles;
  // Serves first as the source of the samples. The grey and palette cases overwrite its pixels
  // with what their stored form shows.
  Rgba expected = pattern(w, h, alpha);
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) fail("cannot write " + path);
  const uint16_t samples = grey || palette ? 1 : alpha ? 4 : 3;
  const uint16_t bits = grey ? 16 : palette ? 4 : 8;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               grey ? PHOTOMETRIC_MINISBLACK : palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, rawTiles ? COMPRESSION_NONE : COMPRESSION_LZW);
  if (orientation != 1) TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
  if (alpha) {
    const uint16_t unassociated = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &unassociated);
  }
  if (tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 7u);
  }
  std::vector<uint16_t> map[3];
  if (palette) {
    for (auto& m : map) m.assign(16, 0);
    for (int i = 0; i < 16; ++i) {
      uint8_t rgb[3];
      paletteColour(i, false, rgb);
      // TIFF colour maps hold 16-bit values. A factor of 257 repeats the byte in both halves, 200
      // becoming 51400 or 0xC8C8, and takes 255 to the full 65535.
      for (int c = 0; c < 3; ++c) map[c][i] = uint16_t(rgb[c] * 257);
    }
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  // Rows of samples as stored.
  const size_t rowBytes = (size_t(w) * samples * bits + 7) / 8;
  Bytes image(rowBytes * h, 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = &image[rowBytes * y];
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* e = expected.at(x, y);
      if (grey) {
        // 16-bit levels that are whole multiples of 257, so that every
        // rounding to 8 bits agrees.
        const uint16_t level = uint16_t(e[1] * 257);
        std::memcpy(&row[x * 2], &level, 2);  // the host's order, as libtiff writes it
        e[0] = e[2] = e[1];
      } else if (palette) {
        const int index = paletteIndexAt(x, y, 16);
        // Two pixels share a byte, the even column in its high half: x = 3 goes into the low half
        // of byte 1. The OR needs the zeroed buffer.
        row[x / 2] |= uint8_t(index << (x % 2 ? 0 : 4));
        paletteColour(index, false, e);
      } else {
        // Works for both RGB and RGBA because the expected pixels have the same channel order and
        // samples is 3 or 4.
        std::memcpy(&row[x * samples], e, samples);
      }
    }
  }
  if (tiled) {
    Bytes tile(16 * 16 * samples);
    for (uint32_t ty = 0; ty < uint32_t(h); ty += 16)
      for (uint32_t tx = 0; tx < uint32_t(w); tx += 16) {
        // A tile is written at its full 16x16 size even at the picture's edge. Clearing it first
        // keeps pixels of the previous tile out of the part beyond the edge.
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t y = ty; y < std::min<uint32_t>(ty + 16, h); ++y)
          for (uint32_t x = tx; x < std::min<uint32_t>(tx + 16, w); ++x)
            std::memcpy(&tile[((y - ty) * 16 + (x - tx)) * samples],
                        &image[rowBytes * y + x * samples], samples);
        TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
      }
  } else {
    for (int32_t y = 0; y < h; ++y) TIFFWriteScanline(tiff, &image[rowBytes * y], uint32_t(y), 0);
  }
  TIFFClose(tiff);
  // The file keeps its pixels as stored and just carries the tag, while the expectation is turned.
  // For orientation 6 it is 23x35, and make prints that size.
  return orient(expected, orientation);
}

// ---- GIF ----

// 64 colours over the whole canvas, the same interlaced, or a frame smaller
// than its canvas with a transparent colour.
Rgba makeGif(const std::string& path, const std::string& variant) {
  const bool interlaced = variant == "interlaced", framed = variant == "framed";
  const int32_t w = 41, h = 27;
  // The frame covers columns 5 to 24 and rows 7 to 17 of the 41x27 canvas, leaving a border on all
  // four sides.
  const int32_t fx = framed ? 5 : 0, fy = framed ? 7 : 0;
  const int32_t fw = framed ? 20 : w, fh = framed ? 11 : h;
  // Indices are zero or more, so -1 matches none of them and the other variants have no
  // transparent pixels.
  const int transparent = framed ? 3 : -1;
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) fail("cannot write " + path);
  ColorMapObject* map = GifMakeMapObject(64, nullptr);
  for (int i = 0; i < 64; ++i) {
    uint8_t rgb[3];
    paletteColour(i, false, rgb);
    map->Colors[i] = {rgb[0], rgb[1], rgb[2]};
  }
  // Selects GIF89a, the version that defines the graphic control extension used below.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 6, 0, map);
  if (framed) {
    // The four bytes are the flags, two bytes of delay and the transparent index. The extension
    // applies to the image that follows, so it has to be written before the image descriptor.
    GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};  // transparency on
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  }
  EGifPutImageDesc(gif, fx, fy, fw, fh, interlaced, nullptr);
  Rgba expected(w, h);
  expected.alpha = framed;
  // Canvas outside the frame is expected as transparent black, not in a palette colour.
  if (framed) std::fill(expected.pixels.begin(), expected.pixels.end(), 0);
  std::vector<int32_t> order;
  if (interlaced) {
    // The four interlace passes. With 27 rows the first takes 0, 8, 16 and 24, the second 4, 12
    // and 20, and the last two the remaining even rows and then the odd ones.
    const int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int32_t y = starts[pass]; y < fh; y += steps[pass]) order.push_back(y);
  } else {
    for (int32_t y = 0; y < fh; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> line{std::vector<GifPixelType>(size_t(fw))};
  // EGifPutLine stores lines in the order it gets them, so an interlaced file needs its rows
  // handed over in pass order. Indices and expected pixels still go by the true row y.
  for (int32_t y : order) {
    for (int32_t x = 0; x < fw; ++x) {
      const int index = paletteIndexAt(x, y, 64);
      line[size_t(x)] = GifPixelType(index);
      uint8_t* e = expected.at(fx + x, fy + y);
      if (index == transparent) {
        std::memset(e, 0, 4);
      } else {
        paletteColour(index, false, e);
        e[3] = 255;
      }
    }
    EGifPutLine(gif, line.data(), fw);
  }
  // A second frame, which the reader must not show.
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  // This frame fills the whole canvas with index 1, so drawing it over the first would change
  // nearly all of the picture.
  std::vector<GifPixelType> other(size_t(w), 1);
  for (int32_t y = 0; y < h; ++y) EGifPutLine(gif, other.data(), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return expected;
}

// ---- PNG ----

// 16-bit RGB, interlaced 8-bit RGB, 8- and 2-bit grey, 16-bit grey with
// alpha, or a palette with transparent entries (tRNS).
Rgba makePng(const std::string& path, const std::string& variant) {
  // 33 columns leave a partly used last byte at 2 bits, (33 * 2 + 7) / 8 = 9 bytes, and a size
  // that is no multiple of Adam7's 8x8 block.
  const int32_t w = 33, h = 19;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point. As fail then exits, no local variable is
  // used after such a jump.
  if (setjmp(png_jmpbuf(png))) fail("libpng failed writing " + path);
  png_init_io(png, out);
  const bool sixteen = variant == "rgb16" || variant == "grey-alpha16";
  const bool grey = variant.rfind("grey", 0) == 0, alpha = variant == "grey-alpha16";
  const bool palette = variant == "palette-trns", interlaced = variant == "interlaced";
  const int bits = sixteen ? 16 : variant == "grey2" ? 2 : 8;
  const int type = palette ? PNG_COLOR_TYPE_PALETTE
                   : grey  ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                           : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, uint32_t(w), uint32_t(h), bits, type,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[32];
  png_byte trns[32];
  if (palette) {
    for (int i = 0; i < 32; ++i) {
      uint8_t rgb[3];
      paletteColour(i, false, rgb);
      colours[i] = {rgb[0], rgb[1], rgb[2]};
      // Runs from 0 for entry 0 to 248 for entry 31, so the picture has fully transparent pixels
      // and many partly transparent ones but no opaque ones.
      trns[i] = uint8_t(i * 8);
    }
    png_set_PLTE(png, info, colours, 32);
    png_set_tRNS(png, info, trns, 32, nullptr);
  }
  png_write_info(png, info);
  // Samples stored for each pixel: one for a palette index or plain grey, two for grey with alpha,
  // three for RGB.
  const int channels = palette || (grey && !alpha) ? 1 : grey ? 2 : 3;
  const size_t rowBytes = (size_t(w) * channels * bits + 7) / 8;
  std::vector<Bytes> rows(size_t(h), Bytes(rowBytes, 0));
  Rgba expected(w, h);
  expected.alpha = alpha || palette;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* e = expected.at(x, y);
      Bytes& row = rows[size_t(y)];
      uint8_t rgb[3];
      colourAt(x, y, rgb);
      if (palette) {
        const int index = paletteIndexAt(x, y, 32);
        row[size_t(x)] = uint8_t(index);
        std::memcpy(e, &colours[index], 3);
        e[3] = trns[index];
      } else if (bits == 2) {
        const int level = (x + y) % 4;
        // The leftmost pixel takes the top two bits: x = 5 goes into byte 1 with shift 4. Its
        // level then widens by 85, so 0 to 3 become 0, 85, 170 and 255.
        row[size_t(x) / 4] |= uint8_t(level << (6 - 2 * (x % 4)));
        e[0] = e[1] = e[2] = uint8_t(level * 85);
      } else if (sixteen) {
        // Levels that are not multiples of 257: the reader must round.
        for (int c = 0; c < channels; ++c) {
          const uint16_t level =
              uint16_t(grey ? (c == 0 ? rgb[1] * 256 + x * 7 : alphaAt(x, y) * 257)
                            : rgb[c] * 256 + (x * 31 + y * 17 + c * 101) % 256);
          // PNG stores 16-bit samples with the high byte first.
          row[size_t(x) * channels * 2 + size_t(c) * 2] = uint8_t(level >> 8);
          row[size_t(x) * channels * 2 + size_t(c) * 2 + 1] = uint8_t(level);
          // Rounds over the full range and does not just drop the low byte: level 4863 is 0x12FF,
          // whose high byte is 18, but 4863 * 255 / 65535 = 18.9 gives 19.
          const uint8_t eight = uint8_t(std::lround(level * 255.0 / 65535));
          if (grey && c == 0) e[0] = e[1] = e[2] = eight;
          else if (grey) e[3] = eight;
          else e[c] = eight;
        }
      } else if (grey) {
        row[size_t(x)] = rgb[1];
        e[0] = e[1] = e[2] = rgb[1];
      } else {
        std::memcpy(&row[size_t(x) * 3], rgb, 3);
        std::memcpy(e, rgb, 3);
      }
    }
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  // Takes pointers to complete rows and makes the seven passes of an interlaced file from them
  // itself, so the rows are built the same way for either kind.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
  return expected;
}

// ---- Decoding outputs ----

bool startsWith(const Bytes& b, const char* magic, size_t n) {
  // The size is tested first, so a file shorter than the signature simply does not match.
  return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

Rgba decodePngFile(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path + ": " + image.message);
  Rgba picture{int32_t(image.width), int32_t(image.height)};
  // Has to be read before the next line replaces the format: until then it describes the file,
  // afterwards the output that is asked for.
  picture.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    fail(path + ": " + image.message);
  return picture;
}

Rgba decodeWebpFile(const std::string& path) {
  const Bytes file = readFile(path);
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(file.data(), file.size(), &features) != VP8_STATUS_OK)
    fail(path + ": bad WebP");
  Rgba picture(features.width, features.height);
  picture.alpha = features.has_alpha;
  // The stride and buffer size come from the features read above, so the decoded rows fill the
  // picture exactly.
  if (!WebPDecodeRGBAInto(file.data(), file.size(), picture.pixels.data(), picture.pixels.size(),
                          picture.width * 4))
    fail(path + ": WebP does not decode");
  return picture;
}

// The 8-bit grey or RGB TIFF files the command writes, with or without alpha.
Rgba decodeTiffFile(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  if (!tiff) fail(path + ": bad TIFF");
  uint32_t w = 0, h = 0;
  uint16_t samples = 1, bits = 8, extra = 0, photometric = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  // The Defaulted calls supply the standard's value when the tag is absent, for example one sample
  // a pixel.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  if (bits != 8) fail(path + ": not 8-bit");
  Rgba picture{int32_t(w), int32_t(h)};
  picture.alpha = extra == 1;
  // The samples left after the extra ones: 1 for grey and 3 for RGB. The first extra sample comes
  // right after them, so this is also the position of alpha.
  const int colours = samples - extra;
  Bytes row(size_t(w) * samples);
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) fail(path + ": TIFF row does not decode");
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = picture.at(int32_t(x), int32_t(y));
      const uint8_t* s = &row[size_t(x) * samples];
      // Grey is spread over all three channels, so grey and colour files can be compared in the
      // same way.
      for (int c = 0; c < 3; ++c) p[c] = s[colours == 1 ? 0 : c];
      p[3] = extra ? s[colours] : 255;
    }
  }
  TIFFClose(tiff);
  return picture;
}

// The 32-bit BI_RGB bitmaps the command writes.
Rgba decodeBmpFile(const std::string& path) {
  const Bytes b = readFile(path);
  // Each byte is widened to uint32_t before its shift, which keeps a high byte of 128 or more from
  // shifting into an int's sign bit.
  auto le32 = [&](size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
  };
  const int32_t w = int32_t(le32(18)), h = int32_t(le32(22));
  Rgba picture(w, h);
  const size_t offset = le32(10);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Expects a positive height with rows from the bottom up, and four bytes a pixel, which need
      // no row padding.
      const uint8_t* s = &b[offset + (size_t(h - 1 - y) * w + x) * 4];
      uint8_t* p = picture.at(x, y);
      // Swaps blue-first storage to red first. The fourth byte is not read, so alpha stays 255.
      p[0] = s[2];
      p[1] = s[1];
      p[2] = s[0];
    }
  return picture;
}

// Chooses the decoder by the file's first bytes and not by its name, so an output in the wrong
// format is still decoded as what it is.
Rgba decodeAny(const std::string& path) {
  const Bytes head = readFile(path);
  if (startsWith(head, "\x89PNG", 4)) return decodePngFile(path);
  if (startsWith(head, "\xFF\xD8", 2)) return decodeJpegRgb(path);
  if (startsWith(head, "RIFF", 4)) return decodeWebpFile(path);
  if (startsWith(head, "II", 2) || startsWith(head, "MM", 2)) return decodeTiffFile(path);
  if (startsWith(head, "BM", 2)) return decodeBmpFile(path);
  fail(path + ": unknown format");
}

// Rounds c * a / 255 to the nearest whole number: 200 at alpha 128 gives (25600 + 127) / 255 =
// 100. Alpha 255 returns c unchanged and alpha 0 returns 0.
uint32_t overBlack(uint32_t c, uint32_t a) { return (c * a + 127) / 255; }

std::string pixelText(const uint8_t* p) {
  return "rgba(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
         "," + std::to_string(p[3]) + ")";
}

int sameRgba(char** argv) {
  const Rgba actual = decodeAny(argv[0]);
  const Rgba expected = decodeAny(argv[1]);
  if (actual.width != expected.width || actual.height != expected.height)
    fail(std::string(argv[0]) + ": size " + sizeText(actual.width, actual.height) + ", expected " +
         sizeText(expected.width, expected.height));
  for (int32_t y = 0; y < actual.height; ++y)
    for (int32_t x = 0; x < actual.width; ++x) {
      const uint8_t* a = actual.at(x, y);
      const uint8_t* e = expected.at(x, y);
      // Alpha has no tolerance. The loop below stops at the first channel that differs.
      bool same = a[3] == e[3];
      for (int c = 0; c < 3 && same; ++c)
        same = e[3] == 255 ? a[c] == e[c]
                           : std::abs(int(overBlack(a[c], a[3])) - int(overBlack(e[c], e[3]))) <= 1;
      if (!same)
        fail(std::string(argv[0]) + ": pixel (" + std::to_string(x) + "," + std::to_string(y) +
             ") is " + pixelText(a) + ", expected " + pixelText(e));
    }
  return 0;
}

int closeEnough(char** argv) {
  const Rgba actual = decodeAny(argv[0]);
  const Rgba expected = decodeAny(argv[1]);
  // The sum below uses one index for both pictures, so it depends on the sizes being equal.
  if (actual.width != expected.width || actual.height != expected.height) fail("sizes differ");
  double sum = 0;
  for (size_t i = 0; i < actual.pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c)
      sum += std::abs(int(overBlack(actual.pixels[i + c], actual.pixels[i + 3])) -
                      int(overBlack(expected.pixels[i + c], expected.pixels[i + 3])));
  // The average runs over three channels a pixel. Alpha is not compared directly; a difference in
  // it counts through the composited colours.
  const double mean = sum / (actual.pixels.size() / 4 * 3);
  if (mean > std::atof(argv[2]))
    fail(std::string(argv[0]) + ": mean difference " + std::to_string(mean) + " above " + argv[2]);
  return 0;
}

int edgeColour(char** argv) {
  const Rgba actual = decodeAny(argv[0]);
  const unsigned colour = unsigned(std::strtoul(argv[1], nullptr, 16));
  const int most = std::atoi(argv[2]);
  // Splits the hexadecimal number into channels: FF8000 becomes 255, 128 and 0.
  const int want[3] = {int(colour >> 16 & 255), int(colour >> 8 & 255), int(colour & 255)};
  int partly = 0;
  for (int32_t y = 0; y < actual.height; ++y)
    for (int32_t x = 0; x < actual.width; ++x) {
      const uint8_t* p = actual.at(x, y);
      // A fully transparent pixel shows no colour, so whatever it stores is accepted.
      if (p[3] == 0) continue;
      partly += p[3] != 255;
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - want[c]) > most)
          fail(std::string(argv[0]) + ": pixel (" + std::to_string(x) + "," + std::to_string(y) +
               ") is " + pixelText(p));
    }
  // Partly transparent pixels are where scaling could mix in a wrong colour. A picture without
  // them would pass and prove nothing, so it counts as a failure.
  if (partly == 0) fail(std::string(argv[0]) + ": no partly transparent pixel to check");
  return 0;
}

int layout(char** argv) {
  const std::string path = argv[0];
  const Bytes head = readFile(path);
  bool grey = false, alpha = false;
  if (startsWith(head, "\x89PNG", 4)) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) fail(path + ": " + image.message);
    // After the begin call the format still describes the file itself, so these flags tell how it
    // was stored.
    grey = !(image.format & PNG_FORMAT_FLAG_COLOR);
    alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
    // Releases what the begin call allocated, as no finish call follows to do it.
    png_image_free(&image);
  } else if (startsWith(head, "\xFF\xD8", 2)) {
    // A JPEG has no alpha, so just the component count matters.
    grey = jpegComponents(path) == 1;
  } else if (startsWith(head, "RIFF", 4)) {
    alpha = decodeWebpFile(path).alpha;
  } else {
    // Any other signature is tried as TIFF, and fails here when libtiff cannot open it.
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) fail(path + ": bad TIFF");
    uint16_t photometric = 0, extra = 0;
    uint16_t* types = nullptr;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &types);
    grey = photometric == PHOTOMETRIC_MINISBLACK;
    alpha = extra == 1;
    TIFFClose(tiff);
  }
  std::printf("%s%s\n", grey ? "grey" : "colour", alpha ? "+alpha" : "");
  return 0;
}

// The orientation in an EXIF block, 0 when there is none.
int orientationIn(const Bytes& exif) {
  if (exif.size() < 8) return 0;
  const bool big = exif[0] == 'M';
  // Reads past the end give 0, so a cut-off block ends as "no orientation" or an entry count of 0
  // and does not read outside the buffer.
  auto r16 = [&](size_t at) {
    return at + 2 > exif.size() ? 0
           : big                ? exif[at] << 8 | exif[at + 1]
                                : exif[at] | exif[at + 1] << 8;
  };
  // Takes the low half of the 32-bit directory offset, which lies at 6 in big-endian and at 4 in
  // little-endian order. This is enough for offsets up to 65535.
  const size_t ifd = size_t(r16(big ? 6 : 4));
  // Entries start 2 bytes into the directory, are 12 bytes long and hold their value at byte 8.
  // For a block from exifBlock the directory is at 8, the entry at 10 and the orientation at 18.
  for (int i = 0, n = r16(ifd); i < n; ++i)
    if (r16(ifd + 2 + size_t(i) * 12) == 0x0112) return r16(ifd + 2 + size_t(i) * 12 + 8);
  return 0;
}

int metadata(char** argv) {
  const std::string path = argv[0];
  const Bytes file = readFile(path);
  Bytes exif, icc;
  if (startsWith(file, "\xFF\xD8", 2)) {
    jpeg_decompress_struct codec;
    JpegErrors errors;
    codec.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    jpeg_create_decompress(&codec);
    jpeg_mem_src(&codec, file.data(), static_cast<unsigned long>(file.size()));
    // libjpeg discards APP markers unless told to keep them, so both requests must come before the
    // header is read: APP1 for EXIF and APP2 for the ICC profile.
    jpeg_save_markers(&codec, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&codec, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&codec, TRUE);
    for (jpeg_saved_marker_ptr m = codec.marker_list; m; m = m->next)
      if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && !std::memcmp(m->data, "Exif", 4))
        exif.assign(m->data + 6, m->data + m->data_length);
    JOCTET* profile = nullptr;
    unsigned length = 0;
    // Joins the profile's APP2 pieces into memory from malloc, which the caller frees. Without a
    // profile the pointer stays null, and free accepts that.
    if (jpeg_read_icc_profile(&codec, &profile, &length)) icc.assign(profile, profile + length);
    std::free(profile);
    jpeg_destroy_decompress(&codec);
  } else if (startsWith(file, "\x89PNG", 4)) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) fail(path + ": libpng failed");
    png_init_io(png, in);
    // Reads to the end of the file, so chunks placed after the image data are found too.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_charp name;
    int compression;
    png_bytep profile;
    png_uint_32 length;
    // The profile belongs to info, so it is copied before the read structure is destroyed. The
    // same holds for the EXIF block.
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length))
      icc.assign(profile, profile + length);
    png_bytep block;
    png_uint_32 blockLength;
    if (png_get_eXIf_1(png, info, &blockLength, &block)) exif.assign(block, block + blockLength);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(in);
  } else if (startsWith(file, "RIFF", 4)) {
    WebPData data{file.data(), file.size()};
    // The 0 asks for no copy: mux refers to the bytes in file, which must outlive it.
    WebPMux* mux = WebPMuxCreate(&data, 0);
    WebPData chunk;
    if (mux && WebPMuxGetChunk(mux, "ICCP", &chunk) == WEBP_MUX_OK)
      icc.assign(chunk.bytes, chunk.bytes + chunk.size);
    if (mux && WebPMuxGetChunk(mux, "EXIF", &chunk) == WEBP_MUX_OK)
      exif.assign(chunk.bytes, chunk.bytes + chunk.size);
    WebPMuxDelete(mux);
  } else {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    uint32_t length = 0;
    void* profile = nullptr;
    // The profile pointer belongs to the open TIFF, so its bytes are copied before the close. No
    // EXIF is looked for in this branch, so the orientation prints as 0.
    if (tiff && TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &length, &profile))
      icc.assign(static_cast<uint8_t*>(profile), static_cast<uint8_t*>(profile) + length);
    if (tiff) TIFFClose(tiff);
  }
  std::printf("orientation=%d icc=%zu\n", orientationIn(exif), icc.size());
  return 0;
}

int make(char** argv) {
  const std::string kind = argv[0], path = argv[1];
  Rgba expected;
  // Gives what follows the prefix; each caller has already checked that kind begins with it.
  auto after = [&](const std::string& prefix) { return kind.substr(prefix.size()); };
  if (kind.rfind("bmp", 0) == 0) {
    // bmpDEPTH[-VARIANT], e.g. bmp24, bmp8-grey, bmp16-565, bmp32-top-down
    const std::string rest = after("bmp");
    const size_t dash = rest.find('-');
    const int depth = std::atoi(rest.substr(0, dash).c_str());
    const std::string variant = dash == std::string::npos ? "bottom-up" : rest.substr(dash + 1);
    // grey is a choice of palette, not of file layout, so it is passed as the flag and the layout
    // becomes bottom-up. For bmp32-top-down the split is at the first dash, which leaves the
    // variant whole.
    expected = makeBmp(path, depth, variant == "grey" ? "bottom-up" : variant, variant == "grey");
  } else if (kind.rfind("cmyk-", 0) == 0) {
    expected = makeCmykJpeg(path, after("cmyk-"));
  } else if (kind.rfind("exif-jpeg-", 0) == 0) {
    expected = makeExifJpeg(path, std::atoi(after("exif-jpeg-").c_str()));
  } else if (kind == "webp-animated") {
    expected = makeAnimatedWebp(path);
  } else if (kind == "webp" || kind == "webp-alpha") {
    expected = makeWebp(path, kind == "webp-alpha");
  } else if (kind.rfind("tiff-", 0) == 0) {
    expected = makeTiff(path, after("tiff-"));
  } else if (kind.rfind("gif-", 0) == 0) {
    expected = makeGif(path, after("gif-"));
  } else if (kind.rfind("png-", 0) == 0) {
    expected = makePng(path, after("png-"));
  } else if (kind == "alpha-square" || kind == "alpha-square-on-white") {
    // An opaque red square on transparent black: scaled, its edges must
    // stay red. On white, it shows composited over white.
    Rgba square(64, 64);
    square.alpha = true;
    // Starts as opaque white, and the 32x32 middle turns red in the loop: the square already
    // composited over white.
    expected = Rgba(64, 64);
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) {
        const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
        const uint8_t p[4] = {uint8_t(inside ? 255 : 0), 0, 0, uint8_t(inside ? 255 : 0)};
        const uint8_t white[4] = {255, 255, 255, 255}, red[4] = {255, 0, 0, 255};
        std::memcpy(square.at(x, y), p, 4);
        std::memcpy(expected.at(x, y), inside ? red : white, 4);
      }
    // For these kinds the input file is itself a PNG with alpha. The two kinds write the same
    // input and differ just in the expected picture.
    writeExpected(path, square);
    if (kind == "alpha-square") expected = square;
  } else {
    fail("unknown kind " + kind);
  }
  writeExpected(argv[2], expected);
  std::printf("%s\n", sizeText(expected.width, expected.height).c_str());
  return 0;
}

int progressive(char** argv) {
  const Rgba picture = decodePngFile(argv[0]);
  Bytes rgb(size_t(picture.width) * picture.height * 3);
  for (size_t i = 0; i < size_t(picture.width) * picture.height; ++i)
    std::memcpy(&rgb[i * 3], &picture.pixels[i * 4], 3);
  // Lives outside configure because the compressor keeps a pointer to these entries and uses them
  // after configure has returned.
  std::vector<jpeg_scan_info> scans;
  auto configure = [&](jpeg_compress_struct& codec) {
    if (std::strcmp(argv[2], "many") == 0) {
      // The DC of all colours in one scan, then each AC coefficient of each
      // colour in a scan of its own: 1 + 3 x 63 scans.
      jpeg_scan_info dc{};
      // The zero-initialised fields select coefficient 0 at full precision, which makes this the
      // DC scan.
      dc.comps_in_scan = 3;
      for (int c = 0; c < 3; ++c) dc.component_index[c] = c;
      scans.push_back(dc);
      for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; ++k) {
          jpeg_scan_info ac{};
          // A progressive AC scan may hold just one component, so the colours cannot share these
          // scans as they do the DC one.
          ac.comps_in_scan = 1;
          ac.component_index[0] = c;
          ac.Ss = k;
          ac.Se = k;
          scans.push_back(ac);
        }
      // Taken after the last push_back, since growing the vector may move its entries.
      codec.scan_info = scans.data();
      codec.num_scans = int(scans.size());
    } else if (std::strcmp(argv[2], "arithmetic") == 0) {
      codec.arith_code = TRUE;  // sequential, arithmetic-coded
    } else {
      jpeg_simple_progression(&codec);
    }
  };
  compressJpeg(argv[1], picture.width, picture.height, 3, JCS_RGB, configure,
               [](jpeg_compress_struct&) {},
               [&](int32_t y) { return &rgb[size_t(y) * picture.width * 3]; });
  return 0;
}

int flatJpeg(char** argv) {
  const int32_t w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  Bytes row(size_t(w) * 3);
  for (int32_t x = 0; x < w; ++x) {
    // Vertical bands 64 pixels wide: x = 130 lies in band 2 and gets 80. From band 7 on the value
    // wraps, 280 becoming 24.
    row[size_t(x) * 3] = uint8_t(x / 64 * 40);
    row[size_t(x) * 3 + 1] = 128;
    row[size_t(x) * 3 + 2] = 90;
  }
  auto configure = [&](jpeg_compress_struct& codec) {
    // Full-resolution colour, so that a progressive file's coefficients
    // take 6 bytes a pixel.
    for (int c = 0; c < 3; ++c)
      codec.comp_info[c].h_samp_factor = codec.comp_info[c].v_samp_factor = 1;
    // Any other word leaves the defaults, a baseline file. The same row serves for every y, so a
    // very tall picture needs little memory here.
    if (std::strcmp(argv[3], "progressive") == 0) jpeg_simple_progression(&codec);
  };
  compressJpeg(argv[0], w, h, 3, JCS_RGB, configure, [](jpeg_compress_struct&) {},
               [&](int32_t) { return row.data(); });
  return 0;
}

// Files whose headers claim a 16384-pixel-wide picture of H rows over a
// few bytes of data: a TIFF with only its first strip, a GIF with only its
// first line, a lossless WebP cut after its header.
int hostileHeader(char** argv) {
  const std::string kind = argv[0], path = argv[1];
  const uint32_t w = 16384, h = uint32_t(std::atol(argv[2]));
  if (kind == "tiff") {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) fail("cannot write " + path);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64u);
    // One strip of 64 rows is 16384 * 3 * 64 = 3 MiB of zeros, which deflate packs into very
    // little.
    Bytes strip(size_t(w) * 3 * 64, 0);
    // Just strip 0 is written. Closing the file still writes a directory with the full height from
    // the operand.
    TIFFWriteEncodedStrip(tiff, 0, strip.data(), tmsize_t(strip.size()));
    TIFFClose(tiff);
  } else if (kind == "gif") {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) fail("cannot write " + path);
    ColorMapObject* map = GifMakeMapObject(2, nullptr);
    EGifPutScreenDesc(gif, int(w), int(h), 1, 0, map);
    EGifPutImageDesc(gif, 0, 0, int(w), int(h), false, nullptr);
    std::vector<GifPixelType> line(w, 0);
    EGifPutLine(gif, line.data(), int(w));
    // Closing a frame that has not had all its lines writes what it has.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
  } else {
    const Rgba picture = pattern(45, 29, false);
    uint8_t* out = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(picture.pixels.data(), 45, 29, 45 * 4, &out);
    Bytes webp(out, out + size);
    WebPFree(out);
    // The lossless header: the signature byte 0x2F at 20, then the width
    // and height less one in 14 bits each.
    const uint32_t fields = (w - 1) | (h - 1) << 14 | (uint32_t(webp[24]) & 0xF0) << 24;
    for (int i = 0; i < 4; ++i) webp[21 + i] = uint8_t(fields >> (8 * i));
    // Cuts the stream but leaves the length fields before it as the encoder wrote them, so they
    // claim more data than the file has.
    webp.resize(60);
    writeFile(path, webp);
  }
  return 0;
}

int runChild(char** argv, long limitMiB) {
  // The limit is set in the child between fork and exec, so it holds for the command and not for
  // this program.
  const pid_t child = fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    if (limitMiB > 0) {
      // A shift by 20 turns MiB into bytes: 64 becomes 67108864. Soft and hard limits are equal,
      // so an unprivileged command cannot raise its own.
      const rlimit limit{rlim_t(limitMiB) << 20, rlim_t(limitMiB) << 20};
      setrlimit(RLIMIT_AS, &limit);
    }
    // Does not search PATH, so the command must be given as a path. The argument list ends with
    // the null pointer that ends main's argv.
    execv(argv[0], argv);
    // Reached only when execv fails; 127 is the shell's status for a command not found. _Exit
    // skips exit handlers and does not flush output buffers copied from the parent.
    std::_Exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Death by a signal is reported the shell's way, so signal 9 gives 137 and can be told from an
  // ordinary exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int peakRss(char** argv) {
  const int status = runChild(argv, 0);
  rusage usage{};
  // Covers children that have been waited for, so it must follow runChild. As this process starts
  // just one command, the peak is that command's.
  getrusage(RUSAGE_CHILDREN, &usage);
  // Linux reports ru_maxrss in KiB, hence the division. The command's status is printed and not
  // passed on: this subcommand itself returns 0.
  std::printf("%d %ld\n", status, usage.ru_maxrss / 1024);
  return 0;
}

struct Subcommand {
  const char* name;
  // The minimum checked in main before run is called, so the functions index their operands
  // without checks of their own. Extra operands are let through, which peak-rss and limited need
  // for the command's arguments.
  int operands;  // at least
  // Gets the arguments after the subcommand's name, so argv[0] is its first operand. The returned
  // value becomes the exit status.
  int (*run)(char**);
};

}  // namespace

int main(int argc, char** argv) {
  const Subcommand subcommands[] = {
      {"make", 3, make},
      {"same-rgba", 2, sameRgba},
      {"close", 3, closeEnough},
      {"edge-colour", 3, edgeColour},
      {"layout", 1, layout},
      {"metadata", 1, metadata},
      {"progressive", 3, progressive},
      {"flat-jpeg", 4, flatJpeg},
      {"hostile-header", 3, hostileHeader},
      {"peak-rss", 1, peakRss},
      {"limited", 2, [](char** a) { return runChild(a + 1, std::atol(a[0])); }},
  };
  if (argc >= 2)
    for (const Subcommand& s : subcommands)
      if (std::strcmp(argv[1], s.name) == 0) {
        // The program name and the subcommand do not count as operands: make with KIND, FILE and
        // EXPECTED.png has argc 5 and so 3 operands.
        if (argc - 2 < s.operands) fail(std::string(s.name) + ": too few operands");
        return s.run(argv + 2);
      }
  // Reached without a subcommand or with an unknown one, and exits with 1 like a failed check.
  fail("usage: format_check SUBCOMMAND ...");
}
