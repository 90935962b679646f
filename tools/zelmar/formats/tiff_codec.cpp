// SPDX-License-Identifier: MIT
// TIFF through libtiff: any file its RGBA interface reads (grey, palette,
// RGB, CMYK, YCbCr; 1 to 16 bits; strips or tiles; with or without alpha),
// its first page, with the ICC profile; written as 8-bit grey or RGB, with
// alpha when there is one, deflate-compressed. Files are read from memory
// and written to memory first, so the output can be a pipe.
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "errors.h"
#include "formats/codecs.h"
#include "picture/picture_rows.h"

namespace zelmar::cli {

namespace {

// A file in memory as libtiff's client: reading a FileBytes, or writing a
// growing buffer.
struct MemoryFile {
  const FileBytes* input = nullptr;
  std::vector<uint8_t> output;
  uint64_t position = 0;
  char message[512] = "";

  uint64_t size() const { return input ? input->size() : output.size(); }
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t readMemory(thandle_t handle, void* data, tmsize_t length) {
  MemoryFile& file = fileOf(handle);
  if (!file.input || length < 0 || file.position >= file.size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(length), file.size() - file.position);
  std::memcpy(data, file.input->data() + file.position, size_t(n));
  file.position += n;
  return tmsize_t(n);
}

tmsize_t writeMemory(thandle_t handle, void* data, tmsize_t length) {
  MemoryFile& file = fileOf(handle);
  if (file.input || length < 0) return -1;
  const uint64_t end = file.position + uint64_t(length);
  try {
    if (end > file.output.size()) file.output.resize(size_t(end));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::memcpy(file.output.data() + file.position, data, size_t(length));
  file.position = end;
  return length;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = fileOf(handle);
  const uint64_t base = whence == SEEK_CUR ? file.position : whence == SEEK_END ? file.size() : 0;
  file.position = base + offset;
  return file.position;
}

int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return fileOf(handle).size(); }

// A file read is offered to libtiff as mapped, as a file on disk is: libtiff
// then decodes strips and tiles where they lie, without copying them, and
// takes an uncompressed tile's byte count as it is (for a file it reads
// instead, libtiff 4.5 compares the count with its buffer, rounded up to
// 1 KiB, and refuses any tile that is not a multiple of that).
int mapMemory(thandle_t handle, void** base, toff_t* size) {
  MemoryFile& file = fileOf(handle);
  if (!file.input) return 0;
  // libtiff only reads through the mapping of a file opened for reading.
  *base = const_cast<uint8_t*>(file.input->data());
  *size = file.input->size();
  return 1;
}
void unmapMemory(thandle_t, void*, toff_t) {}

// The first error is kept: it names the cause; later ones follow from it.
int keepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  MemoryFile& file = *static_cast<MemoryFile*>(user);
  if (!file.message[0]) {
    char text[400];
    std::vsnprintf(text, sizeof text, format, args);
    std::snprintf(file.message, sizeof file.message, "%s%s%s", module ? module : "",
                  module ? ": " : "", text);
  }
  return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An opened TIFF and the options it was opened with, closed however the
// work ends.
struct TiffHandle {
  TIFFOpenOptions* options = nullptr;
  TIFF* tiff = nullptr;
  TiffHandle(MemoryFile& file, const char* mode, tmsize_t maxAllocation) {
    options = TIFFOpenOptionsAlloc();
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, maxAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options, keepError, &file);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, &file);
    tiff = TIFFClientOpenExt("tiff", mode, &file, readMemory, writeMemory, seekMemory,
                             closeMemory, sizeOfMemory, mapMemory, unmapMemory, options);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  ~TiffHandle() {
    if (tiff) TIFFClose(tiff);
    TIFFOpenOptionsFree(options);
  }
};

struct RgbaImage {
  TIFFRGBAImage image{};
  bool begun = false;
  RgbaImage() = default;
  RgbaImage(const RgbaImage&) = delete;
  RgbaImage& operator=(const RgbaImage&) = delete;
  ~RgbaImage() {
    if (begun) TIFFRGBAImageEnd(&image);
  }
};

// libtiff's largest single allocation: a strip or tile of the largest
// picture allowed, at 16 bits in 4 channels.
tmsize_t maxAllocation(int64_t maxPixels) { return tmsize_t(maxPixels * 8 + (int64_t(16) << 20)); }

std::string causeOf(const MemoryFile& file, const char* fallback) {
  return file.message[0] ? file.message : fallback;
}

// libtiff's packed pixel (red in the low byte, premultiplied by alpha) in
// the engine's layout with straight alpha, or none.
uint32_t fromLibtiff(uint32_t p, bool alpha) {
  const uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p), a = TIFFGetA(p);
  if (!alpha) return packPixel(r, g, b);
  if (a == 0) return 0;
  auto straight = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return packPixel(straight(r), straight(g), straight(b), a);
}

// Every strip or tile must lie within the file before any pixel memory is
// taken: a header that claims a large picture needs its data there too. And
// each has bytes of its own: strips that all point at one blob would make a
// few kilobytes decode to any picture the header claims. Strips usually come
// in the file's order, which one pass checks; others are sorted first.
void checkStriles(TIFF* tiff, uint64_t fileSize, const std::string& name) {
  const uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  const auto shared = [&] {
    return Failure(name + ": corrupt TIFF (" + (TIFFIsTiled(tiff) ? "tiles" : "strips") +
                   " that share their data)");
  };
  bool inOrder = true;
  uint64_t previousEnd = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = TIFFGetStrileOffset(tiff, i), length = TIFFGetStrileByteCount(tiff, i);
    if (length == 0 || at > fileSize || length > fileSize - at)
      throw Failure(name + ": truncated or corrupt TIFF (pixel data missing or past the end)");
    if (i > 0 && at < TIFFGetStrileOffset(tiff, i - 1)) inOrder = false;
    if (inOrder && at < previousEnd) throw shared();
    previousEnd = at + length;
  }
  if (inOrder) return;
  std::vector<std::pair<uint64_t, uint64_t>> spans;  // offset, byte count
  spans.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    spans.emplace_back(TIFFGetStrileOffset(tiff, i), TIFFGetStrileByteCount(tiff, i));
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].first + spans[i - 1].second) throw shared();
}

