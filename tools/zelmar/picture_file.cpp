#include "picture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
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

FileBytes readWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Failure(systemError(path, errno));
  struct stat info;
  if (fstat(fileno(f), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(f);
    throw Failure(systemError(path, EISDIR));
  }
  FileBytes bytes;
  uint8_t chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes.size() + got > kMaxFileBytes) {
      std::fclose(f);
      throw Failure(path + ": refused: larger than " + std::to_string(kMaxFileBytes >> 30) +
                    " GiB");
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(f);
  const int error = errno;
  std::fclose(f);
  if (failed) throw Failure(systemError(path, error));
  return bytes;
}

bool startsWith(const FileBytes& bytes, std::initializer_list<uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The temporary file of the OutputFile being written, for the interrupt
// handler; one output is written at a time.
char interruptedOutput[4096];

extern "C" void removeOutputAndRaise(int signalNumber) {
  if (interruptedOutput[0]) unlink(interruptedOutput);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

}  // namespace

DecodedPicture readPictureFile(const std::string& path) {
  const FileBytes bytes = readWholeFile(path);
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
  out.commit();
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) throw Failure(path + ": not a file name");
  temporaryPath_ = (slash == std::string::npos ? "" : folder) + "." + base + ".XXXXXX";
  if (temporaryPath_.size() >= sizeof interruptedOutput)
    throw Failure(path + ": file name too long");

  std::vector<char> name(temporaryPath_.begin(), temporaryPath_.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    const int error = errno;
    throw Failure(path + ": cannot create a file in '" + folder + "': " + std::strerror(error));
  }
  temporaryPath_ = name.data();
  // mkstemp makes the file private; give it the permissions a plain
  // creation would have.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    close(fd);
    unlink(temporaryPath_.c_str());
    throw Failure(path + ": cannot open for writing");
  }
  std::strcpy(interruptedOutput, temporaryPath_.c_str());
  std::signal(SIGINT, removeOutputAndRaise);
  std::signal(SIGTERM, removeOutputAndRaise);
  std::signal(SIGHUP, removeOutputAndRaise);
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  unlink(temporaryPath_.c_str());
  interruptedOutput[0] = '\0';
}

void OutputFile::commit() {
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int error = errno;
  const bool closed = std::fclose(stream_) == 0;
  if (flushed && !closed) error = errno;
  stream_ = nullptr;
  if (!flushed || !closed) {
    discard();
    throw Failure(path_ + ": cannot write: " + std::strerror(error));
  }
  if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
    error = errno;
    discard();
    throw Failure(path_ + ": cannot write: " + std::strerror(error));
  }
  committed_ = true;
  interruptedOutput[0] = '\0';
}

}  // namespace zelmar::cli
