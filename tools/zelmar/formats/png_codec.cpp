// PNG through libpng: every colour type and depth (1 to 16 bits, grey,
// palette, alpha and tRNS transparency) read as 8-bit channels, with the ICC
// profile and EXIF block; written as 8-bit grey or colour, with or without
// alpha.
//
// libpng reports errors by calling back; the callback here jumps back with
// libpng's own longjmp. The libpng state lives in a PngReader or PngWriter
// that the caller owns, whose destructor releases it whether the work ends
// in success, a jump or a C++ exception (a failed allocation). The
// functions that call setjmp hold only trivially destructible locals.
#include <png.h>

#include <cerrno>
#include <cstring>

#include "errors.h"
#include "formats/codecs.h"

namespace zelmar::cli {

namespace {

struct PngMessages {
  char text[256] = "";
};

[[noreturn]] void jumpOnError(png_structp png, png_const_charp message) {
  auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
  std::snprintf(messages->text, sizeof messages->text, "%s", message);
  png_longjmp(png, 1);
}

// Warnings concern ancillary details (a profile libpng dislikes, a bad
// checksum in an optional chunk); the picture itself is sound.
void ignoreWarning(png_structp, png_const_charp) {}

struct PngReader {
  PngMessages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  const FileBytes* bytes = nullptr;
  size_t position = 0;
  std::vector<uint8_t> firstRow;  // an interlaced file's first row, before the picture exists
  PngReader() = default;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

void readFromMemory(png_structp png, png_bytep data, size_t length) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  const FileBytes& bytes = *reader->bytes;
  if (bytes.size() - reader->position < length) png_error(png, "file ends early");
  std::memcpy(data, bytes.data() + reader->position, length);
  reader->position += length;
}

enum class DecodeResult { Decoded, Failed, TooLarge };

DecodeResult decodeInto(const FileBytes& bytes, PngReader& reader, DecodedPicture& decoded,
                        const ReadOptions& options, png_uint_32& width, png_uint_32& height) {
  reader.bytes = &bytes;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.messages, jumpOnError,
                                      ignoreWarning);
  if (!reader.png) throw std::bad_alloc();
  png_structp png = reader.png;
  reader.info = png_create_info_struct(png);
  if (!reader.info) throw std::bad_alloc();
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png))) return DecodeResult::Failed;
  png_set_read_fn(png, &reader, readFromMemory);
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  if (!headerSizeFits(width, height, options.maxPixels)) return DecodeResult::TooLarge;

  const int colourType = png_get_color_type(png, info);
  decoded.grey = !(colourType & PNG_COLOR_MASK_COLOR);
  decoded.alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // To 8-bit blue, green, red and alpha (or a 0 filler): the engine's layout.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!decoded.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

  // Rows are taken as they are decoded, so that a header claiming a large
  // picture takes no picture memory before its data. An interlaced file's
  // passes fill rows all over the picture: there the whole picture is
  // allocated once its first row has arrived.
  GrowingPicture rows(decoded.picture, int32_t(width), int32_t(height));
  if (passes == 1) {
    for (png_uint_32 y = 0; y < height; ++y)
      png_read_row(png, reinterpret_cast<png_bytep>(rows.row(int32_t(y))), nullptr);
  } else {
    reader.firstRow.assign(size_t(width) * 4, 0);
    png_read_row(png, reader.firstRow.data(), nullptr);
    rows.allocateAll();
    std::memcpy(rows.row(0), reader.firstRow.data(), reader.firstRow.size());
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = pass == 0 ? 1 : 0; y < height; ++y)
        png_read_row(png, reinterpret_cast<png_bytep>(rows.row(int32_t(y))), nullptr);
  }
  // The chunks after the pixels may hold the EXIF block.
  png_read_end(png, info);

  png_charp profileName = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &profileName, &compression, &profile, &profileLength) && profile)
    decoded.metadata.icc.assign(profile, profile + profileLength);
  png_bytep exif = nullptr;
  png_uint_32 exifLength = 0;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) && exif)
    decoded.metadata.exif.assign(exif, exif + exifLength);
  return DecodeResult::Decoded;
}

struct PngWriter {
  PngMessages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t> row;  // grey rows, packed before writing
  PngWriter() = default;
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  ~PngWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

bool encodeFrom(std::FILE* out, const Picture& picture, const EncodeSettings& settings,
                PngWriter& writer) {
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer.messages, jumpOnError,
                                       ignoreWarning);
  if (!writer.png) throw std::bad_alloc();
  png_structp png = writer.png;
  writer.info = png_create_info_struct(png);
  if (!writer.info) throw std::bad_alloc();
  png_infop info = writer.info;
  if (setjmp(png_jmpbuf(png))) return false;
  // A profile libpng finds fault with is left out rather than failing the
  // write.
  png_set_benign_errors(png, 1);
  png_init_io(png, out);
  const int colourType = settings.grey ? (settings.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA
                                                         : PNG_COLOR_TYPE_GRAY)
                                       : (settings.alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                                         : PNG_COLOR_TYPE_RGB);
  png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8, colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const PictureMetadata& metadata = settings.metadata;
  if (!metadata.icc.empty())
    png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                 png_uint_32(metadata.icc.size()));
  if (!metadata.exif.empty())
    png_set_eXIf_1(png, info, png_uint_32(metadata.exif.size()),
                   const_cast<png_bytep>(metadata.exif.data()));
  png_write_info(png, info);
  if (!settings.grey) {
    png_set_bgr(png);
    if (!settings.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // dropped on writing
  } else {
    writer.row.resize(size_t(picture.width) * (settings.alpha ? 2 : 1));
  }
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint32_t* pixels = picture.pixels.data() + size_t(y) * picture.width;
    if (settings.grey) {
      uint8_t* q = writer.row.data();
      for (int32_t x = 0; x < picture.width; ++x) {
        *q++ = uint8_t(pixels[x] >> 8);
        if (settings.alpha) *q++ = uint8_t(pixels[x] >> 24);
      }
      png_write_row(png, writer.row.data());
    } else {
      // libpng takes non-const rows but only reads them.
      png_write_row(png, reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels)));
    }
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

DecodedPicture decodePng(const FileBytes& bytes, const std::string& name,
                         const ReadOptions& options) {
  DecodedPicture decoded;
  decoded.format = "PNG";
  PngReader reader;
  png_uint_32 width = 0, height = 0;
  switch (decodeInto(bytes, reader, decoded, options, width, height)) {
    case DecodeResult::Decoded:
      break;
    case DecodeResult::TooLarge:
      checkHeaderSize(width, height, name, options.maxPixels);
      break;
    case DecodeResult::Failed:
      if (decoded.picture.pixels.empty() && width == 0)
        throw Failure(name + ": corrupt PNG (" + reader.messages.text + ")");
      throw Failure(name + ": truncated or corrupt PNG (" + reader.messages.text + ")");
  }
  if (!decoded.alpha)
    for (uint32_t& p : decoded.picture.pixels) p &= 0x00FFFFFFu;
  return decoded;
}

void encodePng(std::FILE* out, const Picture& picture, const std::string& name,
               const EncodeSettings& settings) {
  PngWriter writer;
  if (!encodeFrom(out, picture, settings, writer))
    throw Failure(name + ": cannot write PNG (" + writer.messages.text + ")");
  if (std::ferror(out)) throw Failure(name + ": cannot write: " + std::strerror(errno));
}

}  // namespace zelmar::cli
