// A decoded picture in the engine's pixel layout, and the limits every
// reader enforces before it allocates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmar::cli {

// Largest picture any reader accepts or any command makes: each side at most
// kMaxSide pixels (the engine's own limit) and at most kMaxPixels in all, so
// a header that claims a huge size is refused before any pixel memory is
// taken (kMaxPixels x 4 bytes is 1 GiB).
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(256) * 1024 * 1024;

// Pixels row 0 first, rows exactly width pixels apart; blue in byte 0,
// green in byte 1, red in byte 2 and 0 in the fourth byte.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// What a reader produced, and whether it had to drop transparency.
struct DecodedPicture {
  Picture picture;
  const char* format = "";      // "PNG", "JPEG" or "BMP"
  bool flattenedAlpha = false;  // some pixel was not opaque and was flattened over black
};

// Empty when width x height is a size the tool handles, else the reason.
std::string sizeProblem(int64_t width, int64_t height);

// Throws Failure naming the file when a header's size fails sizeProblem.
void checkHeaderSize(int64_t width, int64_t height, const std::string& name);

// Allocates picture for width x height; the size must have passed sizeProblem.
void allocatePicture(Picture& picture, int32_t width, int32_t height);

inline uint32_t packPixel(uint32_t red, uint32_t green, uint32_t blue) {
  return blue | green << 8 | red << 16;
}

// A colour channel composited over black: channel x alpha / 255, rounded.
inline uint32_t overBlack(uint32_t channel, uint32_t alpha) {
  return (channel * alpha + 127) / 255;
}

}  // namespace zelmar::cli
