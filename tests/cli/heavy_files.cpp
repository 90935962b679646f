// SPDX-License-Identifier: MIT
// Helper of the zelmar command's heavy-files test: writes files whose
// pictures are plain but whose data asks for much more work or memory than
// the picture needs (compressed data that inflates far past the picture,
// strips that share one blob, animations of large frames, large pictures
// of one colour in every format), each from a few calls of the format
// libraries, and measures a command's peak memory and time.
//
//   png-overlong FILE W H MIB      a black W x H PNG whose compressed data
//                                  inflates to MIB MiB
//   png-text FILE CHUNKS MIB       a 16x16 PNG with CHUNKS zTXt chunks that
//                                  each inflate to MIB MiB
//   flat FILE KIND W H             a W x H picture of one colour; KIND is
//                                  png, jpeg, jpeg-progressive, webp-lossy,
//                                  webp-lossless, tiff-strips, tiff-strip
//                                  (one strip), tiff-tiles, gif or bmp
//   webp-animated FILE W H FRAMES  FRAMES lossy frames that each cover a
//                                  W x H canvas
//   tiff-shared FILE strips|tiles W H
//                                  a grey deflated TIFF whose strips (or
//                                  tiles, 256x256) all point at one blob
//   tiff-overlong FILE W H MIB     a black grey W x H TIFF in one strip
//                                  whose compressed data inflates to MIB MiB
//   measure COMMAND...             runs COMMAND; prints its exit status, its
//                                  peak resident memory in MiB and the time
//                                  it took in milliseconds
#include <cstdio>

#include <gif_lib.h>
// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace {

using file_bytes::Bytes;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "heavy_files: %s\n", message.c_str());
  std::exit(1);
}

void writeFile(const std::string& path, const Bytes& bytes) {
  file_bytes::writeFile(path, bytes, fail);
}

void putBe32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

// A zlib stream of mib MiB of zeros, made without compressing them all:
// after a full flush deflate starts afresh, so every MiB of zeros
// compresses to the same bytes, and the Adler-32 of n zeros is n mod 65521
// in its upper half and 1 in its lower.
Bytes zerosDeflated(uint64_t mib) {
  const Bytes zeros(size_t(1) << 20, 0);
  Bytes block(size_t(64) << 10);
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    fail("deflateInit2");
  z.next_in = const_cast<Bytes::value_type*>(zeros.data());
  z.avail_in = uInt(zeros.size());
  z.next_out = block.data();
  z.avail_out = uInt(block.size());
  if (deflate(&z, Z_FULL_FLUSH) != Z_OK || z.avail_in != 0) fail("deflate");
  block.resize(block.size() - z.avail_out);
  deflateEnd(&z);
  Bytes stream = {0x78, 0xDA};
  stream.reserve(2 + block.size() * mib + 6);
  for (uint64_t i = 0; i < mib; ++i) stream.insert(stream.end(), block.begin(), block.end());
  stream.push_back(0x03);  // an empty final block of fixed codes
  stream.push_back(0x00);
  putBe32(stream, uint32_t(((mib << 20) % 65521) << 16 | 1));
  return stream;
}

void putPngChunk(Bytes& file, const char* type, const uint8_t* data, size_t size) {
  putBe32(file, uint32_t(size));
  const size_t typeAt = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data, data + size);
  putBe32(file, uint32_t(crc32(0, &file[typeAt], uInt(size + 4))));
}

// The signature and an 8-bit RGB header.
Bytes pngStart(uint32_t w, uint32_t h) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBe32(header, w);
  putBe32(header, h);
  // 8 bits, RGB, deflate, the usual filters, not interlaced.
  for (uint8_t b : {8, 2, 0, 0, 0}) header.push_back(b);
  putPngChunk(file, "IHDR", header.data(), header.size());
  return file;
}

void putIdats(Bytes& file, const Bytes& stream) {
  constexpr size_t kIdatBytes = size_t(256) << 10;
  for (size_t at = 0; at < stream.size(); at += kIdatBytes)
    putPngChunk(file, "IDAT", &stream[at], std::min(kIdatBytes, stream.size() - at));
}

int pngOverlong(char** argv) {
  const uint32_t w = uint32_t(std::atol(argv[1])), h = uint32_t(std::atol(argv[2]));
  const uint64_t mib = uint64_t(std::atoll(argv[3]));
  if ((uint64_t(w) * 3 + 1) * h > (mib << 20)) fail("the data must cover the picture");
  Bytes file = pngStart(w, h);
  putIdats(file, zerosDeflated(mib));
  putPngChunk(file, "IEND", nullptr, 0);
  writeFile(argv[0], file);
  return 0;
}

