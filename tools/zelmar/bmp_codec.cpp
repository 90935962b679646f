// 32-bit Windows bitmaps. Header fields and pixels are taken from the bytes
// with the little-endian readers below, never by laying a struct or a
// uint32_t over the file, so the result does not depend on the host.
#include <cerrno>
#include <cstring>

#include "codecs.h"
#include "errors.h"

namespace zelmar::cli {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
// Offsets from the start of the file of the header fields the reader needs.
constexpr size_t kPixelOffsetAt = 10;
constexpr size_t kInfoSizeAt = kFileHeaderBytes;
constexpr size_t kWidthAt = kFileHeaderBytes + 4;
constexpr size_t kHeightAt = kFileHeaderBytes + 8;
constexpr size_t kBitCountAt = kFileHeaderBytes + 14;
constexpr size_t kCompressionAt = kFileHeaderBytes + 16;

constexpr uint32_t kRgb = 0;             // BI_RGB: no masks, the fourth byte unused
constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS: red, green, blue masks
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS: and an alpha mask
constexpr uint32_t kRedMask = 0x00FF0000u, kGreenMask = 0x0000FF00u, kBlueMask = 0x000000FFu;
constexpr uint32_t kAlphaMask = 0xFF000000u;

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

// The fields of the two headers the reader acts on, as stored.
struct BmpHeaders {
  uint32_t pixelOffset = 0;  // from the start of the file
  uint32_t infoSize = 0;     // 40, or more for the later header versions
  int32_t width = 0;
  int32_t height = 0;  // positive: the bottom row is stored first; negative: top-down
  uint16_t bitCount = 0;
  uint32_t compression = 0;
};

BmpHeaders readHeaders(const FileBytes& bytes, const std::string& name) {
  if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M')
    throw Failure(name + ": truncated or corrupt BMP (headers incomplete)");
  BmpHeaders headers;
  headers.pixelOffset = readLe32(&bytes[kPixelOffsetAt]);
  headers.infoSize = readLe32(&bytes[kInfoSizeAt]);
  headers.width = readLeInt32(&bytes[kWidthAt]);
  headers.height = readLeInt32(&bytes[kHeightAt]);
  headers.bitCount = readLe16(&bytes[kBitCountAt]);
  headers.compression = readLe32(&bytes[kCompressionAt]);
  return headers;
}

// Stored rows are padded to whole 32-bit words.
size_t rowStride(int64_t width, uint32_t bitCount) {
  return size_t((width * bitCount + 31) / 32 * 4);
}

struct Masks {
  uint32_t red = kRedMask, green = kGreenMask, blue = kBlueMask, alpha = 0;
};

// The masks live in the header from its 52-byte versions on, and directly
// after a 40-byte header otherwise.
Masks readMasks(const FileBytes& bytes, uint32_t infoSize, uint32_t compression,
                const std::string& name) {
  Masks masks;
  if (compression == kRgb) return masks;
  const size_t at = kFileHeaderBytes + kInfoHeaderBytes;
  const bool hasAlpha = compression == kAlphaBitFields || infoSize >= 56;
  if (bytes.size() < at + (hasAlpha ? 16 : 12))
    throw Failure(name + ": truncated BMP (channel masks)");
  masks.red = readLe32(&bytes[at]);
  masks.green = readLe32(&bytes[at + 4]);
  masks.blue = readLe32(&bytes[at + 8]);
  masks.alpha = hasAlpha ? readLe32(&bytes[at + 12]) : 0;
  return masks;
}

}  // namespace

DecodedPicture decodeBmp(const FileBytes& bytes, const std::string& name) {
  const BmpHeaders headers = readHeaders(bytes, name);
  if (headers.infoSize < kInfoHeaderBytes)
    throw Failure(name + ": unsupported BMP header of " + std::to_string(headers.infoSize) +
                  " bytes");
  if (headers.bitCount != 32)
    throw Failure(name + ": a " + std::to_string(headers.bitCount) +
                  "-bit BMP; only 32-bit BMP files are read");
  const uint32_t compression = headers.compression;
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
    throw Failure(name + ": compressed BMP (method " + std::to_string(compression) +
                  ") is not read");
  const Masks masks = readMasks(bytes, headers.infoSize, compression, name);
  if (masks.red != kRedMask || masks.green != kGreenMask || masks.blue != kBlueMask ||
      (masks.alpha != 0 && masks.alpha != kAlphaMask))
    throw Failure(name +
                  ": BMP channel masks other than 8-bit blue, green, red, alpha are not read");

  // Negated in 64 bits: the most negative height has no 32-bit opposite.
  const bool topDown = headers.height < 0;
  const int64_t width = headers.width;
  const int64_t height = topDown ? -int64_t(headers.height) : int64_t(headers.height);
  checkHeaderSize(width, height, name);
  // The size check above keeps the stride small and above zero.
  const size_t stride = rowStride(width, headers.bitCount);
  const size_t pixelOffset = headers.pixelOffset;
  if (pixelOffset > bytes.size() || (bytes.size() - pixelOffset) / stride < size_t(height))
    throw Failure(name + ": truncated BMP (pixel data ends early)");

  DecodedPicture decoded;
  decoded.format = "BMP";
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(width), int32_t(height));
  for (int32_t y = 0; y < picture.height; ++y) {
    const int64_t fileRow = topDown ? y : height - 1 - y;
    const uint8_t* stored = &bytes[pixelOffset + size_t(fileRow) * stride];
    uint32_t* row = picture.pixels.data() + size_t(y) * picture.width;
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = readLe32(stored + size_t(x) * 4), alpha = p >> 24;
      if (masks.alpha && alpha != 255) {
        row[x] = packPixel(overBlack(p >> 16 & 0xFF, alpha), overBlack(p >> 8 & 0xFF, alpha),
                           overBlack(p & 0xFF, alpha));
        decoded.flattenedAlpha = true;
      } else {
        row[x] = p & 0x00FFFFFFu;
      }
    }
  }
  return decoded;
}

void encodeBmp(std::FILE* out, const Picture& picture, const std::string& name) {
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
