// SPDX-License-Identifier: MIT
// Golden hashes of whole frames through the public API: every filter,
// geometry, fourth-byte rule, arithmetic form, letterbox setting and thread
// count over a table of size pairs, the first release's options, padded and
// bottom-up strides and the three original functions. Any change to any
// output byte (or to a byte the scaler must leave alone, or to which sizes
// are refused) changes a line. Every packed kernel set must give the
// default set's line.
//
// The golden file is tests/frame_hashes.txt. After a deliberate change of
// output, regenerate it and review the diff:
//   ZELMAR_WRITE_FRAME_HASHES=1 build/tests/zelmar_tests --gtest_filter='FrameHashes*'
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/scaler.h"
#include "kernels/packed_kernels.h"
#include "zelmar/zelmar.h"

namespace {

// Destination bytes before a frame: whatever still holds it afterwards was
// left alone by the scaler, and counts in the hash like the rest.
constexpr uint32_t kUntouched = 0xA5A5A5A5u;
constexpr uint32_t kFillColour = 0x336699;

uint64_t fnv1a(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < count; ++i) hash = (hash ^ p[i]) * 0x100000001B3ull;
  return hash;
}

std::string hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// SplitMix64: the same pixels on every platform and standard library.
class PixelGenerator {
 public:
  explicit PixelGenerator(uint64_t seed) : state_(seed) {}
  uint32_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
  }

 private:
  uint64_t state_;
};

enum class Content { Noise, Gradient };

// Blue across, green down, red along the diagonal, the fourth byte falling
// across: no two neighbours differ by more than a few levels.
uint32_t gradientPixel(int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t w = width > 1 ? width - 1 : 1, h = height > 1 ? height - 1 : 1;
  const uint32_t b = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h);
  const uint32_t r = uint32_t((x * h + y * w) * 255 / (2 * w * h));
  const uint32_t a = 255 - uint32_t(x * 191 / w);
  return b | g << 8 | r << 16 | a << 24;
}

// A frame in memory: rowPixels apart, row 0 at the top of memory or, bottom
// up, at the bottom with a negative stride.
struct Buffer {
  std::vector<uint32_t> pixels;
  int32_t rowPixels = 0;
  int32_t height = 0;
  bool bottomUp = false;

  Buffer(int32_t width, int32_t rows, int32_t padPixels, bool upward)
      : pixels(size_t(width + padPixels) * size_t(rows), kUntouched),
        rowPixels(width + padPixels),
        height(rows),
        bottomUp(upward) {}
  uint32_t* row(int32_t y) {
    return pixels.data() + size_t(bottomUp ? height - 1 - y : y) * size_t(rowPixels);
  }
  const uint32_t* row(int32_t y) const { return const_cast<Buffer*>(this)->row(y); }
  ptrdiff_t stride() const { return (bottomUp ? -4 : 4) * ptrdiff_t(rowPixels); }
  uint64_t hash() const { return fnv1a(pixels.data(), pixels.size() * 4); }
};

// Padding bytes of a source hold noise too: nothing may read them, and if
// something did the hash would show it.
Buffer makeSource(int32_t width, int32_t height, Content content, int32_t padPixels,
                  bool bottomUp) {
  Buffer source(width, height, padPixels, bottomUp);
  PixelGenerator noise(uint64_t(width) << 32 | uint64_t(height));
  for (uint32_t& p : source.pixels) p = noise.next();
  if (content == Content::Gradient) {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) source.row(y)[x] = gradientPixel(x, y, width, height);
  }
  return source;
}

struct Sizes {
  int32_t dw, dh, sw, sh;
};

std::string sizeName(const Sizes& s) {
  return std::to_string(s.dw) + "x" + std::to_string(s.dh) + "<-" + std::to_string(s.sw) + "x" +
         std::to_string(s.sh);
}

