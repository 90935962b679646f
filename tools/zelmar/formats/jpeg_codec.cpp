// SPDX-License-Identifier: MIT
// JPEG through libjpeg-turbo: grey, YCbCr, RGB, CMYK and YCCK files (Adobe's
// inverted CMYK included), their EXIF block and ICC profile.
//
// libjpeg reports errors by calling back; the callbacks here jump back with
// setjmp/longjmp. The codec state and every buffer live in a JpegReader or
// JpegWriter that the caller owns, whose destructor releases them whether
// the work ends in success, a jump or a C++ exception (a failed allocation).
// The functions that call setjmp hold only trivially destructible locals,
// so a jump skips no destructor, and read nothing after it that changed
// since setjmp.
//
// An arithmetic-coded file cut short cannot be told from a whole one:
// arithmetic coding defines the data after a marker as zeros, so the cut
// stream is a valid encoding of a picture whose missing part is whatever
// those zeros decode to. Huffman-coded files are refused when cut short.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <jerror.h>

#include "errors.h"
#include "formats/codecs.h"
#include "picture/picture_rows.h"

#ifndef JCS_EXTENSIONS
#error "the zelmar command needs libjpeg-turbo (JCS_EXT_BGRX)"
#endif

namespace zelmar::cli {

namespace {

// Why the decoder stopped, beyond libjpeg's own message.
enum class Stop { None, TooManyScans };

struct ErrorTrap {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the trap
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int code = 0;  // libjpeg's message code of the error
  Stop stop = Stop::None;
};

[[noreturn]] void jumpOnError(j_common_ptr codec) {
  auto* trap = reinterpret_cast<ErrorTrap*>(codec->err);
  trap->code = codec->err->msg_code;
  (*codec->err->format_message)(codec, trap->message);
  std::longjmp(trap->jump, 1);
}

// libjpeg only warns about damaged data ("premature end of data segment")
// and goes on to return grey pixels; a warning is treated as an error so a
// damaged file is never passed off as a picture. Trace messages are ignored.
void jumpOnWarning(j_common_ptr codec, int level) {
  if (level < 0) jumpOnError(codec);
}

void installTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = jumpOnError;
  trap.manager.emit_message = jumpOnWarning;
  trap.message[0] = '\0';
}

// Called by libjpeg as it absorbs input: each progressive scan costs a pass
// over every coefficient, so a file of many scans is stopped.
void limitScans(j_common_ptr common) {
  if (!common->is_decompressor) return;
  auto* codec = reinterpret_cast<j_decompress_ptr>(common);
  if (codec->input_scan_number > kMaxJpegScans) {
    auto* trap = reinterpret_cast<ErrorTrap*>(common->err);
    trap->stop = Stop::TooManyScans;
    std::longjmp(trap->jump, 1);
  }
}

// Memory libjpeg may take for its own buffers beyond the picture: the
// coefficients of a progressive or multi-scan file (2 bytes for each of up to
// 4 components of every pixel), plus tables and row buffers.
long decoderMemoryLimit(int64_t maxPixels) {
  return long(maxPixels * 8 + (int64_t(64) << 20));
}

struct JpegReader {
  ErrorTrap trap;
  jpeg_decompress_struct codec;
  jpeg_progress_mgr progress{};
  bool created = false;
  std::vector<uint8_t> cmykRow;  // one row of CMYK samples before conversion
  std::optional<PictureRows> rows;
  JpegReader() = default;
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  ~JpegReader() {
    if (created) jpeg_destroy_decompress(&codec);
  }
};

// The EXIF block of an APP1 marker ("Exif\0\0" and the TIFF structure).
void takeExif(jpeg_decompress_struct& codec, PictureMetadata& metadata) {
  static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr m = codec.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 && !std::memcmp(m->data, kExif, 6)) {
      metadata.exif.assign(m->data + 6, m->data + m->data_length);
      return;
    }
}

void takeIcc(jpeg_decompress_struct& codec, PictureMetadata& metadata) {
  JOCTET* icc = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(&codec, &icc, &length) && icc) {
    metadata.icc.assign(icc, icc + length);
    std::free(icc);
  }
}

// A CMYK row to the engine's layout. Adobe's files store the inks
// inverted (255 is no ink), which is what libjpeg returns for them.
void cmykToBgrx(const uint8_t* cmyk, uint32_t* row, int32_t width, bool inverted) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* p = cmyk + size_t(x) * 4;
    uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    // Each channel is the paper left by its ink times the paper left by
    // the black ink.
    row[x] = packPixel((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
  }
}

enum class DecodeResult { Decoded, Failed, TooLarge };

