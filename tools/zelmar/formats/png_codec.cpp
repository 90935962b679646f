// SPDX-License-Identifier: MIT
// PNG through libpng: every colour type and depth (1 to 16 bits, grey,
// palette, alpha and tRNS transparency) read as 8-bit channels, with the ICC
// profile and EXIF block; written as 8-bit grey or colour, with or without
// alpha.
//
// libpng reports errors by calling back; the callback here jumps back with
// libpng's own longjmp. The libpng state lives in a PngReader or PngWriter
// that the caller owns, whose destructor releases it whether the work ends
// in success, a jump or a C++ exception (a failed allocation). The
// functions that call setjmp hold only trivially destructible locals, and
// no exception crosses libpng: the reader's callbacks turn a failed
// allocation, or any exception of the rows' receiver, into a libpng error
// and the caller turns it back.
#include <png.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>

#include "errors.h"
#include "formats/codecs.h"
#include "picture/picture_rows.h"

namespace zelmar::cli {

namespace {

struct PngMessages {
  char text[256] = "";
  bool damagedAfterRows = false;
};

[[noreturn]] void jumpOnError(png_structp png, png_const_charp message) {
  auto* messages = static_cast<PngMessages*>(png_get_error_ptr(png));
  std::snprintf(messages->text, sizeof messages->text, "%s", message);
  png_longjmp(png, 1);
}

// Warnings concern ancillary details (a profile libpng dislikes, a bad
// checksum in an optional chunk); the picture itself is sound.
void ignoreWarning(png_structp, png_const_charp) {}

// The progressive reader only warns where its compressed data breaks after
// the last row (a wrong checksum, a damaged end): that file is refused, as
// when the data breaks before. Compressed data that goes on past the last
// row draws another warning and is ignored.
void noteDamage(png_structp png, png_const_charp message) {
  if (std::strstr(message, "Truncated compressed data"))
    static_cast<PngMessages*>(png_get_error_ptr(png))->damagedAfterRows = true;
}

// The picture's rows arrive through libpng's progressive reader, which stops
// inflating once the last row is complete: compressed data that goes on far
// past the picture is skipped at the speed of its checksums, not inflated.
struct PngReader {
  PngMessages messages;
  png_structp png = nullptr;
  png_infop info = nullptr;
  DecodedPicture* decoded = nullptr;
  int64_t maxPixels = 0;
  RowReceiver* receiver = nullptr;
  bool exifAfterPixels = false;
  png_uint_32 width = 0, height = 0;
  std::optional<PictureRows> rows;
  bool interlaced = false;
  png_uint_32 rowsArrived = 0;  // of a picture that is not interlaced
  bool tooLarge = false;
  bool outOfMemory = false;
  std::exception_ptr failure;  // thrown by the rows' receiver
  bool ended = false;  // IEND arrived
  PngReader() = default;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

PngReader& readerOf(png_structp png) {
  return *static_cast<PngReader*>(png_get_progressive_ptr(png));
}

// An eXIf chunk may follow the pixel data, where its orientation is only
// known once the rows are all decoded. A file whose chunks cannot be walked
// counts as having one: its rows are not handed on before the reader has
// judged it.
bool hasExifAfterPixels(const FileBytes& bytes) {
  size_t at = 8;
  bool pixelsSeen = false;
  while (at + 8 <= bytes.size()) {
    const uint64_t length = uint64_t(bytes[at]) << 24 | uint64_t(bytes[at + 1]) << 16 |
                            uint64_t(bytes[at + 2]) << 8 | bytes[at + 3];
    const uint8_t* type = bytes.data() + at + 4;
    if (std::memcmp(type, "IDAT", 4) == 0) pixelsSeen = true;
    if (pixelsSeen && std::memcmp(type, "eXIf", 4) == 0) return true;
    if (std::memcmp(type, "IEND", 4) == 0) return false;
    if (length > bytes.size() - at - 8) return true;
    at += 12 + size_t(length);
  }
  return true;
}

// The first EXIF block of the chunks read so far.
void takeExif(png_structp png, png_infop info, PictureMetadata& metadata) {
  static const png_byte kExif[] = {'e', 'X', 'I', 'f', 0};
  png_unknown_chunkp chunks = nullptr;
  const int chunkCount = png_get_unknown_chunks(png, info, &chunks);
  for (int i = 0; i < chunkCount; ++i)
    if (std::memcmp(chunks[i].name, kExif, 4) == 0 && chunks[i].data) {
      metadata.exif.assign(chunks[i].data, chunks[i].data + chunks[i].size);
      return;
    }
}

void takeIcc(png_structp png, png_infop info, PictureMetadata& metadata) {
  png_charp profileName = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profileLength = 0;
  if (png_get_iCCP(png, info, &profileName, &compression, &profile, &profileLength) && profile)
    metadata.icc.assign(profile, profile + profileLength);
}

// Runs work, which may call the rows' receiver, inside a libpng callback:
// whatever it throws is kept for the caller and becomes a libpng error.
template <typename Work>
void keepingFailures(png_structp png, PngReader& reader, Work work) {
  bool failed = true;
  try {
    work();
    failed = false;
  } catch (const std::bad_alloc&) {
    reader.outOfMemory = true;
  } catch (...) {
    reader.failure = std::current_exception();
  }
  // libpng jumps out of here; nothing to unwind.
  if (failed) png_error(png, "stopped");
}

void headerArrived(png_structp png, png_infop info) {
  PngReader& reader = readerOf(png);
  reader.width = png_get_image_width(png, info);
  reader.height = png_get_image_height(png, info);
  if (!headerSizeFits(reader.width, reader.height, reader.maxPixels)) {
    reader.tooLarge = true;
    png_error(png, "too large");
  }
  DecodedPicture& decoded = *reader.decoded;
  const int colourType = png_get_color_type(png, info);
  decoded.grey = !(colourType & PNG_COLOR_MASK_COLOR);
  decoded.alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // To 8-bit blue, green, red and alpha (or a 0 filler): the engine's layout.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!decoded.alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  reader.interlaced = png_set_interlace_handling(png) > 1;
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(reader.width) * 4)
    png_error(png, "unexpected row layout");
  // The metadata so far, for a receiver of the rows; all of it is taken
  // again at the end.
  takeExif(png, info, decoded.metadata);
  takeIcc(png, info, decoded.metadata);
  // No picture memory yet: a header that claims a large picture takes none
  // before its data.
  const bool inOrder = !reader.interlaced && !reader.exifAfterPixels;
  keepingFailures(png, reader, [&] {
    reader.rows.emplace(decoded, int32_t(reader.width), int32_t(reader.height), reader.receiver,
                        inOrder);
  });
}

// Rows are taken as they are decoded. An interlaced file's passes fill rows
// all over the picture: there the whole picture is allocated once its first
// row has arrived. A row without news in this pass comes as null.
void rowArrived(png_structp png, png_bytep newRow, png_uint_32 y, int) {
  PngReader& reader = readerOf(png);
  if (!newRow) return;
  uint32_t* row = nullptr;
  keepingFailures(png, reader, [&] {
    if (reader.interlaced) reader.rows->allocateAll();
    row = reader.rows->row(int32_t(y));
  });
  if (reader.interlaced) {
    png_progressive_combine_row(png, reinterpret_cast<png_bytep>(row), newRow);
  } else {
    std::memcpy(row, newRow, size_t(reader.width) * 4);
    if (!reader.decoded->alpha)
      for (png_uint_32 x = 0; x < reader.width; ++x) row[x] &= 0x00FFFFFFu;
    ++reader.rowsArrived;
  }
}

void imageEnded(png_structp png, png_infop) { readerOf(png).ended = true; }

enum class DecodeResult { Decoded, Failed, TooLarge };

DecodeResult decodeInto(const FileBytes& bytes, PngReader& reader, DecodedPicture& decoded,
                        const ReadOptions& options) {
  reader.decoded = &decoded;
  reader.maxPixels = options.maxPixels;
  reader.receiver = options.rows;
  reader.exifAfterPixels = options.rows && hasExifAfterPixels(bytes);
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.messages, jumpOnError,
                                      noteDamage);
  if (!reader.png) throw std::bad_alloc();
  png_structp png = reader.png;
  reader.info = png_create_info_struct(png);
  if (!reader.info) throw std::bad_alloc();
  png_infop info = reader.info;
  if (setjmp(png_jmpbuf(png)))
    return reader.tooLarge ? DecodeResult::TooLarge : DecodeResult::Failed;
  // Of the chunks beside the pixels only the profile and the EXIF block are
  // kept; text and the rest are skipped unread, so that compressed text
  // costs no inflating. libpng's progressive reader does not know eXIf:
  // it is kept as an unknown chunk, as it is stored.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  static const png_byte kProfile[] = {'i', 'C', 'C', 'P', 0};
  static const png_byte kExif[] = {'e', 'X', 'I', 'f', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kProfile, 1);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kExif, 1);
  png_set_progressive_read_fn(png, &reader, headerArrived, rowArrived, imageEnded);
  // libpng takes the data as non-const but only reads it.
  png_process_data(png, info, const_cast<png_bytep>(bytes.data()), bytes.size());
  if (!reader.ended) png_error(png, "file ends early");
  // libpng only warns where the compressed data breaks before the last row,
  // and goes on to the end of the file: the rows must all be there. Those
  // of an interlaced file are, when its last pass is over.
  const bool allRows = reader.rows && (reader.interlaced ? png_get_current_pass_number(png) > 6
                                                         : reader.rowsArrived == reader.height);
  if (!allRows) png_error(png, "picture data damaged or cut short");
  if (reader.messages.damagedAfterRows)
    png_error(png, "compressed data damaged after the last row");
  // The last row goes to a receiver here, outside libpng.
  reader.rows->finish();
  takeIcc(png, info, decoded.metadata);
  takeExif(png, info, decoded.metadata);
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
  switch (decodeInto(bytes, reader, decoded, options)) {
    case DecodeResult::Decoded:
      break;
    case DecodeResult::TooLarge:
      checkHeaderSize(reader.width, reader.height, name, options.maxPixels);
      break;
    case DecodeResult::Failed:
      if (reader.failure) std::rethrow_exception(reader.failure);
      if (reader.outOfMemory) throw std::bad_alloc();
      if (decoded.picture.pixels.empty() && reader.width == 0)
        throw Failure(name + ": corrupt PNG (" + reader.messages.text + ")");
      throw Failure(name + ": truncated or corrupt PNG (" + reader.messages.text + ")");
  }
  if (!decoded.alpha && reader.interlaced)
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
