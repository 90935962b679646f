// SPDX-License-Identifier: MIT
#include "formats/picture_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "errors.h"
#include "formats/codecs.h"

namespace zelmar::cli {

namespace {

// Largest file read into memory; any picture within the default pixel
// limit is far smaller in every supported format.
constexpr uint64_t kMaxFileBytes = uint64_t(2) << 30;

// The error number is a parameter, so a caller can pass errno as well as a code of its own, such
// as EISDIR for a directory that opened without trouble.
std::string systemError(const std::string& name, int error) {
  return name + ": " + std::strerror(error);
}

// The first bytes of every format read; enough to tell them apart.
constexpr size_t kSignatureBytes = 12;

// The length is checked before comparing, so a file shorter than the signature is simply no match.
// With at = 8 and four bytes of magic, at least 12 bytes must be there.
bool startsWith(const FileBytes& bytes, std::initializer_list<uint8_t> magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + at);
}

// The format whose signature the first bytes hold; false for none.
bool formatOfSignature(const FileBytes& head, FileFormat& format) {
  // On false, format is left unset, so callers must test the result before using it. Bytes 4 to 7
  // of a RIFF file are not compared, hence the second test at offset 8.
  if (startsWith(head, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}))
    format = FileFormat::Png;
  else if (startsWith(head, {0xFF, 0xD8, 0xFF}))
    format = FileFormat::Jpeg;
  else if (startsWith(head, {'B', 'M'}))
    format = FileFormat::Bmp;
  else if (startsWith(head, {'R', 'I', 'F', 'F'}) && startsWith(head, {'W', 'E', 'B', 'P'}, 8))
    format = FileFormat::Webp;
  else if (startsWith(head, {'I', 'I', 42, 0}) || startsWith(head, {'M', 'M', 0, 42}))
    format = FileFormat::Tiff;
  else if (startsWith(head, {'G', 'I', 'F', '8', '7', 'a'}) ||
           startsWith(head, {'G', 'I', 'F', '8', '9', 'a'}))
    format = FileFormat::Gif;
  else
    return false;
  return true;
}

// Appends what the stream holds to bytes until bytes has limit bytes or the
// stream ends.
void readMore(std::FILE* in, FileBytes& bytes, size_t limit, const std::string& name) {
  // limit is the total size of bytes, not the amount to add: with 12 bytes held and a limit of
  // 100, at most 88 are read. This lets readPicture call again on the same buffer with a larger
  // limit.
  uint8_t chunk[1 << 16];
  while (bytes.size() < limit) {
    const size_t want = std::min(sizeof chunk, limit - bytes.size());
    const size_t got = std::fread(chunk, 1, want, in);
    bytes.insert(bytes.end(), chunk, chunk + got);
    // fread comes back short only at the end of the stream or on an error; the ferror test after
    // the loop tells the two apart.
    if (got < want) break;
  }
  if (std::ferror(in)) throw Failure(systemError(name, errno));
}

DecodedPicture decode(FileFormat format, const FileBytes& bytes, const std::string& name,
                      const ReadOptions& options) {
  switch (format) {
    case FileFormat::Png: return decodePng(bytes, name, options);
    case FileFormat::Jpeg: return decodeJpeg(bytes, name, options);
    case FileFormat::Bmp: return decodeBmp(bytes, name, options);
    case FileFormat::Webp: return decodeWebp(bytes, name, options);
    case FileFormat::Tiff: return decodeTiff(bytes, name, options);
    case FileFormat::Gif: return decodeGif(bytes, name, options);
  }
  // Each enumerator returns above, so only a value outside the enumeration gets here.
  throw Failure(name + ": unknown format");
}

// The extension comes back with its dot, or empty when there is none. A dot in a folder name does
// not count: "a.b/photo" gives an empty string, "a.b/photo.PNG" gives ".png".
std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values other than EOF, which a plain char above 127 may be.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The bytes of the regular file in is, from where it was when the reading
// began (start bytes before where it is now); false for a pipe or a device.
bool regularFileSize(std::FILE* in, size_t start, uint64_t& size) {
  struct stat info;
  const off_t at = ftello(in);
  // ftello gives -1 where the stream cannot seek, which is below any start and so answers false.
  if (fstat(fileno(in), &info) != 0 || !S_ISREG(info.st_mode) || at < off_t(start)) return false;
  const uint64_t from = uint64_t(at) - start;
  // A position past the end of the file would make the subtraction below wrap around to a huge
  // size. Example: reading began at 100 and 12 bytes were read, so at is 112 and from is 100; a
  // file of 1000 bytes gives size 900.
  if (uint64_t(info.st_size) < from) return false;
  size = uint64_t(info.st_size) - from;
  return true;
}

}  // namespace

