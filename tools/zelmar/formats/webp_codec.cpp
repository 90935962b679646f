// WebP through libwebp: lossy and lossless pictures with or without alpha
// (the first frame of an animation, through libwebpdemux), their ICC profile
// and EXIF block (through libwebpmux); written lossy at the quality asked
// for.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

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

struct AnimationDecoder {
  WebPAnimDecoder* decoder = nullptr;
  AnimationDecoder() = default;
  AnimationDecoder(const AnimationDecoder&) = delete;
  AnimationDecoder& operator=(const AnimationDecoder&) = delete;
  ~AnimationDecoder() { WebPAnimDecoderDelete(decoder); }
};

// The first frame of an animation as shown on its canvas.
void decodeFirstFrame(const FileBytes& bytes, const std::string& name, DecodedPicture& decoded) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw Failure(name + ": animated WebP not readable");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  AnimationDecoder animation;
  animation.decoder = WebPAnimDecoderNew(&data, &options);
  WebPAnimInfo info;
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!animation.decoder || !WebPAnimDecoderGetInfo(animation.decoder, &info) ||
      !WebPAnimDecoderGetNext(animation.decoder, &canvas, &timestamp))
    throw Failure(name + ": truncated or corrupt animated WebP");
  Picture& picture = decoded.picture;
  allocatePicture(picture, int32_t(info.canvas_width), int32_t(info.canvas_height));
  const uint32_t keep = decoded.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint8_t* from = canvas + i * 4;
    picture.pixels[i] = packPixel(from[2], from[1], from[0], from[3]) & keep;
  }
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
    decodeFirstFrame(bytes, name, decoded);
    takeMetadata(bytes, decoded);
    return decoded;
  }

  // libwebp decodes into a buffer of its own, so the picture is allocated
  // only once the pixels have arrived.
  config.output.colorspace = MODE_BGRA;
  status = WebPDecode(bytes.data(), bytes.size(), &config);
  if (status == VP8_STATUS_OUT_OF_MEMORY)
    throw Failure(outOfMemoryWhileReading(name, config.input.width, config.input.height));
  if (status != VP8_STATUS_OK)
    throw Failure(name + ": truncated or corrupt WebP (" + statusText(status) + ")");
  const WebPRGBABuffer& rgba = config.output.u.RGBA;
  Picture& picture = decoded.picture;
  allocatePicture(picture, config.output.width, config.output.height);
  const uint32_t keep = decoded.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int32_t y = 0; y < picture.height; ++y) {
    const uint8_t* from = rgba.rgba + size_t(y) * size_t(rgba.stride);
    uint32_t* row = picture.pixels.data() + size_t(y) * picture.width;
    for (int32_t x = 0; x < picture.width; ++x, from += 4)
      row[x] = packPixel(from[2], from[1], from[0], from[3]) & keep;
  }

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
