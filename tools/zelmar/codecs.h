// Readers and writers of the three file formats. A reader takes the whole
// file in memory and the name to use in messages; a writer takes an open
// stream. Both throw Failure with a message that starts with the name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture.h"

namespace zelmar::cli {

using FileBytes = std::vector<uint8_t>;

DecodedPicture decodePng(const FileBytes& bytes, const std::string& name);
DecodedPicture decodeJpeg(const FileBytes& bytes, const std::string& name);
DecodedPicture decodeBmp(const FileBytes& bytes, const std::string& name);

void encodePng(std::FILE* out, const Picture& picture, const std::string& name);
void encodeJpeg(std::FILE* out, const Picture& picture, const std::string& name);
void encodeBmp(std::FILE* out, const Picture& picture, const std::string& name);

// Quality of the JPEG files written (libjpeg's 0 to 100 scale).
constexpr int kJpegQuality = 92;

}  // namespace zelmar::cli