DecodedPicture readPicture(std::FILE* in, const std::string& name, const ReadOptions& options) {
  FileBytes bytes;
  readMore(in, bytes, kSignatureBytes, name);
  if (bytes.empty()) throw Failure(name + ": empty file, not an image");
  FileFormat format;
  if (!formatOfSignature(bytes, format))
    throw Failure(name + ": not a PNG, JPEG, BMP, WebP, TIFF or GIF file");
  // A BMP's rows are as large as its picture: from a file they are read as
  // they are converted, not all held beside the picture.
  uint64_t fileSize = 0;
  // The size counts from the first signature byte, which is why the bytes already read are passed
  // as start. A BMP from a pipe has no known size and takes the path of the other formats below.
  if (format == FileFormat::Bmp && regularFileSize(in, bytes.size(), fileSize)) {
    // Tops the buffer up to the head; the stream is then left just after it for decodeBmp to read
    // on.
    readMore(in, bytes, kBmpHeadBytes, name);
    try {
      return decodeBmp(in, bytes, fileSize, name, options);
    } catch (const std::bad_alloc&) {
      throw Failure(name + ": out of memory for its picture");
    }
  }
  try {
    // One byte over the limit is asked for, so that a file of exactly kMaxFileBytes passes and a
    // larger one shows itself without being read to its end.
    readMore(in, bytes, kMaxFileBytes + 1, name);
  } catch (const std::bad_alloc&) {
    throw Failure(name + ": out of memory reading the file");
  }
  if (bytes.size() > kMaxFileBytes)
    throw Failure(name + ": refused: larger than " + std::to_string(kMaxFileBytes >> 30) + " GiB");
  // Running out of memory becomes a Failure that names the file; a Failure from the decoder passes
  // through unchanged.
  try {
    return decode(format, bytes, name, options);
  } catch (const std::bad_alloc&) {
    throw Failure(name + ": out of memory for its picture");
  }
}

DecodedPicture readPictureFile(const std::string& path, const ReadOptions& options) {
  // Standard input is returned on before Closer exists, so it is never closed here.
  if (path == "-") return readPicture(stdin, "standard input", options);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(systemError(path, errno));
  // Closes the file on every way out, including the exceptions readPicture throws.
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{f};
  // Opening a directory for reading can succeed, so it is refused here before any read. When fstat
  // itself fails, reading goes ahead.
  struct stat info;
  if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode))
    throw Failure(systemError(path, EISDIR));
  return readPicture(f, path, options);
}

// The extension must come without its dot: "PNG" is accepted, ".png" is not. On false, format is
// left as it was.
bool writableFormatOf(const std::string& extension, FileFormat& format) {
  std::string ext = extension;
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") format = FileFormat::Png;
  else if (ext == "jpg" || ext == "jpeg") format = FileFormat::Jpeg;
  else if (ext == "bmp") format = FileFormat::Bmp;
  else if (ext == "webp") format = FileFormat::Webp;
  else if (ext == "tif" || ext == "tiff") format = FileFormat::Tiff;
  else return false;
  return true;
}

// One spelling per format, so a name ending in "jpeg" or "tiff" does not come back as it was
// typed. "gif" is returned too, though writableFormatOf rejects it.
const char* extensionOf(FileFormat format) {
  switch (format) {
    case FileFormat::Png: return "png";
    case FileFormat::Jpeg: return "jpg";
    case FileFormat::Bmp: return "bmp";
    case FileFormat::Webp: return "webp";
    case FileFormat::Tiff: return "tif";
    case FileFormat::Gif: return "gif";
  }
  return "";
}

bool formatKeepsAlpha(FileFormat format) {
  return format == FileFormat::Png || format == FileFormat::Webp || format == FileFormat::Tiff;
}

bool formatHasGrey(FileFormat format) {
  return format == FileFormat::Png || format == FileFormat::Jpeg || format == FileFormat::Tiff;
}

FileFormat outputFormatOf(const std::string& path) {
  const std::string ext = lowerExtension(path);
  FileFormat format;
  // The size test keeps an empty extension away from substr(1), which would throw
  // std::out_of_range.
  if (ext.size() > 1 && writableFormatOf(ext.substr(1), format)) return format;
  // GIF gets its own message, since it is a known format that can only be read.
  if (ext == ".gif")
    throw UsageError(path + ": GIF files are read but not written (the name must end in .png, "
                     ".jpg, .jpeg, .bmp, .webp, .tif or .tiff)");
  throw UsageError(path + ": unknown output format '" + ext +
                   "' (the name must end in .png, .jpg, .jpeg, .bmp, .webp, .tif or .tiff)");
}

void writePicture(std::FILE* out, const Picture& picture, FileFormat format,
                  const EncodeSettings& settings, const std::string& name) {
  // The encoders may run out of memory, which becomes a Failure naming the output. The Failure for
  // GIF is not a bad_alloc and leaves this block as it is.
  try {
    switch (format) {
      case FileFormat::Png: encodePng(out, picture, name, settings); break;
      case FileFormat::Jpeg: encodeJpeg(out, picture, name, settings); break;
      case FileFormat::Bmp: encodeBmp(out, picture, name, settings); break;
      case FileFormat::Webp: encodeWebp(out, picture, name, settings); break;
      case FileFormat::Tiff: encodeTiff(out, picture, name, settings); break;
      case FileFormat::Gif: throw Failure(name + ": GIF files are not written");
    }
  } catch (const std::bad_alloc&) {
    throw Failure(name + ": out of memory writing the file");
  }
}

void writePictureFile(const std::string& path, const Picture& picture, FileFormat format,
                      const EncodeSettings& settings) {
  // Created before encoding, so a path that cannot be written is refused before that work is done.
  // If writePicture throws, commit() is not reached and the destructor discards the temporary file
  // or the memory held for standard output.
  OutputFile out(path);
  writePicture(out.stream(), picture, format, settings, path);
  out.commit();
}

}  // namespace zelmar::cli