int pngText(char** argv) {
  const int chunks = std::atoi(argv[1]);
  const uint64_t mib = uint64_t(std::atoll(argv[2]));
  Bytes file = pngStart(16, 16);
  Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};  // keyword, deflate
  const Bytes stream = zerosDeflated(mib);
  text.insert(text.end(), stream.begin(), stream.end());
  for (int i = 0; i < chunks; ++i) putPngChunk(file, "zTXt", text.data(), text.size());
  putIdats(file, zerosDeflated(1));
  putPngChunk(file, "IEND", nullptr, 0);
  writeFile(argv[0], file);
  return 0;
}

// ---- Pictures of one colour ----

constexpr uint8_t kColour[3] = {200, 120, 40};

Bytes colourRow(uint32_t w) {
  Bytes row(size_t(w) * 3);
  for (size_t x = 0; x < w; ++x) std::memcpy(&row[x * 3], kColour, 3);
  return row;
}

void flatPng(const std::string& path, uint32_t w, uint32_t h) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) fail("libpng failed writing " + path);
  png_init_io(png, out);
  png_set_compression_level(png, 1);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  Bytes row = colourRow(w);
  for (uint32_t y = 0; y < h; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(out);
}

void flatJpeg(const std::string& path, uint32_t w, uint32_t h, bool progressive) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) fail("cannot write " + path);
  jpeg_compress_struct codec;
  jpeg_error_mgr errors;
  codec.err = jpeg_std_error(&errors);
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, out);
  codec.image_width = w;
  codec.image_height = h;
  codec.input_components = 3;
  codec.in_color_space = JCS_RGB;
  jpeg_set_defaults(&codec);
  if (progressive) jpeg_simple_progression(&codec);
  jpeg_start_compress(&codec, TRUE);
  Bytes row = colourRow(w);
  JSAMPROW rows[1] = {row.data()};
  while (codec.next_scanline < codec.image_height) jpeg_write_scanlines(&codec, rows, 1);
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  std::fclose(out);
}

// A lossy or lossless WebP bitstream of one colour, as a whole file.
Bytes flatWebpBytes(int w, int h, bool lossless) {
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = lossless;
  config.method = 0;
  config.quality = lossless ? 0 : 50;
  WebPPicture picture;
  WebPPictureInit(&picture);
  picture.width = w;
  picture.height = h;
  picture.use_argb = lossless;
  if (!WebPPictureAlloc(&picture)) fail("WebPPictureAlloc failed");
  if (lossless) {
    const uint32_t argb = 0xFF000000u | uint32_t(kColour[0]) << 16 | kColour[1] << 8 | kColour[2];
    for (int y = 0; y < h; ++y)
      std::fill_n(picture.argb + size_t(y) * picture.argb_stride, w, argb);
  } else {
    // The colour in YUV, written straight into the planes: a conversion
    // of the whole picture would take longer than the encoding.
    for (int y = 0; y < h; ++y) std::memset(picture.y + size_t(y) * picture.y_stride, 132, w);
    for (int y = 0; y < (h + 1) / 2; ++y) {
      std::memset(picture.u + size_t(y) * picture.uv_stride, 81, (w + 1) / 2);
      std::memset(picture.v + size_t(y) * picture.uv_stride, 169, (w + 1) / 2);
    }
  }
  WebPMemoryWriter memory;
  WebPMemoryWriterInit(&memory);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &memory;
  if (!WebPEncode(&config, &picture)) fail("WebPEncode failed");
  Bytes file(memory.mem, memory.mem + memory.size);
  WebPMemoryWriterClear(&memory);
  WebPPictureFree(&picture);
  return file;
}

