// Fuzz target for the zelmar command's picture readers. The first byte picks
// the reader (so each one sees every kind of input, not only files with its
// own signature); the rest is the file. A reader either refuses the file with
// a Failure or returns a picture that keeps its promises, which is then
// scaled once as the command would scale it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs.h"
#include "errors.h"
#include "picture.h"
#include "zelmar/zelmar.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void scaleOnce(const zelmar::cli::Picture& picture) {
  ZelmarScaler* scaler = nullptr;
  if (zelmarCreate(32, 24, picture.width, picture.height, nullptr, &scaler) != ZELMAR_OK) return;
  uint32_t out[32 * 24];
  check(zelmarScale(scaler, picture.pixels.data(), std::ptrdiff_t(picture.width) * 4, out,
                    32 * 4) == ZELMAR_OK);
  zelmarDestroy(scaler);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using namespace zelmar::cli;
  const FileBytes file(data + 1, data + size);
  const std::string name = "input";
  try {
    DecodedPicture decoded;
    switch (data[0] % 3) {
      case 0: decoded = decodePng(file, name); break;
      case 1: decoded = decodeJpeg(file, name); break;
      default: decoded = decodeBmp(file, name); break;
    }
    const Picture& p = decoded.picture;
    check(sizeProblem(p.width, p.height).empty());
    check(p.pixels.size() == std::size_t(p.width) * std::size_t(p.height));
    for (uint32_t pixel : p.pixels) check(pixel >> 24 == 0);  // no fourth byte, as promised
    scaleOnce(p);
  } catch (const Failure& failure) {
    // A refusal must name the file.
    check(std::string(failure.what()).rfind(name, 0) == 0);
  }
  return 0;
}
