// SPDX-License-Identifier: MIT
// Windows bitmaps at every depth in use: 1-, 4- and 8-bit palettes, 16 bits
// (5-5-5, or any masks), 24 and 32 bits, bottom-up or top-down, with the
// 12-byte core header or the 40-byte one and its later versions. Header
// fields and pixels are taken from the bytes with the little-endian readers
// below, never by laying a struct or a uint32_t over the file, so the result
// does not depend on the host.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "errors.h"
#include "formats/codecs.h"

namespace zelmar::cli {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kCoreHeaderBytes = 12;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kLargestInfoHeaderBytes = 4096;
static_assert(kBmpHeadBytes >= kFileHeaderBytes + kLargestInfoHeaderBytes + 16 + 256 * 4,
              "a BMP's head holds its headers, masks and palette");
constexpr size_t kPixelOffsetAt = 10;
constexpr size_t kInfoSizeAt = kFileHeaderBytes;

constexpr uint32_t kRgb = 0;             // BI_RGB: no masks
constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS: red, green, blue masks
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS: and an alpha mask

uint16_t readLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Width and height are signed; the cast keeps the two's-complement value.
int32_t readLeInt32(const uint8_t* p) { return int32_t(readLe32(p)); }

void putLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The header fields the reader acts on, as stored, and where the palette
// and the masks that follow the header are.
struct BmpHeaders {
  uint32_t pixelOffset = 0;  // from the start of the file
  uint32_t infoSize = 0;     // 12 (core), 40, or more for the later versions
  int64_t width = 0;
  int64_t height = 0;  // positive: the bottom row is stored first; negative: top-down
  uint16_t bitCount = 0;
  uint32_t compression = kRgb;
  uint32_t coloursUsed = 0;
  size_t tablesAt = 0;  // just past the header: masks (40-byte header), then the palette
  size_t tablesEnd = 0;  // just past the masks and the palette
};

BmpHeaders readHeaders(const FileBytes& bytes, const std::string& name) {
  if (bytes.size() < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M')
    throw Failure(name + ": truncated or corrupt BMP (headers incomplete)");
  BmpHeaders headers;
  headers.pixelOffset = readLe32(&bytes[kPixelOffsetAt]);
  headers.infoSize = readLe32(&bytes[kInfoSizeAt]);
  const uint8_t* info = &bytes[kFileHeaderBytes];
  if (headers.infoSize == kCoreHeaderBytes) {
    if (bytes.size() < kFileHeaderBytes + kCoreHeaderBytes)
      throw Failure(name + ": truncated or corrupt BMP (headers incomplete)");
    headers.width = readLe16(info + 4);
    headers.height = readLe16(info + 6);
    headers.bitCount = readLe16(info + 10);
  } else if (headers.infoSize >= kInfoHeaderBytes && headers.infoSize <= kLargestInfoHeaderBytes) {
    if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes)
      throw Failure(name + ": truncated or corrupt BMP (headers incomplete)");
    headers.width = readLeInt32(info + 4);
    headers.height = readLeInt32(info + 8);
    headers.bitCount = readLe16(info + 14);
    headers.compression = readLe32(info + 16);
    headers.coloursUsed = readLe32(info + 32);
  } else {
    throw Failure(name + ": unsupported BMP header of " + std::to_string(headers.infoSize) +
                  " bytes");
  }
  headers.tablesAt = kFileHeaderBytes + headers.infoSize;
  headers.tablesEnd = headers.tablesAt;
  return headers;
}

// Stored rows are padded to whole 32-bit words.
size_t rowStride(int64_t width, uint32_t bitCount) {
  return size_t((width * bitCount + 31) / 32 * 4);
}

// One channel's mask: where it starts and how many bits it has.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t maximum = 0;  // mask >> shift

  explicit Channel(uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!(m >> shift & 1)) ++shift;
    maximum = m >> shift;
  }
  bool contiguous() const { return (maximum & (maximum + 1)) == 0; }
  // The channel of a stored pixel, scaled to 0..255.
  uint32_t of(uint32_t pixel) const {
    if (!maximum) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return uint32_t((v * 255 + maximum / 2) / maximum);
  }
};

struct Masks {
  Channel red, green, blue, alpha;
};