// libtiff decodes a whole strip into a buffer of its own: a strip of many
// rows (a picture in one strip, as some writers make them) would take that
// much memory besides the picture. Such strips are read a row at a time
// where libtiff decodes rows one after the other (contiguous samples, no
// subsampled colour, a compression of rows) and its conversion of a row
// stands alone.
constexpr uint64_t kLargestStripBytes = uint64_t(16) << 20;

bool readsByRow(TIFF* tiff, const TIFFRGBAImage& image) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const bool rowCodec = compression == COMPRESSION_NONE || compression == COMPRESSION_LZW ||
                        compression == COMPRESSION_ADOBE_DEFLATE ||
                        compression == COMPRESSION_DEFLATE || compression == COMPRESSION_PACKBITS ||
                        compression == COMPRESSION_LZMA || compression == COMPRESSION_ZSTD;
  return !TIFFIsTiled(tiff) && image.isContig && image.put.contig && rowCodec &&
         image.photometric != PHOTOMETRIC_YCBCR && TIFFScanlineSize64(tiff) > 0 &&
         TIFFStripSize64(tiff) > kLargestStripBytes;
}

// The rows of a strip, or of a row of tiles, converted at once: handed on
// to a receiver only where they take a bounded buffer.
constexpr uint64_t kLargestHandedOnBytes = uint64_t(16) << 20;

}  // namespace