// Destination <- source.
constexpr Sizes kSizes[] = {
    {160, 90, 64, 48},   // enlarged both ways
    {72, 40, 200, 150},  // shrunk both ways
    {128, 96, 64, 48},   // exactly 2x
    {80, 60, 160, 120},  // exactly 2:1 both ways
    {100, 48, 200, 48},  // exactly 2:1 across, rows kept
    {50, 40, 150, 120},  // 3:1
    {120, 30, 50, 90},   // wider, lower
    {40, 100, 130, 35},  // narrower, taller
    {67, 45, 67, 45},    // equal
    {97, 53, 61, 39},    // odd sizes
    {23, 30, 640, 36},   // a large shrink across
    {40, 40, 3, 3},      // the smallest sources: served by some filters,
    {40, 40, 2, 2},      // refused by others
    {40, 40, 1, 1},      // (refusals are recorded too)
};

struct Named {
  const char* name;
  int32_t value;
};

constexpr Named kFilters[] = {{"nearest", ZELMAR_FILTER_NEAREST},
                              {"bilinear", ZELMAR_FILTER_BILINEAR},
                              {"fixed-cubic", ZELMAR_FILTER_FIXED_CUBIC},
                              {"linear", ZELMAR_FILTER_LINEAR},
                              {"cubic", ZELMAR_FILTER_CUBIC}};
constexpr Named kGeometries[] = {{"centred", ZELMAR_GEOMETRY_CENTRED},
                                 {"engine", ZELMAR_GEOMETRY_ENGINE}};
constexpr Named kFourthBytes[] = {{"channel", ZELMAR_FOURTH_BYTE_CHANNEL},
                                  {"engine", ZELMAR_FOURTH_BYTE_ENGINE},
                                  {"opaque", ZELMAR_FOURTH_BYTE_OPAQUE}};
constexpr Named kArithmetics[] = {{"packed", ZELMAR_ARITHMETIC_PACKED},
                                  {"scalar", ZELMAR_ARITHMETIC_SCALAR},
                                  {"scalar-integer", ZELMAR_ARITHMETIC_SCALAR_INTEGER}};
constexpr int32_t kThreadCounts[] = {1, 3};

// How the destination lies in memory.
struct DestinationShape {
  int32_t padPixels = 0;
  bool bottomUp = false;
};

// What one frame gives: its destination's hash, or the refusal.
std::string frameValue(const Sizes& s, const ZelmarOptions& options, const Buffer& source,
                       DestinationShape shape, const zelmar::PackedKernels* kernels) {
  ZelmarScaler* scaler = nullptr;
  const ZelmarError created =
      kernels ? zelmar::createScaler(s.dw, s.dh, s.sw, s.sh, &options, kernels, &scaler)
              : zelmarCreate(s.dw, s.dh, s.sw, s.sh, &options, &scaler);
  if (created != ZELMAR_OK) return "refused " + std::to_string(int(created));
  Buffer destination(s.dw, s.dh, shape.padPixels, shape.bottomUp);
  const ZelmarError scaled =
      zelmarScale(scaler, source.row(0), source.stride(), destination.row(0), destination.stride());
  zelmarDestroy(scaler);
  if (scaled != ZELMAR_OK) return "scale-refused " + std::to_string(int(scaled));
  return hex(destination.hash());
}

// The frames made, in order, and the kernel sets that disagreed with the
// default one.
class FrameTable {
 public:
  void add(const std::string& key, const std::string& value) {
    if (!values_.emplace(key, value).second) duplicates_.push_back(key);
    order_.push_back(key);
  }

  // The default kernel set's value under key, then every available set's,
  // which must be the same.
  void addScaled(const std::string& key, const Sizes& s, const ZelmarOptions& options,
                 const Buffer& source, DestinationShape shape = {}) {
    const std::string value = frameValue(s, options, source, shape, nullptr);
    add(key, value);
    for (const zelmar::PackedKernels* kernels : zelmar::availablePackedKernels()) {
      const std::string other = frameValue(s, options, source, shape, kernels);
      if (other != value)
        kernelMismatches_.push_back(key + ": " + kernels->name + " gives " + other +
                                    ", the default " + value);
    }
  }