// The masks of 16- and 32-bit files: stored in the header from its 52-byte
// versions on and directly after a 40-byte header otherwise; without them
// 16 bits are 5-5-5 and 32 bits 8-8-8 with the fourth byte unused.
Masks readMasks(const FileBytes& bytes, BmpHeaders& headers, const std::string& name) {
  Masks masks;
  if (headers.compression == kRgb) {
    if (headers.bitCount == 16)
      masks = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel()};
    else
      masks = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel()};
    return masks;
  }
  const size_t at = kFileHeaderBytes + kInfoHeaderBytes;
  const bool hasAlpha = headers.compression == kAlphaBitFields || headers.infoSize >= 56;
  const size_t maskBytes = hasAlpha ? 16 : 12;
  if (bytes.size() < at + maskBytes) throw Failure(name + ": truncated BMP (channel masks)");
  masks.red = Channel(readLe32(&bytes[at]));
  masks.green = Channel(readLe32(&bytes[at + 4]));
  masks.blue = Channel(readLe32(&bytes[at + 8]));
  masks.alpha = Channel(hasAlpha ? readLe32(&bytes[at + 12]) : 0);
  if (headers.infoSize == kInfoHeaderBytes) headers.tablesEnd += maskBytes;
  const Channel* all[] = {&masks.red, &masks.green, &masks.blue, &masks.alpha};
  uint32_t seen = 0;
  for (const Channel* c : all) {
    const bool wide = headers.bitCount == 16 && c->mask > 0xFFFF;
    if (!c->contiguous() || (c->mask & seen) || wide)
      throw Failure(name + ": BMP channel masks that overlap or are not contiguous are not read");
    seen |= c->mask;
  }
  return masks;
}

std::vector<uint32_t> readPalette(const FileBytes& bytes, BmpHeaders& headers,
                                  const std::string& name, bool& grey) {
  const size_t entryBytes = headers.infoSize == kCoreHeaderBytes ? 3 : 4;
  const size_t full = size_t(1) << headers.bitCount;
  const size_t count = headers.coloursUsed == 0 || headers.coloursUsed > full
                           ? full
                           : size_t(headers.coloursUsed);
  if (bytes.size() < headers.tablesAt || (bytes.size() - headers.tablesAt) / entryBytes < count)
    throw Failure(name + ": truncated BMP (palette)");
  headers.tablesEnd = headers.tablesAt + count * entryBytes;
  // Indices past the stored entries read as black, as other readers do.
  std::vector<uint32_t> palette(full, 0u);
  grey = true;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = &bytes[headers.tablesAt + i * entryBytes];
    palette[i] = packPixel(e[2], e[1], e[0]);
    grey = grey && e[0] == e[1] && e[1] == e[2];
  }
  return palette;
}

// What the headers say of the pixels: where the rows are and how a stored
// row becomes the picture's.
struct BmpPixels {
  uint16_t depth = 0;
  Masks masks;
  std::vector<uint32_t> palette;
  bool alpha = false;
  bool topDown = false;
  int64_t width = 0, height = 0;
  size_t stride = 0;  // of a stored row
  size_t pixelOffset = 0;
};

// The headers, masks and palette, from head (the file's first bytes: all of
// them, or at least kBmpHeadBytes), and the check that a file of fileSize
// bytes holds every row, before any pixel memory is taken.
BmpPixels readLayout(const FileBytes& head, uint64_t fileSize, const std::string& name,
                     const ReadOptions& options, DecodedPicture& decoded) {
  BmpHeaders headers = readHeaders(head, name);
  BmpPixels pixels;
  const uint16_t depth = pixels.depth = headers.bitCount;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
    throw Failure(name + ": a " + std::to_string(depth) + "-bit BMP; BMP files of 1, 4, 8, 16, " +
                  "24 or 32 bits are read");
  const uint32_t compression = headers.compression;
  const bool masked = compression == kBitFields || compression == kAlphaBitFields;
  if ((compression != kRgb && !masked) || (masked && depth != 16 && depth != 32))
    throw Failure(name + ": compressed BMP (method " + std::to_string(compression) +
                  ") is not read");
  decoded.format = "BMP";
  if (depth <= 8)
    pixels.palette = readPalette(head, headers, name, decoded.grey);
  else if (depth != 24)
    pixels.masks = readMasks(head, headers, name);
  pixels.alpha = decoded.alpha = pixels.masks.alpha.mask != 0;

  // Negated in 64 bits: the most negative height has no 32-bit opposite.
  pixels.topDown = headers.height < 0;
  pixels.width = headers.width;
  pixels.height = pixels.topDown ? -headers.height : headers.height;
  checkHeaderSize(pixels.width, pixels.height, name, options.maxPixels);
  // The pixels follow the headers, masks and palette; an offset into them
  // would read the headers as pixels.
  pixels.pixelOffset = headers.pixelOffset;
  if (pixels.pixelOffset < headers.tablesEnd)
    throw Failure(name + ": corrupt BMP (pixel offset " + std::to_string(pixels.pixelOffset) +
                  " points inside the headers)");
  // The size check above keeps the stride small and above zero.
  pixels.stride = rowStride(pixels.width, depth);
  if (pixels.pixelOffset > fileSize ||
      (fileSize - pixels.pixelOffset) / pixels.stride < uint64_t(pixels.height))
    throw Failure(name + ": truncated BMP (pixel data ends early)");
  return pixels;
}

// The picture's row of the n-th stored row: bottom-up files store the last
// row first.
int32_t pictureRow(const BmpPixels& pixels, int64_t n) {
  return int32_t(pixels.topDown ? n : pixels.height - 1 - n);
}