DecodedPicture decodeTiff(const FileBytes& bytes, const std::string& name,
                          const ReadOptions& options) {
  DecodedPicture decoded;
  decoded.format = "TIFF";
  MemoryFile file;
  file.input = &bytes;
  TiffHandle handle(file, "r", maxAllocation(options.maxPixels));
  TIFF* tiff = handle.tiff;
  if (!tiff) throw Failure(name + ": corrupt TIFF (" + causeOf(file, "cannot open") + ")");
  char refusal[1024] = "";
  if (!TIFFRGBAImageOK(tiff, refusal))
    throw Failure(name + ": unsupported TIFF (" + (file.message[0] ? file.message : refusal) +
                  ")");
  RgbaImage rgba;
  TIFFRGBAImage& image = rgba.image;
  if (!TIFFRGBAImageBegin(&image, tiff, 0, refusal))
    throw Failure(name + ": unsupported TIFF (" + (file.message[0] ? file.message : refusal) +
                  ")");
  rgba.begun = true;
  checkHeaderSize(image.width, image.height, name, options.maxPixels);
  const int32_t width = int32_t(image.width), height = int32_t(image.height);
  decoded.alpha = image.alpha != 0;
  uint16_t photometric = 0, samples = 1, extraCount = 0, orientation = ORIENTATION_TOPLEFT;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  decoded.grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                 samples - extraCount == 1;
  decoded.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  // The rows come as stored; the orientation is applied by the command, as
  // for the EXIF orientation of other formats.
  image.req_orientation = orientation;
  uint32_t iccLength = 0;
  void* icc = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength)
    decoded.metadata.icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + iccLength);

  checkStriles(tiff, bytes.size(), name);

  uint32_t chunk = 0;
  if (TIFFIsTiled(tiff))
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunk);
  else
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &chunk);
  chunk = std::clamp<uint32_t>(chunk, 1, uint32_t(height));
  const bool byRow = readsByRow(tiff, image);
  const bool bounded = byRow || uint64_t(chunk) * uint64_t(width) * 4 <= kLargestHandedOnBytes;
  PictureRows rows(decoded, width, height, options.rows, bounded);
  auto convert = [&](uint32_t* raster, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i) raster[i] = fromLibtiff(raster[i], decoded.alpha);
  };
  if (byRow) {
    // A row at a time through libtiff's own conversion of the picture's
    // layout: libtiff keeps the strip's decoder between rows.
    std::vector<uint8_t> line(size_t(TIFFScanlineSize64(tiff)));
    for (int32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tiff, line.data(), uint32_t(y), 0) < 0)
        throw Failure(name + ": truncated or corrupt TIFF (" + causeOf(file, "cannot decode") +
                      ")");
      uint32_t* raster = rows.row(y);
      image.put.contig(&image, raster, 0, uint32_t(y), uint32_t(width), 1, 0, 0, line.data());
      convert(raster, size_t(width));
    }
    rows.finish();
    return decoded;
  }
  // A strip or a row of tiles at a time, each added as it is decoded.
  for (int32_t y = 0; y < height; y += int32_t(chunk)) {
    const int32_t count = std::min<int32_t>(int32_t(chunk), height - y);
    uint32_t* raster = rows.rows(y, count);
    image.row_offset = y;
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, raster, uint32_t(width), uint32_t(count)))
      throw Failure(name + ": truncated or corrupt TIFF (" + causeOf(file, "cannot decode") + ")");
    convert(raster, size_t(count) * size_t(width));
  }
  rows.finish();
  return decoded;
}

void encodeTiff(std::FILE* out, const Picture& picture, const std::string& name,
                const EncodeSettings& settings) {
  MemoryFile file;
  {
    TiffHandle handle(file, "w", 0);
    TIFF* tiff = handle.tiff;
    if (!tiff) throw Failure(name + ": cannot write TIFF (" + causeOf(file, "cannot open") + ")");
    const uint16_t colours = settings.grey ? 1 : 3;
    const uint16_t samples = uint16_t(colours + (settings.alpha ? 1 : 0));
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 settings.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (settings.alpha) {
      const uint16_t unassociated = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &unassociated);
    }
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (!settings.metadata.icc.empty())
      TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(settings.metadata.icc.size()),
                   settings.metadata.icc.data());
    std::vector<uint8_t> row(size_t(picture.width) * samples);
    for (int32_t y = 0; y < picture.height; ++y) {
      const uint32_t* pixels = picture.pixels.data() + size_t(y) * picture.width;
      uint8_t* q = row.data();
      for (int32_t x = 0; x < picture.width; ++x) {
        const uint32_t p = pixels[x];
        if (settings.grey) {
          *q++ = uint8_t(p >> 8);
        } else {
          *q++ = uint8_t(p >> 16);
          *q++ = uint8_t(p >> 8);
          *q++ = uint8_t(p);
        }
        if (settings.alpha) *q++ = uint8_t(p >> 24);
      }
      if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0)
        throw Failure(name + ": cannot write TIFF (" + causeOf(file, "write failed") + ")");
    }
    if (!TIFFWriteDirectory(tiff))
      throw Failure(name + ": cannot write TIFF (" + causeOf(file, "write failed") + ")");
  }
  if (file.message[0]) throw Failure(name + ": cannot write TIFF (" + file.message + ")");
  if (std::fwrite(file.output.data(), 1, file.output.size(), out) != file.output.size())
    throw Failure(name + ": cannot write: " + std::strerror(errno));
}

}  // namespace zelmar::cli
