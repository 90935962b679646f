/*
 * Loads a whole picture file, or standard input for "-", into memory and hands it to the decoder
 * its leading bytes call for. Writing goes the other way: outputFormatOf turns the path's
 * extension into a format, and writePictureFile runs that format's encoder on an OutputFile's
 * stream. Reading and decoding problems are reported under the path or "standard input", and an
 * unusable output name is a UsageError.
 */
#include "picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "codecs.h"
#include "errors.h"

namespace zelmar::cli {

namespace {

// Largest file read into memory; any picture within the pixel limits is
// far smaller in every supported format.
constexpr uint64_t kMaxFileBytes = uint64_t(2) << 30;

std::string systemError(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

// Reads in chunks until fread returns nothing, so it needs no size beforehand and works on pipes
// too.
FileBytes readWholeFile(const std::string& path) {
  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path;
  std::FILE* f = standardInput ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(systemError(name, errno));
  struct stat info;
  // On POSIX systems opening a directory for reading can succeed and only the read fail, so it is
  // caught here.
  if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(f);
    throw Failure(systemError(name, EISDIR));
  }
  FileBytes bytes;
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the chunk is added, so bytes never holds more than the limit.
    if (bytes.size() + got > kMaxFileBytes) {
      std::fclose(f);
      throw Failure(name + ": refused: larger than " + std::to_string(kMaxFileBytes >> 30) +
                    " GiB");
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  // fread returns 0 both at the end and on an error, and only ferror tells them apart. errno is
  // saved before fclose, which may change it.
  const bool failed = std::ferror(f);
  const int error = errno;
  if (!standardInput) std::fclose(f);
  if (failed) throw Failure(systemError(name, error));
  return bytes;
}

bool startsWith(const FileBytes& bytes, std::initializer_list<uint8_t> magic) {
  // The size test comes first, as std::equal would read past the end of a shorter file.
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "a/c.JPG"
  // gives ".jpg".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

DecodedPicture readPictureFile(const std::string& given) {
  const std::string path = given == "-" ? "standard input" : given;
  const FileBytes bytes = readWholeFile(given);
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
    return decodePng(bytes, path);
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return decodeJpeg(bytes, path);
  if (startsWith(bytes, {'B', 'M'})) return decodeBmp(bytes, path);
  if (bytes.empty()) throw Failure(path + ": empty file, not an image");
  throw Failure(path + ": not a PNG, JPEG or BMP file");
}

FileFormat outputFormatOf(const std::string& path) {
  const std::string ext = lowerExtension(path);
  if (ext == ".png") return FileFormat::Png;
  if (ext == ".jpg" || ext == ".jpeg") return FileFormat::Jpeg;
  if (ext == ".bmp") return FileFormat::Bmp;
  throw UsageError(path + ": unknown output format '" + ext +
                   "' (the name must end in .png, .jpg, .jpeg or .bmp)");
}

void writePictureFile(const std::string& path, const Picture& picture, FileFormat format) {
  OutputFile out(path);
  switch (format) {
    case FileFormat::Png:
      encodePng(out.stream(), picture, path);
      break;
    case FileFormat::Jpeg:
      encodeJpeg(out.stream(), picture, path);
      break;
    case FileFormat::Bmp:
      encodeBmp(out.stream(), picture, path);
      break;
  }
  // Comes after the encoder has returned, so one that throws never reaches it and the destination
  // is not replaced.
  out.commit();
}

}  // namespace zelmar::cli
