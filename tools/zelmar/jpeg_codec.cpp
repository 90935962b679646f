// JPEG through libjpeg-turbo. libjpeg reports errors by calling back; the
// callbacks here jump back with setjmp/longjmp. The functions that call
// setjmp construct no C++ object after it, so the jump skips no destructor,
// and the codec and everything they fill live in the caller's frame, so
// nothing they read after the jump is a local changed since setjmp.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

#include "codecs.h"
#include "errors.h"

#ifndef JCS_EXTENSIONS
#error "the zelmar command needs libjpeg-turbo (JCS_EXT_BGRX)"
#endif

namespace zelmar::cli {

namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the trap
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpOnError(j_common_ptr codec) {
  auto* trap = reinterpret_cast<ErrorTrap*>(codec->err);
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

enum class DecodeResult { Decoded, Damaged, TooLarge };

// Decodes into decoded.picture; on TooLarge the claimed size is left in
// width and height.
DecodeResult decodeInto(const FileBytes& bytes, DecodedPicture& decoded, ErrorTrap& trap,
                        jpeg_decompress_struct& codec, JDIMENSION& width, JDIMENSION& height) {
  installTrap(trap);
  codec.err = &trap.manager;
  if (setjmp(trap.jump)) {
    jpeg_destroy_decompress(&codec);
    return DecodeResult::Damaged;
  }
  jpeg_create_decompress(&codec);
  jpeg_mem_src(&codec, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&codec, TRUE);
  width = codec.image_width;
  height = codec.image_height;
  if (!sizeProblem(width, height).empty()) {
    jpeg_destroy_decompress(&codec);
    return DecodeResult::TooLarge;
  }
  // Blue, green, red and a filler byte: the engine's layout, written
  // straight into the picture's rows.
  codec.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&codec);
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(codec.output_width), int32_t(codec.output_height));
  while (codec.output_scanline < codec.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(picture.pixels.data() +
                                              size_t(codec.output_scanline) * picture.width);
    jpeg_read_scanlines(&codec, &row, 1);
  }
  jpeg_finish_decompress(&codec);
  jpeg_destroy_decompress(&codec);
  return DecodeResult::Decoded;
}

bool encodeFrom(std::FILE* out, const Picture& picture, ErrorTrap& trap,
                jpeg_compress_struct& codec) {
  installTrap(trap);
  codec.err = &trap.manager;
  if (setjmp(trap.jump)) {
    jpeg_destroy_compress(&codec);
    return false;
  }
  jpeg_create_compress(&codec);
  jpeg_stdio_dest(&codec, out);
  codec.image_width = JDIMENSION(picture.width);
  codec.image_height = JDIMENSION(picture.height);
  codec.input_components = 4;
  codec.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&codec);
  jpeg_set_quality(&codec, kJpegQuality, TRUE);
  jpeg_start_compress(&codec, TRUE);
  while (codec.next_scanline < codec.image_height) {
    // libjpeg takes non-const rows but only reads them.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(
        const_cast<uint32_t*>(picture.pixels.data() + size_t(codec.next_scanline) * picture.width));
    jpeg_write_scanlines(&codec, &row, 1);
  }
  jpeg_finish_compress(&codec);
  jpeg_destroy_compress(&codec);
  return true;
}

}  // namespace

DecodedPicture decodeJpeg(const FileBytes& bytes, const std::string& name) {
  DecodedPicture decoded;
  decoded.format = "JPEG";
  ErrorTrap trap;
  jpeg_decompress_struct codec;
  JDIMENSION width = 0, height = 0;
  switch (decodeInto(bytes, decoded, trap, codec, width, height)) {
    case DecodeResult::Decoded:
      break;
    case DecodeResult::TooLarge:
      checkHeaderSize(width, height, name);
      break;
    case DecodeResult::Damaged:
      throw Failure(name + ": truncated or corrupt JPEG (" + trap.message + ")");
  }
  for (uint32_t& p : decoded.picture.pixels) p &= 0x00FFFFFFu;  // the filler byte is 0xFF
  return decoded;
}

void encodeJpeg(std::FILE* out, const Picture& picture, const std::string& name) {
  ErrorTrap trap;
  jpeg_compress_struct codec;
  if (!encodeFrom(out, picture, trap, codec))
    throw Failure(name + ": cannot write JPEG (" + trap.message + ")");
}

}  // namespace zelmar::cli
