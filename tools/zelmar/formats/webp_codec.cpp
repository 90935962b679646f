// SPDX-License-Identifier: MIT
// WebP through libwebp: lossy and lossless pictures with or without alpha
// (the first frame of an animation, found by libwebpdemux), their ICC
// profile and EXIF block (through libwebpmux); written lossy at the quality
// asked for.
#include <sys/mman.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "errors.h"
#include "formats/codecs.h"

namespace zelmar::cli {

namespace {

const char* statusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "data ends early";
    default: return "error";
  }
}

// libwebp's own output buffer, released however the reader ends.
struct WebpOutput {
  WebPDecoderConfig config;
  WebpOutput() { WebPInitDecoderConfig(&config); }
  WebpOutput(const WebpOutput&) = delete;
  WebpOutput& operator=(const WebpOutput&) = delete;
  ~WebpOutput() { WebPFreeDecBuffer(&config.output); }
};

struct Mux {
  WebPMux* mux = nullptr;
  Mux() = default;
  Mux(const Mux&) = delete;
  Mux& operator=(const Mux&) = delete;
  ~Mux() { WebPMuxDelete(mux); }
};

void takeChunk(WebPMux* mux, const char* fourcc, std::vector<uint8_t>& into) {
  WebPData chunk{};
  if (WebPMuxGetChunk(mux, fourcc, &chunk) == WEBP_MUX_OK && chunk.size)
    into.assign(chunk.bytes, chunk.bytes + chunk.size);
}

// The pixels libwebp decodes, in an anonymous mapping of their own: its
// pages are taken only as rows are decoded, so a header that claims a large
// picture costs nothing before its data, and they are given back as the
// rows move into the picture, so that the two together take the picture's
// memory once, not twice.
class DecodedRows {
 public:
  DecodedRows(int32_t width, int32_t height)
      : width_(width), height_(height), page_(size_t(sysconf(_SC_PAGESIZE))) {
    bytes_ = (stride() * size_t(height) + page_ - 1) / page_ * page_;
    void* base = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<uint8_t*>(base);
  }
  DecodedRows(const DecodedRows&) = delete;
  DecodedRows& operator=(const DecodedRows&) = delete;
  ~DecodedRows() { release(bytes_); }

  size_t stride() const { return size_t(width_) * 4; }
  // Where libwebp writes a frame of width x height at (x, y), as BGRA.
  void describe(WebPDecBuffer& output, int x, int y, int width, int height) {
    output.colorspace = MODE_BGRA;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = base_ + size_t(y) * stride() + size_t(x) * 4;
    output.u.RGBA.stride = int(stride());
    output.u.RGBA.size = stride() * size_t(height - 1) + size_t(width) * 4;
  }

  // The rows into picture in the engine's layout, the fourth byte kept as
  // alpha or cleared.
  void moveInto(Picture& picture, bool alpha) {
    const uint32_t keep = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    GrowingPicture rows(picture, width_, height_);
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* from = base_ + size_t(y) * stride();
      uint32_t* row = rows.row(y);
      for (int32_t x = 0; x < width_; ++x, from += 4)
        row[x] = packPixel(from[2], from[1], from[0], from[3]) & keep;
      if (y % 64 == 63) release(size_t(y + 1) * stride() / page_ * page_);
    }
  }

 private:
  // Gives back the pages before end that are still held.
  void release(size_t end) {
    if (end > released_) munmap(base_ + released_, end - released_);
    released_ = std::max(released_, end);
  }

  int32_t width_, height_;
  size_t page_;
  size_t bytes_ = 0;
  uint8_t* base_ = nullptr;
  size_t released_ = 0;  // the pages before it are given back
};

struct Demuxer {
  WebPDemuxer* demux = nullptr;
  WebPIterator frame{};
  bool haveFrame = false;
  Demuxer() = default;
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;
  ~Demuxer() {
    if (haveFrame) WebPDemuxReleaseIterator(&frame);
    WebPDemuxDelete(demux);
  }
};

// The first frame of an animation as shown on its canvas of width x height
// (the size the file's header gave): the frame's own bitstream decoded into
// its place on a transparent black canvas, the rest of the animation left
// unread.
void decodeFirstFrame(const FileBytes& bytes, const std::string& name, int width, int height,
                      DecodedPicture& decoded) {
  const WebPData data{bytes.data(), bytes.size()};
  Demuxer demuxer;
  demuxer.demux = WebPDemux(&data);
  if (!demuxer.demux) throw Failure(name + ": truncated or corrupt animated WebP");
  demuxer.haveFrame = WebPDemuxGetFrame(demuxer.demux, 1, &demuxer.frame) != 0;
  const WebPIterator& frame = demuxer.frame;
  const int64_t canvasWidth = WebPDemuxGetI(demuxer.demux, WEBP_FF_CANVAS_WIDTH);
  const int64_t canvasHeight = WebPDemuxGetI(demuxer.demux, WEBP_FF_CANVAS_HEIGHT);
  if (!demuxer.haveFrame || canvasWidth != width || canvasHeight != height || frame.width < 1 ||
      frame.height < 1 || frame.x_offset < 0 || frame.y_offset < 0 ||
      frame.x_offset + int64_t(frame.width) > canvasWidth ||
      frame.y_offset + int64_t(frame.height) > canvasHeight)
    throw Failure(name + ": truncated or corrupt animated WebP");
  DecodedRows canvas{int32_t(canvasWidth), int32_t(canvasHeight)};
  WebpOutput output;
  WebPDecoderConfig& config = output.config;
  canvas.describe(config.output, frame.x_offset, frame.y_offset, frame.width, frame.height);
  const VP8StatusCode status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
  if (status == VP8_STATUS_OUT_OF_MEMORY)
    throw Failure(outOfMemoryWhileReading(name, canvasWidth, canvasHeight));
  if (status != VP8_STATUS_OK || config.output.width != frame.width ||
      config.output.height != frame.height)
    throw Failure(name + ": truncated or corrupt animated WebP (" + statusText(status) + ")");
  canvas.moveInto(decoded.picture, decoded.alpha);
}

