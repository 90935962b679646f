// Reading a picture file of any supported format, and writing one so that
// the output path only ever holds a complete file.
#pragma once

#include <cstdio>
#include <string>

#include "picture.h"

namespace zelmar::cli {

enum class FileFormat { Png, Jpeg, Bmp };

// Reads and decodes a PNG, JPEG or 32-bit BMP file, recognised by its first
// bytes whatever its name. Throws Failure naming the file.
DecodedPicture readPictureFile(const std::string& path);

// The format of an output path's extension (.png, .jpg, .jpeg, .bmp, any
// case). Throws UsageError for any other name.
FileFormat outputFormatOf(const std::string& path);

// Writes picture to path in format through an OutputFile.
void writePictureFile(const std::string& path, const Picture& picture, FileFormat format);

// A file written under a temporary name in the destination's folder and
// renamed over the destination by commit(): an error, an exception or an
// interrupt before that leaves no partial file behind (and any earlier file
// at the path untouched).
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);  // throws Failure naming path
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  void commit();  // throws Failure naming path

 private:
  void discard();

  std::string path_;
  std::string temporaryPath_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace zelmar::cli
