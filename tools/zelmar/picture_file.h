// Reading a picture file of any supported format, and writing one so that
// the output path only ever holds a complete file.
#pragma once

#include <cstdio>
#include <string>

#include "output_file.h"
#include "picture.h"

namespace zelmar::cli {

enum class FileFormat { Png, Jpeg, Bmp };

// Reads and decodes a PNG, JPEG or 32-bit BMP file, recognised by its first
// bytes whatever its name ("-" is standard input). Throws Failure naming the
// file.
DecodedPicture readPictureFile(const std::string& path);

// The format of an output path's extension (.png, .jpg, .jpeg, .bmp, any
// case). Throws UsageError for any other name.
FileFormat outputFormatOf(const std::string& path);

// Writes picture to path in format through an OutputFile ("-" is standard
// output).
void writePictureFile(const std::string& path, const Picture& picture, FileFormat format);

}  // namespace zelmar::cli