  const std::map<std::string, std::string>& values() const { return values_; }
  const std::vector<std::string>& order() const { return order_; }
  const std::vector<std::string>& duplicates() const { return duplicates_; }
  const std::vector<std::string>& kernelMismatches() const { return kernelMismatches_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> order_;
  std::vector<std::string> duplicates_;
  std::vector<std::string> kernelMismatches_;
};

ZelmarOptions currentOptions(int32_t filter, int32_t geometry, int32_t fourthByte,
                             int32_t arithmetic, bool letterbox, int32_t threads) {
  ZelmarOptions o;
  zelmarInitOptions(&o);
  o.filter = filter;
  o.geometry = geometry;
  o.fourthByte = fourthByte;
  o.arithmetic = arithmetic;
  o.threads = threads;
  if (letterbox) {
    o.letterbox = 1;
    o.pictureAspect = 4.0 / 3;
    o.fillColour = kFillColour;
  }
  return o;
}

std::string optionsName(const Named& filter, const Named& geometry, const Named& fourthByte,
                        const Named& arithmetic, bool letterbox, int32_t threads) {
  return std::string(filter.name) + "/" + geometry.name + "/" + fourthByte.name + "/" +
         arithmetic.name + "/" + (letterbox ? "box" : "full") + "/t" + std::to_string(threads);
}

// The whole product of the options over every size pair, noise sources.
void addOptionProduct(FrameTable& table) {
  for (const Sizes& s : kSizes) {
    const Buffer source = makeSource(s.sw, s.sh, Content::Noise, 0, false);
    for (const Named& filter : kFilters)
      for (const Named& geometry : kGeometries)
        for (const Named& fourthByte : kFourthBytes)
          for (const Named& arithmetic : kArithmetics)
            for (bool letterbox : {false, true})
              for (int32_t threads : kThreadCounts) {
                const ZelmarOptions o =
                    currentOptions(filter.value, geometry.value, fourthByte.value, arithmetic.value,
                                   letterbox, threads);
                table.addScaled(
                    optionsName(filter, geometry, fourthByte, arithmetic, letterbox, threads) +
                        "/" + sizeName(s),
                    s, o, source);
              }
  }
}

// Smooth sources, where rounding rather than noise decides the bytes.
void addGradients(FrameTable& table) {
  const Sizes sizes[] = {
      {160, 90, 64, 48}, {72, 40, 200, 150}, {80, 60, 160, 120}, {97, 53, 61, 39}};
  for (const Sizes& s : sizes) {
    const Buffer source = makeSource(s.sw, s.sh, Content::Gradient, 0, false);
    for (const Named& filter : kFilters)
      for (const Named& geometry : kGeometries)
        for (const Named& arithmetic : kArithmetics) {
          const Named& fourthByte = kFourthBytes[0];
          const ZelmarOptions o = currentOptions(filter.value, geometry.value, fourthByte.value,
                                                 arithmetic.value, false, 1);
          table.addScaled("gradient/" +
                              optionsName(filter, geometry, fourthByte, arithmetic, false, 1) +
                              "/" + sizeName(s),
                          s, o, source);
        }
  }
}

// An explicit picture size, centred with the letterbox or at the top left
// without it (the rest of the destination left alone); on the exact ratios
// it turns them into general ones.
void addPictureSizes(FrameTable& table) {
  const Sizes sizes[] = {{160, 90, 64, 48}, {128, 96, 64, 48}, {80, 60, 160, 120}};
  for (const Sizes& s : sizes) {
    const Buffer source = makeSource(s.sw, s.sh, Content::Noise, 0, false);
    const int32_t pictureWidth = s.dw - 39, pictureHeight = s.dh - 20;
    const std::string pictureName =
        "picture-" + std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight) + "/";
    for (const Named& filter : kFilters)
      for (const Named& geometry : kGeometries)
        for (bool letterbox : {false, true}) {
          ZelmarOptions o = currentOptions(filter.value, geometry.value, ZELMAR_FOURTH_BYTE_CHANNEL,
                                           ZELMAR_ARITHMETIC_PACKED, false, 1);
          o.letterbox = letterbox;
          o.fillColour = kFillColour;
          o.pictureWidth = pictureWidth;
          o.pictureHeight = pictureHeight;
          table.addScaled(pictureName + filter.name + "/" + geometry.name +
                              (letterbox ? "/box/" : "/full/") + sizeName(s),
                          s, o, source);
        }
  }
}

