// SPDX-License-Identifier: MIT
// Readers and writers of the file formats. A reader takes the whole file in
// memory (a BMP may also be read from a stream) and the name to use in
// messages; a writer takes an open stream.
// Both throw Failure with a message that starts with the name. Readers own
// their decoder's state, so an exception (a refusal or a failed allocation)
// anywhere releases it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace zelmar::cli {

using FileBytes = std::vector<uint8_t>;

DecodedPicture decodePng(const FileBytes& bytes, const std::string& name,
                         const ReadOptions& options = {});
DecodedPicture decodeJpeg(const FileBytes& bytes, const std::string& name,
                          const ReadOptions& options = {});
DecodedPicture decodeBmp(const FileBytes& bytes, const std::string& name,
                         const ReadOptions& options = {});
// A BMP whose pixels are read from in as they are converted, so that the
// file's rows are never all in memory with the picture's: head holds the
// file's first bytes (all of them, or at least kBmpHeadBytes), in is just
// past them, and the file has fileSize bytes in all.
DecodedPicture decodeBmp(std::FILE* in, const FileBytes& head, uint64_t fileSize,
                         const std::string& name, const ReadOptions& options = {});
DecodedPicture decodeWebp(const FileBytes& bytes, const std::string& name,
                          const ReadOptions& options = {});
DecodedPicture decodeTiff(const FileBytes& bytes, const std::string& name,
                          const ReadOptions& options = {});
DecodedPicture decodeGif(const FileBytes& bytes, const std::string& name,
                         const ReadOptions& options = {});

void encodePng(std::FILE* out, const Picture& picture, const std::string& name,
               const EncodeSettings& settings = {});
void encodeJpeg(std::FILE* out, const Picture& picture, const std::string& name,
                const EncodeSettings& settings = {});
void encodeBmp(std::FILE* out, const Picture& picture, const std::string& name,
               const EncodeSettings& settings = {});
void encodeWebp(std::FILE* out, const Picture& picture, const std::string& name,
                const EncodeSettings& settings = {});
void encodeTiff(std::FILE* out, const Picture& picture, const std::string& name,
                const EncodeSettings& settings = {});

// Quality of the JPEG and WebP files written when none is asked for (their
// libraries' 0 to 100 scales).
constexpr int kJpegQuality = 92;
constexpr int kWebpQuality = 90;

// Every header, mask and palette of a BMP lies within its first bytes.
constexpr size_t kBmpHeadBytes = 8192;

// Progressive JPEG scans read at most; common encoders write about 10.
constexpr int kMaxJpegScans = 64;

}  // namespace zelmar::cli