void flatTiff(const std::string& path, uint32_t w, uint32_t h, const std::string& layout) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (!tiff) fail("cannot write " + path);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 1);
  const Bytes row = colourRow(w);
  if (layout == "tiles") {
    constexpr uint32_t kTile = 256;
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    const Bytes tileRow = colourRow(kTile);
    Bytes tile;
    for (uint32_t y = 0; y < kTile; ++y) tile.insert(tile.end(), tileRow.begin(), tileRow.end());
    for (uint32_t i = 0, n = TIFFNumberOfTiles(tiff); i < n; ++i)
      if (TIFFWriteEncodedTile(tiff, i, tile.data(), tmsize_t(tile.size())) < 0)
        fail("TIFFWriteEncodedTile failed");
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, layout == "strip" ? h : TIFFDefaultStripSize(tiff, 0));
    for (uint32_t y = 0; y < h; ++y)
      if (TIFFWriteScanline(tiff, const_cast<uint8_t*>(row.data()), y, 0) < 0)
        fail("TIFFWriteScanline failed");
  }
  TIFFClose(tiff);
}

void flatGif(const std::string& path, int w, int h) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) fail("cannot write " + path);
  GifColorType colours[2] = {{kColour[0], kColour[1], kColour[2]}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<GifPixelType> line(size_t(w), 0);
  for (int y = 0; y < h; ++y)
    if (EGifPutLine(gif, line.data(), w) == GIF_ERROR) fail("EGifPutLine failed");
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
}

void putLe(Bytes& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void flatBmp(const std::string& path, uint32_t w, uint32_t h) {
  const size_t rowBytes = (size_t(w) * 3 + 3) / 4 * 4;
  Bytes file(54 + rowBytes * h, 0);
  file[0] = 'B';
  file[1] = 'M';
  putLe(file, 2, uint32_t(file.size()), 4);
  putLe(file, 10, 54, 4);
  putLe(file, 14, 40, 4);
  putLe(file, 18, w, 4);
  putLe(file, 22, h, 4);
  putLe(file, 26, 1, 2);
  putLe(file, 28, 24, 2);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &file[54 + rowBytes * y + size_t(x) * 3];
      p[0] = kColour[2];
      p[1] = kColour[1];
      p[2] = kColour[0];
    }
  writeFile(path, file);
}

int flat(char** argv) {
  const std::string path = argv[0], kind = argv[1];
  const uint32_t w = uint32_t(std::atol(argv[2])), h = uint32_t(std::atol(argv[3]));
  if (kind == "png") flatPng(path, w, h);
  else if (kind == "jpeg" || kind == "jpeg-progressive")
    flatJpeg(path, w, h, kind == "jpeg-progressive");
  else if (kind == "webp-lossy" || kind == "webp-lossless")
    writeFile(path, flatWebpBytes(int(w), int(h), kind == "webp-lossless"));
  else if (kind == "tiff-strips" || kind == "tiff-strip" || kind == "tiff-tiles")
    flatTiff(path, w, h, kind.substr(5));
  else if (kind == "gif") flatGif(path, int(w), int(h));
  else if (kind == "bmp") flatBmp(path, w, h);
  else fail("unknown kind " + kind);
  return 0;
}

// The frames are one lossy bitstream, encoded once and placed again and
// again on the canvas.
int webpAnimated(char** argv) {
  const int w = std::atoi(argv[1]), h = std::atoi(argv[2]), frames = std::atoi(argv[3]);
  const Bytes frame = flatWebpBytes(w, h, false);
  WebPMux* mux = WebPMuxNew();
  WebPMuxFrameInfo info{};
  info.bitstream = {frame.data(), frame.size()};
  info.id = WEBP_CHUNK_ANMF;
  info.duration = 100;
  info.dispose_method = WEBP_MUX_DISPOSE_NONE;
  info.blend_method = WEBP_MUX_NO_BLEND;
  for (int i = 0; i < frames; ++i)
    if (WebPMuxPushFrame(mux, &info, 1) != WEBP_MUX_OK) fail("WebPMuxPushFrame failed");
  const WebPMuxAnimParams params{0xFFFFFFFFu, 0};
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxSetCanvasSize(mux, w, h) != WEBP_MUX_OK ||
      WebPMuxSetAnimationParams(mux, &params) != WEBP_MUX_OK ||
      WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK)
    fail("WebPMuxAssemble failed");
  writeFile(argv[0], Bytes(assembled.bytes, assembled.bytes + assembled.size));
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return 0;
}