// The first release's 40 bytes: its aspect, fillColour with red in byte 0,
// an unset pictureWidth meaning the even part of the width, and the engine
// geometry and fourth byte.
void addFirstReleaseOptions(FrameTable& table) {
  const Sizes sizes[] = {{161, 90, 64, 48}, {72, 40, 200, 150}, {97, 53, 61, 39}};
  for (const Sizes& s : sizes) {
    const Buffer source = makeSource(s.sw, s.sh, Content::Noise, 0, false);
    for (const Named& filter : kFilters)
      for (const Named& arithmetic : kArithmetics)
        for (bool letterbox : {false, true}) {
          ZelmarOptions o;
          zelmarInitOptionsOfSize(&o, ZELMAR_OPTIONS_SIZE_0_1);
          o.filter = filter.value;
          o.arithmetic = arithmetic.value;
          o.letterbox = letterbox;
          o.aspect = 0.5625;
          o.fillColour = kFillColour;
          table.addScaled(std::string("options-0.1/") + filter.name + "/" + arithmetic.name +
                              (letterbox ? "/box/" : "/full/") + sizeName(s),
                          s, o, source);
        }
  }
}

// Padded rows (the padding must survive) and rows upward in memory, on
// either side.
void addStrides(FrameTable& table) {
  const Sizes sizes[] = {{160, 90, 64, 48}, {80, 60, 160, 120}, {97, 53, 61, 39}};
  struct Shape {
    const char* name;
    int32_t sourcePad;
    bool sourceUp;
    DestinationShape destination;
  };
  const Shape shapes[] = {{"padded", 5, false, {3, false}},
                          {"bottom-up", 0, false, {0, true}},
                          {"bottom-up-source", 0, true, {0, false}},
                          {"padded-bottom-up", 7, true, {2, true}}};
  for (const Sizes& s : sizes)
    for (const Shape& shape : shapes) {
      const Buffer source = makeSource(s.sw, s.sh, Content::Noise, shape.sourcePad, shape.sourceUp);
      for (const Named& filter : kFilters)
        for (const Named& geometry : kGeometries)
          for (bool letterbox : {false, true}) {
            const ZelmarOptions o =
                currentOptions(filter.value, geometry.value, ZELMAR_FOURTH_BYTE_CHANNEL,
                               ZELMAR_ARITHMETIC_PACKED, letterbox, 3);
            table.addScaled(std::string(shape.name) + "/" + filter.name + "/" + geometry.name +
                                (letterbox ? "/box/" : "/full/") + sizeName(s),
                            s, o, source, shape.destination);
          }
    }
}

// zelmarStart, zelmarResize and zelmarStop over the size table; a refused
// start shows as a zelmarResize that cannot make the frame.
void addOriginalFunctions(FrameTable& table) {
  for (const Sizes& s : kSizes)
    for (Content content : {Content::Noise, Content::Gradient}) {
      const Buffer source = makeSource(s.sw, s.sh, content, 0, false);
      Buffer destination(s.dw, s.dh, 0, false);
      zelmarStart(s.dw, s.dh, s.sw, s.sh);
      const int32_t result = zelmarResize(source.pixels.data(), destination.pixels.data());
      zelmarStop();
      table.add(std::string(content == Content::Noise ? "start/" : "start/gradient/") + sizeName(s),
                result == ZELMAR_RESIZE_OK ? hex(destination.hash())
                                           : "refused " + std::to_string(result));
    }
}

