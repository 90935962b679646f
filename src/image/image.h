// Image: a description of a pixel buffer that belongs to someone else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmar {

// Describes a buffer it does not own: where row 0 starts, the pixel depth,
// the size and the row layout. It has six virtual operations, in this slot
// order, and no destructor: deleting an Image frees only the Image itself.
class Image final {
 public:
  // Installs the operations and attaches to a raw buffer (attachBuffer).
  Image(void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel);

  // Slot 0: a bitmap whose 40-byte information header (and colour table
  // after it) lies at header, with its pixel data apart at pixels.
  virtual Image& attachDib(void* pixels, const void* header);
  // Slot 1: a raw buffer; rows are rounded up to a multiple of 8 bytes.
  virtual Image& attachBuffer(void* pixels, int32_t width, int32_t height, int32_t bitsPerPixel);
  // Slot 2: stride, tailBytes and sizeBytes with rows rounded up to 4 bytes.
  virtual void computeDwordStride();
  // Slot 3: the same with rows rounded up to 8 bytes.
  virtual void computeQwordStride();
  // Slot 4: point-sampled copy of a source rectangle into a rectangle of
  // this Image. False when the arguments are refused; nothing is written then.
  virtual bool stretchNearest(int32_t dstLeft, int32_t dstTop, int32_t dstWidth, int32_t dstHeight,
                              const Image& source, double srcLeft, double srcTop, double srcWidth,
                              double srcHeight);
  // Slot 5: the same with 16-level bilinear interpolation.
  virtual bool stretchBilinear(int32_t dstLeft, int32_t dstTop, int32_t dstWidth, int32_t dstHeight,
                               const Image& source, double srcLeft, double srcTop, double srcWidth,
                               double srcHeight);

  uint8_t* pixels = nullptr;         // first byte of row 0; not owned
  const uint8_t* palette = nullptr;  // colour table after a bitmap header, or null
  int32_t bitsPerPixel = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;     // bytes from one row to the next
  int32_t tailBytes = 0;  // bytes after each row's pixel data
  int64_t sizeBytes = 0;  // height x stride; 64-bit so large frames cannot overflow

  uint32_t* row(int32_t r) const {
    return reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(r) * stride);
  }
};

}  // namespace zelmar
