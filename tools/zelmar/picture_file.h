// Reading a picture file of any supported format, and writing one so that
// the output path only ever holds a complete file.
#pragma once

#include <cstdio>
#include <string>

#include "picture.h"

namespace zelmar::cli {

enum class FileFormat { Png, Jpeg, Bmp, Webp, Tiff, Gif };

// Reads and decodes a PNG, JPEG, BMP, WebP, TIFF or GIF file, recognised by
// its first bytes whatever its name. Throws Failure naming the file.
DecodedPicture readPictureFile(const std::string& path, const ReadOptions& options = {});

// The same from an open stream (standard input, say), named name in
// messages. The format is recognised from the first bytes, before the rest
// is read, so a stream that is no picture is refused at once.
DecodedPicture readPicture(std::FILE* in, const std::string& name, const ReadOptions& options = {});

// The format of an output path's extension (.png, .jpg, .jpeg, .bmp, .webp,
// .tif, .tiff, any case). Throws UsageError for any other name.
FileFormat outputFormatOf(const std::string& path);

// The format written for an extension without its dot ("png", "JPG",
// "tiff"); false for one that is not written (GIF is only read).
bool writableFormatOf(const std::string& extension, FileFormat& format);
// The extension that names format ("png", "jpg", "bmp", "webp", "tif", "gif").
const char* extensionOf(FileFormat format);

// What a format keeps of a picture.
bool formatKeepsAlpha(FileFormat format);  // PNG, WebP, TIFF
bool formatHasGrey(FileFormat format);     // PNG, JPEG, TIFF

// Writes picture to path in format through an OutputFile.
void writePictureFile(const std::string& path, const Picture& picture, FileFormat format,
                      const EncodeSettings& settings = {});

// Writes picture to an open stream in format; name is used in messages.
void writePicture(std::FILE* out, const Picture& picture, FileFormat format,
                  const EncodeSettings& settings, const std::string& name);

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