// A little-endian TIFF written field by field: a deflated grey 8-bit
// picture whose strips of rowsPerStrip rows (or, with rowsPerStrip 0, tiles
// of 256x256) all have the same offset and byte count, those of blob.
Bytes greyTiff(uint32_t w, uint32_t h, uint32_t rowsPerStrip, const Bytes& blob) {
  constexpr uint32_t kTile = 256;
  const bool tiles = rowsPerStrip == 0;
  const uint32_t pieces = tiles ? ((w + kTile - 1) / kTile) * ((h + kTile - 1) / kTile)
                                : (h + rowsPerStrip - 1) / rowsPerStrip;
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  constexpr uint16_t kShort = 3, kLong = 4;
  const uint16_t entryCount = 10;
  const uint32_t ifdAt = 8, ifdBytes = 2 + entryCount * 12 + 4;
  const uint32_t offsetsAt = ifdAt + ifdBytes, countsAt = offsetsAt + pieces * 4;
  const uint32_t blobAt = countsAt + pieces * 4;
  const std::vector<Entry> entries = {
      {256, kLong, 1, w},
      {257, kLong, 1, h},
      {258, kShort, 1, 8},
      {259, kShort, 1, COMPRESSION_ADOBE_DEFLATE},
      {262, kShort, 1, PHOTOMETRIC_MINISBLACK},
      {277, kShort, 1, 1},
      tiles ? Entry{322, kLong, 1, kTile} : Entry{278, kLong, 1, rowsPerStrip},
      tiles ? Entry{323, kLong, 1, kTile} : Entry{284, kShort, 1, PLANARCONFIG_CONTIG},
      {uint16_t(tiles ? 324 : 273), kLong, pieces, offsetsAt},
      {uint16_t(tiles ? 325 : 279), kLong, pieces, countsAt},
  };
  Bytes file(blobAt, 0);
  file[0] = file[1] = 'I';
  putLe(file, 2, 42, 2);
  putLe(file, 4, ifdAt, 4);
  putLe(file, ifdAt, entryCount, 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = ifdAt + 2 + i * 12;
    putLe(file, at, entries[i].tag, 2);
    putLe(file, at + 2, entries[i].type, 2);
    putLe(file, at + 4, entries[i].count, 4);
    putLe(file, at + 8, entries[i].value, entries[i].type == kShort ? 2 : 4);
  }
  for (uint32_t i = 0; i < pieces; ++i) {
    putLe(file, offsetsAt + i * 4, blobAt, 4);
    putLe(file, countsAt + i * 4, uint32_t(blob.size()), 4);
  }
  file.insert(file.end(), blob.begin(), blob.end());
  return file;
}

int tiffShared(char** argv) {
  const bool tiles = std::strcmp(argv[1], "tiles") == 0;
  const uint32_t w = uint32_t(std::atol(argv[2])), h = uint32_t(std::atol(argv[3]));
  constexpr uint32_t kRowsPerStrip = 128;
  const Bytes zeros(tiles ? 256 * 256 : w * kRowsPerStrip, 0);
  Bytes blob(compressBound(uLong(zeros.size())));
  uLongf blobSize = uLongf(blob.size());
  if (compress2(blob.data(), &blobSize, zeros.data(), uLong(zeros.size()), 9) != Z_OK)
    fail("compress2 failed");
  blob.resize(blobSize);
  writeFile(argv[0], greyTiff(w, h, tiles ? 0 : kRowsPerStrip, blob));
  return 0;
}

int tiffOverlong(char** argv) {
  const uint32_t w = uint32_t(std::atol(argv[1])), h = uint32_t(std::atol(argv[2]));
  writeFile(argv[0], greyTiff(w, h, h, zerosDeflated(uint64_t(std::atoll(argv[3])))));
  return 0;
}

int measure(char** argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    execv(argv[0], argv);
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) fail("wait4 failed");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%d %ld %lld\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
              usage.ru_maxrss / 1024,
              (long long)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  return 0;
}

struct Subcommand {
  const char* name;
  int operands;  // at least
  int (*run)(char**);
};

}  // namespace

int main(int argc, char** argv) {
  const Subcommand subcommands[] = {
      {"png-overlong", 4, pngOverlong}, {"png-text", 3, pngText},
      {"flat", 4, flat},                {"webp-animated", 4, webpAnimated},
      {"tiff-shared", 4, tiffShared},   {"tiff-overlong", 4, tiffOverlong},
      {"measure", 1, measure},
  };
  if (argc >= 2)
    for (const Subcommand& s : subcommands)
      if (std::strcmp(argv[1], s.name) == 0) {
        if (argc - 2 < s.operands) fail(std::string(s.name) + ": too few operands");
        return s.run(argv + 2);
      }
  fail("usage: heavy_files SUBCOMMAND ... (see the comment at the top of heavy_files.cpp)");
}
