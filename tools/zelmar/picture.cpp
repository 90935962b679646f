/*
 * Refuses picture sizes outside the tool's limits and sizes the pixel buffer for those within
 * them. checkHeaderSize throws with the reason sizeProblem returns, and an empty reason means the
 * size fits. That check has to come first, because allocatePicture multiplies the sides without
 * testing them.
 */
#include "picture.h"

#include "errors.h"

namespace zelmar::cli {

std::string sizeProblem(int64_t width, int64_t height) {
  if (width < 1 || height < 1) return "no pixels";
  if (width > kMaxSide || height > kMaxSide)
    return "more than " + std::to_string(kMaxSide) + " pixels on a side";
  if (width * height > kMaxPixels)
    return "more than " + std::to_string(kMaxPixels) + " pixels in all";
  return {};
}

void checkHeaderSize(int64_t width, int64_t height, const std::string& name) {
  const std::string problem = sizeProblem(width, height);
  if (!problem.empty())
    throw Failure(name + ": refused: the header claims " + std::to_string(width) + "x" +
                  std::to_string(height) + " pixels, " + problem);
}

void allocatePicture(Picture& picture, int32_t width, int32_t height) {
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * size_t(height), 0u);
}

}  // namespace zelmar::cli
