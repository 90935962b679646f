// SPDX-License-Identifier: MIT
// A decoded picture in the engine's pixel layout, what its file said about
// it, and the limits every reader enforces before it allocates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelmar::cli {

// Largest picture any reader accepts or any command makes: each side at most
// kMaxSide pixels (the engine's own limit) and at most kMaxPixels in all.
// Readers apply their own pixel limit (ReadOptions::maxPixels), at most
// kLargestMaxPixels, so a header that claims a huge size is refused before
// any pixel memory is taken.
constexpr int64_t kMaxSide = 32767;
constexpr int64_t kMaxPixels = int64_t(256) * 1024 * 1024;
// The readers' default, as image libraries commonly choose: Pillow refuses
// pictures of more than twice its 89478485-pixel warning size.
constexpr int64_t kDefaultMaxPixels = 178956970;
constexpr int64_t kLargestMaxPixels = kMaxSide * kMaxSide;

// Pixels row 0 first, rows exactly width pixels apart; blue in byte 0,
// green in byte 1, red in byte 2. The fourth byte is 0, or the straight
// (not premultiplied) alpha when the picture has one.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// Colour profile and EXIF block as the file stored them; empty when absent.
struct PictureMetadata {
  std::vector<uint8_t> icc;
  std::vector<uint8_t> exif;  // from the TIFF header on ("II*\0" or "MM\0*")
};

// What a reader produced.
struct DecodedPicture {
  Picture picture;
  const char* format = "";  // "PNG", "JPEG", "BMP", "WebP", "TIFF" or "GIF"
  bool alpha = false;       // the file has transparency; the fourth byte is its alpha
  bool grey = false;        // the file stores grey levels only (red = green = blue)
  int orientation = 1;      // the EXIF orientation, 1 (as stored) to 8
  PictureMetadata metadata;
};

// What a writer is asked to keep, where its format allows.
struct EncodeSettings {
  bool alpha = false;  // write the fourth byte as straight alpha
  bool grey = false;   // red = green = blue everywhere: write grey levels
  int quality = -1;    // JPEG and WebP, 1 to 100; -1 for the format's default
  PictureMetadata metadata;
};

class RowReceiver;  // picture/picture_rows.h

// Limits of the readers, and where their rows go.
struct ReadOptions {
  int64_t maxPixels = kDefaultMaxPixels;
  // Offered the rows as they are decoded, by the PNG, JPEG, TIFF and GIF
  // readers when they make them in order; null to have the whole picture.
  RowReceiver* rows = nullptr;
};

// Empty when width x height is a size the tool handles, else the reason.
std::string sizeProblem(int64_t width, int64_t height);

// Throws Failure naming the file when a header's size fails sizeProblem or
// has more than maxPixels pixels.
void checkHeaderSize(int64_t width, int64_t height, const std::string& name,
                     int64_t maxPixels = kDefaultMaxPixels);
// Whether checkHeaderSize would accept the size.
bool headerSizeFits(int64_t width, int64_t height, int64_t maxPixels);

// Allocates picture for width x height; the size must have passed sizeProblem.
void allocatePicture(Picture& picture, int32_t width, int32_t height);

// Room for a reader's rows as they are decoded, so that the memory taken
// follows the pixel data that has arrived, not what the header claims: a
// header of a few bytes that declares a huge picture costs nothing before
// its data fails. Room is made for about 4 MB of rows first, then, once the
// data has gone past them, for the whole picture.
class GrowingPicture {
 public:
  // picture becomes width x height with no rows yet; the size must have
  // passed sizeProblem.
  GrowingPicture(Picture& picture, int32_t width, int32_t height);
  // Row y, after making rows [0, y] exist (the new ones 0).
  uint32_t* row(int32_t y);
  // Every row, for readers that must write rows out of order (interlaced
  // files), called once their first data has arrived.
  void allocateAll() { row(picture_.height - 1); }
  // The picture holds all its rows.
  void finish() { allocateAll(); }

 private:
  Picture& picture_;
  int32_t rows_ = 0;
};

// The message of a failed allocation while reading, naming the file.
std::string outOfMemoryWhileReading(const std::string& name, int64_t width, int64_t height);

inline uint32_t packPixel(uint32_t red, uint32_t green, uint32_t blue) {
  return blue | green << 8 | red << 16;
}

inline uint32_t packPixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return blue | green << 8 | red << 16 | alpha << 24;
}

// A colour channel composited over black: channel x alpha / 255, rounded.
inline uint32_t overBlack(uint32_t channel, uint32_t alpha) {
  return (channel * alpha + 127) / 255;
}

}  // namespace zelmar::cli
