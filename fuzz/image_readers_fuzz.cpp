// SPDX-License-Identifier: MIT
// Fuzz target for the zelmar command's picture readers. The first byte picks
// the reader (so each one sees every kind of input, not only files with its
// own signature) and whether the rows are taken as they are decoded, as
// resize takes them; the rest is the file. A reader either refuses the file with
// a Failure or returns a picture that keeps its promises, which is then
// scaled once as the command would scale it.
//
// Work and memory are bounded by a pixel limit far below the command's: a
// reader's work grows with the pixels it decodes (times the scans of a
// progressive JPEG, at most kMaxJpegScans), so no input can run past the
// fuzzing run's per-input timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "errors.h"
#include "formats/codecs.h"
#include "picture/picture.h"
#include "picture/picture_rows.h"
#include "zelmar/zelmar.h"

namespace {

constexpr int64_t kFuzzMaxPixels = 4 * 1024 * 1024;

void check(bool condition) {
  if (!condition) std::abort();
}

void scaleOnce(const zelmar::cli::Picture& picture, bool alpha) {
  ZelmarOptions options;
  zelmarInitOptions(&options);
  options.fourthByte = alpha ? ZELMAR_FOURTH_BYTE_CHANNEL : ZELMAR_FOURTH_BYTE_ENGINE;
  ZelmarScaler* scaler = nullptr;
  if (zelmarCreate(32, 24, picture.width, picture.height, &options, &scaler) != ZELMAR_OK) return;
  uint32_t out[32 * 24];
  check(zelmarScale(scaler, picture.pixels.data(), std::ptrdiff_t(picture.width) * 4, out,
                    32 * 4) == ZELMAR_OK);
  zelmarDestroy(scaler);
}

// Takes the rows a reader hands on, keeping them as the whole picture
// would hold them, and checks that they come as promised.
struct RowCollector final : zelmar::cli::RowReceiver {
  zelmar::cli::Picture picture;
  bool taken = false;
  bool takesRows(const zelmar::cli::DecodedPicture& decoded) override {
    check(!taken && decoded.picture.pixels.empty());
    check(zelmar::cli::sizeProblem(decoded.picture.width, decoded.picture.height).empty());
    taken = true;
    picture.width = decoded.picture.width;
    picture.height = decoded.picture.height;
    return true;
  }
  void takeRows(uint32_t* rows, int32_t count) override {
    check(count >= 1);
    check(picture.pixels.size() / std::size_t(picture.width) + std::size_t(count) <=
          std::size_t(picture.height));
    picture.pixels.insert(picture.pixels.end(), rows,
                          rows + std::size_t(count) * std::size_t(picture.width));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using namespace zelmar::cli;
  const FileBytes file(data + 1, data + size);
  const std::string name = "input";
  ReadOptions options;
  options.maxPixels = kFuzzMaxPixels;
  RowCollector collector;
  if (data[0] / 6 % 2) options.rows = &collector;
  try {
    DecodedPicture decoded;
    switch (data[0] % 6) {
      case 0: decoded = decodePng(file, name, options); break;
      case 1: decoded = decodeJpeg(file, name, options); break;
      case 2: decoded = decodeBmp(file, name, options); break;
      case 3: decoded = decodeWebp(file, name, options); break;
      case 4: decoded = decodeTiff(file, name, options); break;
      default: decoded = decodeGif(file, name, options); break;
    }
    if (collector.taken) {
      check(decoded.picture.pixels.empty());
      decoded.picture = std::move(collector.picture);
    }
    const Picture& p = decoded.picture;
    check(sizeProblem(p.width, p.height).empty() && int64_t(p.width) * p.height <= kFuzzMaxPixels);
    check(p.pixels.size() == std::size_t(p.width) * std::size_t(p.height));
    check(decoded.orientation >= 1 && decoded.orientation <= 8);
    if (!decoded.alpha)
      for (uint32_t pixel : p.pixels) check(pixel >> 24 == 0);  // no fourth byte, as promised
    scaleOnce(p, decoded.alpha);
  } catch (const Failure& failure) {
    // A refusal must name the file.
    check(std::string(failure.what()).rfind(name, 0) == 0);
  }
  return 0;
}
