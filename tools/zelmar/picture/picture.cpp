// SPDX-License-Identifier: MIT
#include "picture/picture.h"

#include <algorithm>

#include "errors.h"

namespace zelmar::cli {

std::string sizeProblem(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return "no pixels";
  if (width > kMaxSide || height > kMaxSide)
    return "more than " + std::to_string(kMaxSide) + " pixels on a side";
  // The side test above has to come first: it bounds the product to 32767 x 32767 = 1073676289, so
  // the multiplication cannot overflow whatever a header claims.
  if (width * height > kMaxPixels)
    return "more than " + std::to_string(kMaxPixels) + " pixels in all";
  return {};
}

bool headerSizeFits(int64_t width, int64_t height, int64_t maxPixels) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= maxPixels;
}

void checkHeaderSize(int64_t width, int64_t height, const std::string& name, int64_t maxPixels) {
  const std::string claims = name + ": refused: the header claims " + std::to_string(width) +
                             "x" + std::to_string(height) + " pixels, ";
  // sizeProblem is asked only when a side is at fault, so it always has a reason to give here. Its
  // own kMaxPixels test plays no part, since maxPixels may be lower or higher.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw Failure(claims + sizeProblem(width, height));
  if (width * height > maxPixels)
    throw Failure(claims + "more than the limit of " + std::to_string(maxPixels) +
                  " pixels (raise it with --max-pixels)");
}

void allocatePicture(Picture& picture, int32_t width, int32_t height) {
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * size_t(height), 0u);
}

std::string outOfMemoryWhileReading(const std::string& name, int64_t width, int64_t height) {
  return name + ": out of memory for a picture of " + std::to_string(width) + "x" +
         std::to_string(height) + " pixels";
}

GrowingPicture::GrowingPicture(Picture& picture, int32_t width, int32_t height)
    : picture_(picture) {
  picture.width = width;
  picture.height = height;
  picture.pixels.clear();
}

// The pointer holds only until a later call makes more rows, as the reserve below may move the
// pixels.
uint32_t* GrowingPicture::row(int32_t y) {
  const size_t width = size_t(picture_.width);
  if (y >= rows_) {
    // About 4 MB of rows first; once the data has gone past them, the whole
    // picture, so that a large picture is copied once, and only 4 MB.
    if ((size_t(y) + 1) * width > picture_.pixels.capacity()) {
      // A width of 1000 gives 1048576 / 1000 = 1048 rows at first, and the widest side, 32767,
      // gives 32.
      const size_t firstRows = std::max<size_t>(1, (size_t(1) << 20) / width);
      // Capacity 0 means nothing has been reserved yet. If y lies beyond the first batch, the
      // reserve reaches y at once; any later shortage reserves the full height.
      const size_t rows = picture_.pixels.capacity() == 0 ? std::max(size_t(y) + 1, firstRows)
                                                          : size_t(picture_.height);
      picture_.pixels.reserve(std::min<size_t>(rows, size_t(picture_.height)) * width);
    }
    // Rows already written keep their contents, and rows skipped on the way to y come out as 0.
    picture_.pixels.resize((size_t(y) + 1) * width, 0u);
    rows_ = y + 1;
  }
  return picture_.pixels.data() + size_t(y) * width;
}

}  // namespace zelmar::cli
