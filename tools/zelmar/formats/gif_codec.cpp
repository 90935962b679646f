// SPDX-License-Identifier: MIT
// GIF through giflib: the first frame, placed on the file's canvas, with its
// transparent colour. The later frames of an animation are not read.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "errors.h"
#include "formats/codecs.h"
#include "picture/picture_rows.h"

namespace zelmar::cli {

namespace {

struct MemorySource {
  const FileBytes* bytes = nullptr;
  size_t position = 0;
};

int readMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* source = static_cast<MemorySource*>(gif->UserData);
  const size_t n = std::min(size_t(length < 0 ? 0 : length),
                            source->bytes->size() - source->position);
  if (n == 0) return 0;
  std::memcpy(data, source->bytes->data() + source->position, n);
  source->position += n;
  return int(n);
}

struct GifReader {
  GifFileType* gif = nullptr;
  GifReader() = default;
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  ~GifReader() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

std::string giflibError(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unknown giflib error";
}

}  // namespace

DecodedPicture decodeGif(const FileBytes& bytes, const std::string& name,
                         const ReadOptions& options) {
  DecodedPicture decoded;
  decoded.format = "GIF";
  MemorySource source{&bytes, 0};
  GifReader reader;
  int error = 0;
  reader.gif = DGifOpen(&source, readMemory, &error);
  GifFileType* gif = reader.gif;
  if (!gif) throw Failure(name + ": corrupt GIF (" + giflibError(error) + ")");
  auto damaged = [&]() {
    return Failure(name + ": truncated or corrupt GIF (" + giflibError(gif->Error) + ")");
  };

  int transparent = -1;  // the colour index drawn as transparent, from a graphics control block
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) throw damaged();
    if (type == TERMINATE_RECORD_TYPE) throw Failure(name + ": GIF without a picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) throw damaged();
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) throw damaged();
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) throw damaged();
    break;
  }

  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) throw Failure(name + ": corrupt GIF (no colour table)");
  // The canvas is the screen size, grown to hold the frame if it claims less.
  const int64_t width = std::max<int64_t>(gif->SWidth, int64_t(frame.Left) + frame.Width);
  const int64_t height = std::max<int64_t>(gif->SHeight, int64_t(frame.Top) + frame.Height);
  checkHeaderSize(width, height, name, options.maxPixels);
  if (frame.Width < 1 || frame.Height < 1) throw Failure(name + ": corrupt GIF (empty frame)");
  const bool coversCanvas = frame.Left == 0 && frame.Top == 0 && frame.Width == width &&
                            frame.Height == height;
  decoded.alpha = transparent >= 0 || !coversCanvas;

  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    const GifColorType c = i < colours->ColorCount ? colours->Colors[i] : GifColorType{0, 0, 0};
    palette[i] = packPixel(c.Red, c.Green, c.Blue, decoded.alpha ? 255 : 0);
  }
  if (transparent >= 0) palette[transparent] = 0;

  // Rows of an interlaced frame arrive out of order: every eighth from the
  // top, then the fourth, second and the rest.
  std::vector<int32_t> order;
  order.reserve(size_t(frame.Height));
  if (frame.Interlace) {
    const int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int32_t y = starts[pass]; y < frame.Height; y += steps[pass]) order.push_back(y);
  } else {
    for (int32_t y = 0; y < frame.Height; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> line(size_t(frame.Width));
  PictureRows rows(decoded, int32_t(width), int32_t(height), options.rows, !frame.Interlace);
  for (size_t i = 0; i < order.size(); ++i) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) throw damaged();
    // Rows in order are taken as they arrive; interlaced ones need the
    // whole canvas, allocated once the first line has arrived.
    if (i == 0 && frame.Interlace) rows.allocateAll();
    uint32_t* row = rows.row(frame.Top + order[i]) + frame.Left;
    for (int32_t x = 0; x < frame.Width; ++x) row[x] = palette[line[size_t(x)]];
  }
  rows.finish();  // the canvas below the frame
  return decoded;
}

}  // namespace zelmar::cli