void storeRow(const BmpPixels& pixels, const uint8_t* stored, uint32_t* row) {
  const uint16_t depth = pixels.depth;
  const Masks& masks = pixels.masks;
  for (int64_t x = 0; x < pixels.width; ++x) {
    if (depth <= 8) {
      const size_t bit = size_t(x) * depth;
      const uint32_t index = stored[bit / 8] >> (8 - depth - bit % 8) & ((1u << depth) - 1);
      row[x] = pixels.palette[index];
    } else if (depth == 24) {
      const uint8_t* p = stored + size_t(x) * 3;
      row[x] = packPixel(p[2], p[1], p[0]);
    } else {
      const uint32_t p = depth == 16 ? readLe16(stored + size_t(x) * 2)
                                     : readLe32(stored + size_t(x) * 4);
      row[x] = packPixel(masks.red.of(p), masks.green.of(p), masks.blue.of(p),
                         pixels.alpha ? masks.alpha.of(p) : 0);
    }
  }
}

}  // namespace

DecodedPicture decodeBmp(const FileBytes& bytes, const std::string& name,
                         const ReadOptions& options) {
  DecodedPicture decoded;
  const BmpPixels pixels = readLayout(bytes, bytes.size(), name, options, decoded);
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(pixels.width), int32_t(pixels.height));
  for (int64_t n = 0; n < pixels.height; ++n)
    storeRow(pixels, &bytes[pixels.pixelOffset + size_t(n) * pixels.stride],
             picture.pixels.data() + size_t(pictureRow(pixels, n)) * picture.width);
  return decoded;
}

DecodedPicture decodeBmp(std::FILE* in, const FileBytes& head, uint64_t fileSize,
                         const std::string& name, const ReadOptions& options) {
  DecodedPicture decoded;
  const BmpPixels pixels = readLayout(head, fileSize, name, options, decoded);
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(pixels.width), int32_t(pixels.height));
  // The rows in the file's order, the first ones perhaps among the bytes
  // already read.
  std::vector<uint8_t> stored(pixels.stride);
  uint64_t at = pixels.pixelOffset;
  if (at > head.size() && fseeko(in, off_t(at - head.size()), SEEK_CUR) != 0)
    throw Failure(name + ": " + std::strerror(errno));
  for (int64_t n = 0; n < pixels.height; ++n, at += pixels.stride) {
    const size_t fromHead =
        at < head.size() ? std::min<size_t>(pixels.stride, head.size() - at) : 0;
    if (fromHead) std::memcpy(stored.data(), &head[at], fromHead);
    const size_t rest = pixels.stride - fromHead;
    if (rest && std::fread(stored.data() + fromHead, 1, rest, in) != rest) {
      if (std::ferror(in)) throw Failure(name + ": " + std::strerror(errno));
      throw Failure(name + ": truncated BMP (pixel data ends early)");
    }
    storeRow(pixels, stored.data(),
             picture.pixels.data() + size_t(pictureRow(pixels, n)) * picture.width);
  }
  return decoded;
}

void encodeBmp(std::FILE* out, const Picture& picture, const std::string& name,
               const EncodeSettings&) {
  // Always 32-bit with the fourth byte 0: the command flattens transparency
  // for BMP output.
  const uint32_t rowBytes = uint32_t(picture.width) * 4;
  const uint32_t pixelBytes = rowBytes * uint32_t(picture.height);
  uint8_t headers[kFileHeaderBytes + kInfoHeaderBytes] = {};
  headers[0] = 'B';
  headers[1] = 'M';
  putLe32(headers + 2, uint32_t(sizeof headers) + pixelBytes);
  putLe32(headers + 10, uint32_t(sizeof headers));
  uint8_t* info = headers + kFileHeaderBytes;
  putLe32(info, kInfoHeaderBytes);
  putLe32(info + 4, uint32_t(picture.width));
  putLe32(info + 8, uint32_t(picture.height));  // positive: bottom row first
  putLe16(info + 12, 1);                        // planes
  putLe16(info + 14, 32);                       // bits per pixel
  putLe32(info + 16, kRgb);
  putLe32(info + 20, pixelBytes);
  putLe32(info + 24, 2835);  // 72 dots per inch, in dots per metre
  putLe32(info + 28, 2835);

  bool written = std::fwrite(headers, sizeof headers, 1, out) == 1;
  std::vector<uint8_t> row(rowBytes);
  for (int32_t y = picture.height - 1; written && y >= 0; --y) {
    const uint32_t* src = picture.pixels.data() + size_t(y) * picture.width;
    for (int32_t x = 0; x < picture.width; ++x) putLe32(&row[size_t(x) * 4], src[x] & 0x00FFFFFFu);
    written = std::fwrite(row.data(), rowBytes, 1, out) == 1;
  }
  if (!written) throw Failure(name + ": cannot write: " + std::strerror(errno));
}

}  // namespace zelmar::cli