FrameTable allFrames() {
  FrameTable table;
  addOptionProduct(table);
  addGradients(table);
  addPictureSizes(table);
  addFirstReleaseOptions(table);
  addStrides(table);
  addOriginalFunctions(table);
  return table;
}

// Lines "key value"; the value is the rest of the line. '#' starts a comment.
std::map<std::string, std::string> readGolden(const std::string& path, bool* opened) {
  std::map<std::string, std::string> golden;
  std::ifstream in(path);
  *opened = bool(in);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    golden[line.substr(0, space)] = line.substr(space + 1);
  }
  return golden;
}

bool writeGolden(const std::string& path, const FrameTable& table) {
  std::ofstream out(path);
  out << "# Whole-frame FNV-1a hashes of tests/frame_hashes_test.cpp, or the refusal's code.\n"
      << "# Regenerate: ZELMAR_WRITE_FRAME_HASHES=1 build/tests/zelmar_tests "
         "--gtest_filter='FrameHashes*'\n";
  for (const std::string& key : table.order()) out << key << ' ' << table.values().at(key) << '\n';
  return bool(out);
}

std::string firstOf(const std::vector<std::string>& lines, size_t shown) {
  std::ostringstream text;
  for (size_t i = 0; i < lines.size() && i < shown; ++i) text << "\n  " << lines[i];
  if (lines.size() > shown) text << "\n  ... and " << lines.size() - shown << " more";
  return text.str();
}

bool writeRequested() {
  const char* value = std::getenv("ZELMAR_WRITE_FRAME_HASHES");
  return value && std::strcmp(value, "1") == 0;
}

TEST(FrameHashes, EveryFrameMatchesTheGoldenFile) {
  const FrameTable table = allFrames();
  ASSERT_TRUE(table.duplicates().empty()) << "keys made twice:" << firstOf(table.duplicates(), 10);
  EXPECT_TRUE(table.kernelMismatches().empty())
      << table.kernelMismatches().size()
      << " frames differ between kernel sets:" << firstOf(table.kernelMismatches(), 20);

  const std::string path = ZELMAR_FRAME_HASHES_FILE;
  if (writeRequested()) {
    ASSERT_TRUE(writeGolden(path, table)) << "cannot write " << path;
    size_t refused = 0;
    for (const auto& [key, value] : table.values()) refused += value.rfind("refused", 0) == 0;
    std::printf("wrote %zu keys (%zu frames, %zu refusals) to %s\n", table.order().size(),
                table.order().size() - refused, refused, path.c_str());
    return;
  }

  bool opened = false;
  const std::map<std::string, std::string> golden = readGolden(path, &opened);
  ASSERT_TRUE(opened) << "cannot read " << path;
  std::vector<std::string> changed, missing, extra;
  for (const std::string& key : table.order()) {
    const auto expected = golden.find(key);
    if (expected == golden.end())
      extra.push_back(key + " " + table.values().at(key));
    else if (expected->second != table.values().at(key))
      changed.push_back(key + ": " + table.values().at(key) + ", golden " + expected->second);
  }
  for (const auto& [key, value] : golden)
    if (!table.values().count(key)) missing.push_back(key + " " + value);
  EXPECT_TRUE(changed.empty()) << changed.size() << " of " << table.order().size()
                               << " keys changed:" << firstOf(changed, 20);
  EXPECT_TRUE(missing.empty()) << missing.size()
                               << " golden keys no longer made:" << firstOf(missing, 20);
  EXPECT_TRUE(extra.empty()) << extra.size()
                             << " keys not in the golden file:" << firstOf(extra, 20);
}

}  // namespace
