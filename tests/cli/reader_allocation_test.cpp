// SPDX-License-Identifier: MIT
// The picture readers of compressed formats (whose files are smaller than
// their pictures) when the picture's memory cannot be had: each one
// refuses with a message that names the file and says it is memory, and
// releases its decoder's state (the sanitizer build's leak check sees any
// that is left). The picture is the readers' only large C++ allocation, so
// this program's operator new fails every request above a threshold while
// a test asks it to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "errors.h"
#include "formats/codecs.h"
#include "formats/picture_file.h"

namespace {
size_t largestAllowed = 0;  // 0: no limit
}  // namespace

void* operator new(std::size_t size) {
  if (largestAllowed && size > largestAllowed) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zelmar::cli {
namespace {

// A 1000x800 picture (3.2 MB in memory) of gradients, which every
// compressed format stores in far fewer bytes.
Picture testPicture() {
  Picture picture;
  allocatePicture(picture, 1000, 800);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      picture.pixels[size_t(y) * picture.width + x] =
          packPixel(x % 256, y % 256, (x + y) / 8 % 256);
  return picture;
}

constexpr size_t kLargestAllowed = 1 << 20;

std::string writeTemporary(FileFormat format) {
  char name[] = "/tmp/zelmar-reader-allocation-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  std::FILE* out = fdopen(fd, "wb");
  writePicture(out, testPicture(), format, {}, name);
  std::fclose(out);
  return name;
}

class ReaderAllocationTest : public ::testing::TestWithParam<FileFormat> {};

TEST_P(ReaderAllocationTest, RefusesNamingTheFileAndReleasesTheDecoder) {
  const std::string path = writeTemporary(GetParam());
  // The file itself, read into a growing buffer, fits; the picture does not.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  std::fseek(in, 0, SEEK_END);
  const long fileSize = std::ftell(in);
  std::fclose(in);
  ASSERT_LT(size_t(fileSize) * 2 + 65536, kLargestAllowed);
  largestAllowed = kLargestAllowed;
  std::string message;
  try {
    readPictureFile(path);
  } catch (const Failure& failure) {
    message = failure.what();
  }
  largestAllowed = 0;
  std::remove(path.c_str());
  EXPECT_EQ(message.rfind(path + ": out of memory", 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(EveryWrittenFormat, ReaderAllocationTest,
                         ::testing::Values(FileFormat::Png, FileFormat::Jpeg, FileFormat::Webp,
                                           FileFormat::Tiff),
                         [](const auto& info) { return std::string(extensionOf(info.param)); });

}  // namespace
}  // namespace zelmar::cli
