// PNG through libpng's simplified API, which reports every error through the
// png_image (no setjmp in this code) and converts any PNG colour type and
// depth to 8-bit channels.
#include <png.h>

#include "codecs.h"
#include "errors.h"

namespace zelmar::cli {

namespace {

std::string describe(const png_image& image) {
  return image.message[0] ? image.message : "unknown libpng error";
}

}  // namespace

DecodedPicture decodePng(const FileBytes& bytes, const std::string& name) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw Failure(name + ": corrupt PNG (" + describe(image) + ")");
  if (!sizeProblem(image.width, image.height).empty()) {
    png_image_free(&image);
    checkHeaderSize(image.width, image.height, name);
  }
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;

  DecodedPicture decoded;
  decoded.format = "PNG";
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(image.width), int32_t(image.height));
  // BGRA in memory is exactly the engine's byte order, with alpha in the
  // fourth byte (8-bit channels are not premultiplied).
  image.format = PNG_FORMAT_BGRA;
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr))
    throw Failure(name + ": truncated or corrupt PNG (" + describe(image) + ")");

  for (uint32_t& p : picture.pixels) {
    const uint32_t alpha = p >> 24;
    if (hasAlpha && alpha != 255) {
      p = packPixel(overBlack(p >> 16 & 0xFF, alpha), overBlack(p >> 8 & 0xFF, alpha),
                    overBlack(p & 0xFF, alpha));
      decoded.flattenedAlpha = true;
    } else {
      p &= 0x00FFFFFFu;
    }
  }
  return decoded;
}

void encodePng(std::FILE* out, const Picture& picture, const std::string& name) {
  // The simplified writer has no "ignore the fourth byte" layout, so the
  // colour bytes are packed into 3-byte pixels first.
  std::vector<uint8_t> rgb(picture.pixels.size() * 3);
  uint8_t* q = rgb.data();
  for (uint32_t p : picture.pixels) {
    *q++ = uint8_t(p);        // blue
    *q++ = uint8_t(p >> 8);   // green
    *q++ = uint8_t(p >> 16);  // red
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(picture.width);
  image.height = uint32_t(picture.height);
  image.format = PNG_FORMAT_BGR;
  if (!png_image_write_to_stdio(&image, out, 0, rgb.data(), 0, nullptr))
    throw Failure(name + ": cannot write PNG (" + describe(image) + ")");
}

}  // namespace zelmar::cli
