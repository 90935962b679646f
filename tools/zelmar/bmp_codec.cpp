// 32-bit Windows bitmaps. The information header is read through the
// engine's Image (attachDib), which knows that layout; the file header, the
// channel masks and the row order are handled here.
#include <cerrno>
#include <cstring>

#include "codecs.h"
#include "errors.h"
#include "image/image.h"

namespace zelmar::cli {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr uint32_t kRgb = 0;             // BI_RGB: no masks, the fourth byte unused
constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS: red, green, blue masks
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS: and an alpha mask
constexpr uint32_t kRedMask = 0x00FF0000u, kGreenMask = 0x0000FF00u, kBlueMask = 0x000000FFu;
constexpr uint32_t kAlphaMask = 0xFF000000u;

uint32_t readLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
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
  if (bytes.size() < kFileHeaderBytes + kInfoHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M')
    throw Failure(name + ": truncated or corrupt BMP (headers incomplete)");
  const uint32_t pixelOffset = readLe32(&bytes[10]);
  const uint32_t infoSize = readLe32(&bytes[14]);
  const uint8_t* header = &bytes[kFileHeaderBytes];
  if (infoSize < kInfoHeaderBytes)
    throw Failure(name + ": unsupported BMP header of " + std::to_string(infoSize) + " bytes");

  Image image(nullptr, 0, 0, 32);
  image.attachDib(nullptr, header);
  if (image.bitsPerPixel != 32)
    throw Failure(name + ": a " + std::to_string(image.bitsPerPixel) +
                  "-bit BMP; only 32-bit BMP files are read");
  const uint32_t compression = readLe32(header + 16);
  if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
    throw Failure(name + ": compressed BMP (method " + std::to_string(compression) +
                  ") is not read");
  const Masks masks = readMasks(bytes, infoSize, compression, name);
  if (masks.red != kRedMask || masks.green != kGreenMask || masks.blue != kBlueMask ||
      (masks.alpha != 0 && masks.alpha != kAlphaMask))
    throw Failure(name +
                  ": BMP channel masks other than 8-bit blue, green, red, alpha are not read");

  // A positive height stores the bottom row first; a negative one is top-down.
  const bool topDown = image.height < 0;
  const int64_t width = image.width;
  const int64_t height = topDown ? -int64_t(image.height) : int64_t(image.height);
  checkHeaderSize(width, height, name);
  const size_t stride = size_t(image.stride);
  if (pixelOffset > bytes.size() || (bytes.size() - pixelOffset) / stride < size_t(height))
    throw Failure(name + ": truncated BMP (pixel data ends early)");

  DecodedPicture decoded;
  decoded.format = "BMP";
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(width), int32_t(height));
  image.attachDib(const_cast<uint8_t*>(&bytes[pixelOffset]), header);
  for (int32_t y = 0; y < picture.height; ++y) {
    const int64_t fileRow = topDown ? y : height - 1 - y;
    uint32_t* row = picture.pixels.data() + size_t(y) * picture.width;
    std::memcpy(row, image.pixels + fileRow * image.stride, size_t(width) * 4);
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint32_t p = row[x], alpha = p >> 24;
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