void takeMetadata(const FileBytes& bytes, DecodedPicture& decoded) {
  const WebPData data{bytes.data(), bytes.size()};
  Mux mux;
  mux.mux = WebPMuxCreate(&data, 0);
  if (mux.mux) {
    takeChunk(mux.mux, "ICCP", decoded.metadata.icc);
    takeChunk(mux.mux, "EXIF", decoded.metadata.exif);
  }
}

struct WebpPicture {
  WebPPicture picture;
  WebpPicture() { WebPPictureInit(&picture); }
  WebpPicture(const WebpPicture&) = delete;
  WebpPicture& operator=(const WebpPicture&) = delete;
  ~WebpPicture() { WebPPictureFree(&picture); }
};

struct MemoryWriter {
  WebPMemoryWriter writer;
  MemoryWriter() { WebPMemoryWriterInit(&writer); }
  MemoryWriter(const MemoryWriter&) = delete;
  MemoryWriter& operator=(const MemoryWriter&) = delete;
  ~MemoryWriter() { WebPMemoryWriterClear(&writer); }
};

struct Assembled {
  WebPData data;
  Assembled() { WebPDataInit(&data); }
  Assembled(const Assembled&) = delete;
  Assembled& operator=(const Assembled&) = delete;
  ~Assembled() { WebPDataClear(&data); }
};

}  // namespace

DecodedPicture decodeWebp(const FileBytes& bytes, const std::string& name,
                          const ReadOptions& options) {
  DecodedPicture decoded;
  decoded.format = "WebP";
  WebpOutput output;
  WebPDecoderConfig& config = output.config;
  VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
  if (status != VP8_STATUS_OK)
    throw Failure(name + ": truncated or corrupt WebP (" + statusText(status) + ")");
  checkHeaderSize(config.input.width, config.input.height, name, options.maxPixels);
  decoded.alpha = config.input.has_alpha != 0;
  if (config.input.has_animation) {
    decodeFirstFrame(bytes, name, config.input.width, config.input.height, decoded);
    takeMetadata(bytes, decoded);
    return decoded;
  }

  DecodedRows rows(config.input.width, config.input.height);
  rows.describe(config.output, 0, 0, config.input.width, config.input.height);
  status = WebPDecode(bytes.data(), bytes.size(), &config);
  if (status == VP8_STATUS_OUT_OF_MEMORY)
    throw Failure(outOfMemoryWhileReading(name, config.input.width, config.input.height));
  if (status != VP8_STATUS_OK)
    throw Failure(name + ": truncated or corrupt WebP (" + statusText(status) + ")");
  rows.moveInto(decoded.picture, decoded.alpha);

  takeMetadata(bytes, decoded);
  return decoded;
}

void encodeWebp(std::FILE* out, const Picture& picture, const std::string& name,
                const EncodeSettings& settings) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) throw Failure(name + ": cannot write WebP (library mismatch)");
  config.quality = float(settings.quality > 0 ? settings.quality : kWebpQuality);
  config.alpha_quality = 100;  // the edges of a cut-out stay where they were
  WebpPicture webp;
  WebPPicture& target = webp.picture;
  target.width = picture.width;
  target.height = picture.height;
  // Alpha is encoded exactly as the pixels hold it; libwebp may change the
  // colour under fully transparent pixels, which no reader shows.
  const uint8_t* pixels = reinterpret_cast<const uint8_t*>(picture.pixels.data());
  const int stride = picture.width * 4;
  const int imported = settings.alpha ? WebPPictureImportBGRA(&target, pixels, stride)
                                      : WebPPictureImportBGRX(&target, pixels, stride);
  if (!imported) throw std::bad_alloc();
  MemoryWriter memory;
  target.writer = WebPMemoryWrite;
  target.custom_ptr = &memory.writer;
  if (!WebPEncode(&config, &target)) {
    if (target.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
    throw Failure(name + ": cannot write WebP (libwebp error " +
                  std::to_string(int(target.error_code)) + ")");
  }

  const PictureMetadata& metadata = settings.metadata;
  const uint8_t* file = memory.writer.mem;
  size_t fileSize = memory.writer.size;
  Assembled assembled;
  if (!metadata.icc.empty() || !metadata.exif.empty()) {
    WebPData bitstream{memory.writer.mem, memory.writer.size};
    Mux mux;
    mux.mux = WebPMuxCreate(&bitstream, 0);
    const WebPData icc{metadata.icc.data(), metadata.icc.size()};
    const WebPData exif{metadata.exif.data(), metadata.exif.size()};
    const bool assembledOk =
        mux.mux &&
        (metadata.icc.empty() || WebPMuxSetChunk(mux.mux, "ICCP", &icc, 0) == WEBP_MUX_OK) &&
        (metadata.exif.empty() || WebPMuxSetChunk(mux.mux, "EXIF", &exif, 0) == WEBP_MUX_OK) &&
        WebPMuxAssemble(mux.mux, &assembled.data) == WEBP_MUX_OK;
    if (!assembledOk) throw Failure(name + ": cannot write WebP (adding its metadata failed)");
    file = assembled.data.bytes;
    fileSize = assembled.data.size;
  }
  if (std::fwrite(file, 1, fileSize, out) != fileSize)
    throw Failure(name + ": cannot write: " + std::strerror(errno));
}

}  // namespace zelmar::cli
