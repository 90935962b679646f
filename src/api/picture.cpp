// SPDX-License-Identifier: MIT
#include "api/picture.h"

#include <algorithm>
#include <cmath>

#include "engine/double_rounding.h"

namespace zelmar {

namespace {

// The first release's letterbox: the picture keeps the aspect e (picture
// height / width relative to 4:3) of a frame as wide as the destination.
int32_t engineLetterboxHeight(int32_t width, int32_t height, double aspect) {
  const DoubleRounding rounding;
  const double e = (aspect > 0 && aspect <= 1) ? aspect : 1.0;  // NaN counts as 1
  double h = std::trunc((width * e) / ((double(width) / height) * 0.75));
  if (!(h <= height)) h = height;  // also when the quotient is not a number
  if (h < 0) h = 0;
  return int32_t(h);
}

// The largest picture of width / height ratio inside the destination, the
// other side rounded to nearest.
void pictureOfAspect(double ratio, int32_t dstWidth, int32_t dstHeight, PictureRect& rect) {
  if (double(dstWidth) >= dstHeight * ratio) {
    rect.height = dstHeight;
    rect.width = int32_t(std::min<long long>(std::llround(dstHeight * ratio), dstWidth));
  } else {
    rect.width = dstWidth;
    rect.height = int32_t(std::min<long long>(std::llround(dstWidth / ratio), dstHeight));
  }
}

// A picture with bands is centred; an odd band gives its extra pixel or row
// to the right or the bottom.
void centre(PicturePlacement& p, int32_t dstWidth, int32_t dstHeight) {
  if (!p.bands) return;
  p.rect.left = std::max(0, dstWidth - p.rect.width) / 2;
  p.rect.top = std::max(0, dstHeight - p.rect.height) / 2;
}

}  // namespace

ZelmarError placePicture(const ZelmarOptions& o, bool firstLayout, int32_t leastSide,
                         int32_t dstWidth, int32_t dstHeight, PicturePlacement& placement) {
  placement = PicturePlacement{};
  PicturePlacement p;
  if (o.pictureWidth < 0 || o.pictureWidth > dstWidth) return ZELMAR_ERROR_PICTURE_SIZE;
  p.bands = o.letterbox != 0;
  if (firstLayout) {
    // The first release filled only an even width unless told otherwise.
    p.rect.width = o.pictureWidth ? o.pictureWidth : dstWidth & ~1;
    p.rect.height = p.bands ? engineLetterboxHeight(p.rect.width, dstHeight, o.aspect) : dstHeight;
    centre(p, dstWidth, dstHeight);
    placement = p;
    return ZELMAR_OK;
  }
  if (o.pictureHeight < 0 || o.pictureHeight > dstHeight) return ZELMAR_ERROR_PICTURE_SIZE;
  if (o.pictureAspect != 0) {
    if (!(o.pictureAspect > 0 && std::isfinite(o.pictureAspect)) || o.pictureWidth ||
        o.pictureHeight)
      return ZELMAR_ERROR_PICTURE_SIZE;
    pictureOfAspect(o.pictureAspect, dstWidth, dstHeight, p.rect);
    p.bands = true;  // a picture of a shape is centred, with bands around it
    centre(p, dstWidth, dstHeight);
    placement = p;
    // A side that rounds to nothing must not read as "the whole destination".
    if (p.rect.width < leastSide || p.rect.height < leastSide)
      return ZELMAR_ERROR_DESTINATION_SIZE;
    return ZELMAR_OK;
  }
  p.rect.width = o.pictureWidth ? o.pictureWidth : dstWidth;
  p.rect.height = o.pictureHeight ? o.pictureHeight
                  : p.bands       ? engineLetterboxHeight(p.rect.width, dstHeight, o.aspect)
                                  : dstHeight;
  centre(p, dstWidth, dstHeight);
  placement = p;
  return ZELMAR_OK;
}

}  // namespace zelmar