DecodeResult decodeInto(const FileBytes& bytes, JpegReader& reader, DecodedPicture& decoded,
                        const ReadOptions& options) {
  ErrorTrap& trap = reader.trap;
  jpeg_decompress_struct& codec = reader.codec;
  installTrap(trap);
  codec.err = &trap.manager;
  if (setjmp(trap.jump)) return DecodeResult::Failed;
  jpeg_create_decompress(&codec);
  reader.created = true;
  reader.progress.progress_monitor = limitScans;
  codec.progress = &reader.progress;
  codec.mem->max_memory_to_use = decoderMemoryLimit(options.maxPixels);
  jpeg_mem_src(&codec, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&codec, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&codec, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&codec, TRUE);
  if (!headerSizeFits(codec.image_width, codec.image_height, options.maxPixels))
    return DecodeResult::TooLarge;
  takeExif(codec, decoded.metadata);
  takeIcc(codec, decoded.metadata);

  const bool cmyk = codec.jpeg_color_space == JCS_CMYK || codec.jpeg_color_space == JCS_YCCK;
  decoded.grey = codec.jpeg_color_space == JCS_GRAYSCALE;
  // Blue, green, red and a filler byte: the engine's layout, written
  // straight into the picture's rows. CMYK comes as it is and is converted
  // row by row.
  codec.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&codec);
  const int32_t width = int32_t(codec.output_width);
  if (cmyk) reader.cmykRow.resize(size_t(width) * 4);
  // Rows are taken as they are decoded: a header that claims a large
  // picture takes no picture memory before its data.
  PictureRows& rows =
      reader.rows.emplace(decoded, width, int32_t(codec.output_height), options.rows, true);
  while (codec.output_scanline < codec.output_height) {
    const int32_t y = int32_t(codec.output_scanline);
    uint32_t* row = rows.row(y);
    JSAMPROW target = cmyk ? reader.cmykRow.data() : reinterpret_cast<JSAMPROW>(row);
    jpeg_read_scanlines(&codec, &target, 1);
    if (cmyk)
      cmykToBgrx(reader.cmykRow.data(), row, width, codec.saw_Adobe_marker);
    else
      for (int32_t x = 0; x < width; ++x) row[x] &= 0x00FFFFFFu;  // the filler byte is 0xFF
  }
  jpeg_finish_decompress(&codec);
  // The last row goes to a receiver once the file has proved whole.
  rows.finish();
  return DecodeResult::Decoded;
}

struct JpegWriter {
  ErrorTrap trap;
  jpeg_compress_struct codec;
  bool created = false;
  std::vector<uint8_t> greyRow;
  JpegWriter() = default;
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;
  ~JpegWriter() {
    if (created) jpeg_destroy_compress(&codec);
  }
};

// The largest APP1 payload: a marker's 16-bit length counts itself.
constexpr size_t kMaxMarkerData = 65533;

bool encodeFrom(std::FILE* out, const Picture& picture, const EncodeSettings& settings,
                JpegWriter& writer) {
  ErrorTrap& trap = writer.trap;
  jpeg_compress_struct& codec = writer.codec;
  installTrap(trap);
  codec.err = &trap.manager;
  if (setjmp(trap.jump)) return false;
  jpeg_create_compress(&codec);
  writer.created = true;
  jpeg_stdio_dest(&codec, out);
  codec.image_width = JDIMENSION(picture.width);
  codec.image_height = JDIMENSION(picture.height);
  codec.input_components = settings.grey ? 1 : 4;
  codec.in_color_space = settings.grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, settings.quality > 0 ? settings.quality : kJpegQuality, TRUE);
  const std::vector<uint8_t>& exif = settings.metadata.exif;
  const bool withExif = !exif.empty() && exif.size() + 6 <= kMaxMarkerData;
  // EXIF readers look for APP1 right after the start of the file.
  if (withExif) codec.write_JFIF_header = FALSE;
  jpeg_start_compress(&codec, TRUE);
  if (withExif) {
    jpeg_write_m_header(&codec, JPEG_APP0 + 1, unsigned(exif.size() + 6));
    for (char c : {'E', 'x', 'i', 'f', '\0', '\0'}) jpeg_write_m_byte(&codec, c);
    for (uint8_t b : exif) jpeg_write_m_byte(&codec, b);
  }
  const std::vector<uint8_t>& icc = settings.metadata.icc;
  if (!icc.empty()) jpeg_write_icc_profile(&codec, icc.data(), unsigned(icc.size()));
  if (settings.grey) writer.greyRow.resize(size_t(picture.width));
  while (codec.next_scanline < codec.image_height) {
    const uint32_t* pixels = picture.pixels.data() + size_t(codec.next_scanline) * picture.width;
    JSAMPROW row;
    if (settings.grey) {
      for (int32_t x = 0; x < picture.width; ++x) writer.greyRow[x] = uint8_t(pixels[x] >> 8);
      row = writer.greyRow.data();
    } else {
      // libjpeg takes non-const rows but only reads them.
      row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels));
    }
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  return true;
}

std::string failureMessage(const ErrorTrap& trap, const std::string& name,
                           const ReadOptions& options) {
  if (trap.stop == Stop::TooManyScans)
    return name + ": refused: a progressive JPEG of more than " + std::to_string(kMaxJpegScans) +
           " scans";
  const std::string detail = std::string(" (libjpeg: ") + trap.message + ")";
  switch (trap.code) {
    case JERR_OUT_OF_MEMORY:
      return name + ": out of memory decoding the JPEG" + detail;
    case JERR_NO_BACKING_STORE:
      return name + ": refused: decoding needs more than libjpeg's memory limit of " +
             std::to_string(decoderMemoryLimit(options.maxPixels) >> 20) +
             " MiB (it follows --max-pixels)";
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
    case JERR_ARITH_NOTIMPL:
      return name + ": unsupported JPEG" + detail;
    default:
      return name + ": truncated or corrupt JPEG" + detail;
  }
}

}  // namespace

DecodedPicture decodeJpeg(const FileBytes& bytes, const std::string& name,
                          const ReadOptions& options) {
  DecodedPicture decoded;
  decoded.format = "JPEG";
  JpegReader reader;
  switch (decodeInto(bytes, reader, decoded, options)) {
    case DecodeResult::Decoded:
      break;
    case DecodeResult::TooLarge:
      checkHeaderSize(reader.codec.image_width, reader.codec.image_height, name,
                      options.maxPixels);
      break;
    case DecodeResult::Failed:
      throw Failure(failureMessage(reader.trap, name, options));
  }
  return decoded;
}

void encodeJpeg(std::FILE* out, const Picture& picture, const std::string& name,
                const EncodeSettings& settings) {
  JpegWriter writer;
  if (!encodeFrom(out, picture, settings, writer))
    throw Failure(name + ": cannot write JPEG (" + writer.trap.message + ")");
}

}  // namespace zelmar::cli
