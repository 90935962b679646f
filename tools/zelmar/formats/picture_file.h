// SPDX-License-Identifier: MIT
// Reading a picture file of any supported format, and writing one so that
// the output path only ever holds a complete file.
#pragma once

#include <cstdio>
#include <string>

#include "formats/output_file.h"
#include "picture/picture.h"

namespace zelmar::cli {

enum class FileFormat { Png, Jpeg, Bmp, Webp, Tiff, Gif };

// Reads and decodes a PNG, JPEG, BMP, WebP, TIFF or GIF file, recognised by
// its first bytes whatever its name ("-" is standard input). Throws Failure
// naming the file.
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

// Writes picture to path in format through an OutputFile ("-" is standard
// output).
void writePictureFile(const std::string& path, const Picture& picture, FileFormat format,
                      const EncodeSettings& settings = {});

// Writes picture to an open stream in format; name is used in messages.
void writePicture(std::FILE* out, const Picture& picture, FileFormat format,
                  const EncodeSettings& settings, const std::string& name);

}  // namespace zelmar::cli
