// SPDX-License-Identifier: MIT
#include "formats/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "errors.h"

namespace zelmar::cli {

namespace {

std::atomic<bool> refuseExistingFiles{false};

std::string errorText(int error) { return std::strerror(error); }

// The temporary files being written, for the interrupt handler: a fixed
// table, since the handler may only read memory and unlink.
constexpr int kInterruptSlots = 128;
char slotPaths[kInterruptSlots][PATH_MAX];
std::atomic<bool> slotUsed[kInterruptSlots];
std::once_flag handlersInstalled;

extern "C" void removeOutputsAndRaise(int signalNumber) {
  for (int i = 0; i < kInterruptSlots; ++i)
    if (slotUsed[i].load(std::memory_order_acquire)) unlink(slotPaths[i]);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

// A signal the parent ignored (nohup, a shell's background job) stays
// ignored: only the others get the handler.
void installHandlers() {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
      continue;
    struct sigaction handler {};
    handler.sa_handler = removeOutputsAndRaise;
    sigemptyset(&handler.sa_mask);
    sigaction(signalNumber, &handler, nullptr);
  }
}

// -1 when the table is full: the file is then still removed on errors and
// exceptions, only not on an interrupt.
int claimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  std::call_once(handlersInstalled, installHandlers);
  static std::mutex claiming;
  std::lock_guard<std::mutex> lock(claiming);
  for (int i = 0; i < kInterruptSlots; ++i)
    if (!slotUsed[i].load(std::memory_order_relaxed)) {
      // The path first, then the flag the handler reads.
      std::memcpy(slotPaths[i], path.c_str(), path.size() + 1);
      slotUsed[i].store(true, std::memory_order_release);
      return i;
    }
  return -1;
}

void releaseSlot(int slot) {
  if (slot >= 0) slotUsed[slot].store(false, std::memory_order_release);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ".NAME.XXXXXX" in the same folder, with NAME shortened so that the
// temporary name fits wherever the final name does.
std::string temporaryTemplate(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string base = baseOf(path);
  long nameMax = pathconf(folderOf(path).c_str(), _PC_NAME_MAX);
  if (nameMax <= 0) nameMax = NAME_MAX;
  const size_t kept = std::min(base.size(), size_t(std::max(1L, nameMax - 8)));
  return (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "." +
         base.substr(0, kept) + ".XXXXXX";
}

// Writes all of count bytes at offset; false with errno set otherwise.
bool writeAllAt(int fd, const char* bytes, size_t count, off_t offset, bool positioned) {
  while (count > 0) {
    const ssize_t put = positioned ? pwrite(fd, bytes, count, offset) : write(fd, bytes, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += put;
    count -= size_t(put);
    offset += put;
  }
  return true;
}

}  // namespace

void OutputFile::refuseExisting(bool refuse) { refuseExistingFiles = refuse; }
bool OutputFile::refusesExisting() { return refuseExistingFiles; }

std::string followLinks(const std::string& path) {
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
    std::vector<char> link(size_t(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = readlink(target.c_str(), link.data(), link.size());
    if (length < 0 || size_t(length) >= link.size())
      throw Failure(path + ": cannot follow its symbolic link: " + errorText(errno));
    const std::string next(link.data(), size_t(length));
    target = next[0] == '/' || target.find('/') == std::string::npos
                 ? next
                 : target.substr(0, target.find_last_of('/') + 1) + next;
  }
  throw Failure(path + ": cannot follow its symbolic links: " + errorText(ELOOP));
}

OutputTarget examineOutput(const std::string& path) {
  OutputTarget examined;
  examined.path = path;
  if (examined.isStandardOutput()) return examined;
  if (baseOf(path).empty()) throw Failure(path + ": not a file name");
  examined.target = followLinks(path);
  // The file itself, not a link: followLinks left none at target, so one
  // found there now was put there meanwhile.
  if (lstat(examined.target.c_str(), &examined.file) == 0) {
    if (S_ISLNK(examined.file.st_mode))
      throw Failure(path + ": its symbolic links changed while they were followed; not written");
    examined.exists = true;
  }
  return examined;
}

OutputFile::OutputFile(const std::string& path) : OutputFile(examineOutput(path)) {}

OutputFile::OutputFile(const OutputTarget& examined)
    : path_(examined.path), target_(examined.target) {
  const std::string& path = path_;
  if (examined.isStandardOutput()) {
    mode_ = Mode::StandardOutput;
    stream_ = open_memstream(&memory_, &memorySize_);
    if (!stream_) throw Failure("standard output: " + errorText(errno));
    return;
  }
  const struct stat& existing = examined.file;
  const bool exists = examined.exists;
  if (exists && S_ISDIR(existing.st_mode)) throw Failure(path + ": " + errorText(EISDIR));
  if (exists && refuseExistingFiles)
    throw Failure(path + ": exists; not overwritten (--no-clobber)");
  if (exists && (existing.st_nlink > 1 || !S_ISREG(existing.st_mode))) {
    mode_ = Mode::InPlace;
    links_ = existing.st_nlink;
    device_ = existing.st_dev;
    inode_ = existing.st_ino;
  }

  std::string name = temporaryTemplate(target_);
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    const int error = errno;
    throw Failure(path + ": cannot create a file in '" + folderOf(target_) +
                  "': " + errorText(error));
  }
  temporaryPath_ = name;
  interruptSlot_ = claimSlot(temporaryPath_);
  if (exists && mode_ == Mode::Replace) {
    // The replacement keeps the owner where allowed (only root gives a file
    // away; the group may still be one of ours), then the permission bits,
    // which a change of owner may have cleared.
    if (fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
        fchown(fd, uid_t(-1), existing.st_gid) != 0) {
      // the new file then belongs to whoever runs the command
    }
    fchmod(fd, existing.st_mode & 07777);
  } else {
    // mkstemp makes the file private; give it the permissions a plain
    // creation would have.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  stream_ = fdopen(fd, mode_ == Mode::InPlace ? "w+b" : "wb");
  if (!stream_) {
    const int error = errno;
    close(fd);
    discard();
    throw Failure(path + ": cannot open for writing: " + errorText(error));
  }
}

OutputFile::~OutputFile() {
  if (!committed_) discard();
}

void OutputFile::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  std::free(memory_);
  memory_ = nullptr;
  if (!temporaryPath_.empty()) unlink(temporaryPath_.c_str());
  temporaryPath_.clear();
  releaseSlot(interruptSlot_);
  interruptSlot_ = -1;
}

void OutputFile::commit() {
  if (mode_ == Mode::StandardOutput) return commitToStandardOutput();
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int error = errno;
  if (flushed && mode_ == Mode::InPlace) return commitInPlace();
  const bool closed = std::fclose(stream_) == 0;
  if (flushed && !closed) error = errno;
  stream_ = nullptr;
  if (!flushed || !closed) {
    discard();
    throw Failure(path_ + ": cannot write: " + errorText(error));
  }
  if (refuseExistingFiles) {
    // link() fails when the name exists: no window for another writer.
    if (link(temporaryPath_.c_str(), target_.c_str()) != 0) {
      error = errno;
      discard();
      if (error == EEXIST) throw Failure(path_ + ": exists; not overwritten (--no-clobber)");
      throw Failure(path_ + ": cannot write: " + errorText(error));
    }
    unlink(temporaryPath_.c_str());
  } else if (std::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
    error = errno;
    discard();
    throw Failure(path_ + ": cannot write: " + errorText(error));
  }
  committed_ = true;
  releaseSlot(interruptSlot_);
}

void OutputFile::commitInPlace() {
  const std::string what =
      links_ > 1 ? path_ + ": has " + std::to_string(links_) + " hard links and"
                 : path_ + ": is no plain file and";
  const off_t size = ftello(stream_);
  std::vector<char> content(size_t(size > 0 ? size : 0));
  std::rewind(stream_);
  const bool read = std::fread(content.data(), 1, content.size(), stream_) == content.size();
  std::fclose(stream_);
  stream_ = nullptr;
  // The temporary file stays until the end, removed on an interrupt too.
  if (!read) {
    discard();
    throw Failure(path_ + ": cannot read back the new content; left unchanged");
  }
  // The name may have been swapped since it was examined: a link is not
  // followed, and what opens must be the file examined.
  const int fd = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd < 0) {
    const int error = errno;
    discard();
    if (error == ELOOP && lstat(target_.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
      throw Failure(path_ + ": replaced by a symbolic link since it was examined; not written");
    throw Failure(what + " cannot be written in place: " + errorText(error) + "; left unchanged");
  }
  if (fstat(fd, &info) != 0 || info.st_dev != device_ || info.st_ino != inode_) {
    close(fd);
    discard();
    throw Failure(path_ + ": replaced by another file since it was examined; not written");
  }
  const bool plain = S_ISREG(info.st_mode);
  if (plain) {
    // Room for the whole content first, so that a full disk leaves the old
    // file as it was.
    const int reserved = posix_fallocate(fd, 0, size);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      close(fd);
      discard();
      throw Failure(what + " cannot be written in place: " + errorText(reserved) +
                    "; left unchanged");
    }
  }
  const bool written = writeAllAt(fd, content.data(), content.size(), 0, plain) &&
                       (!plain || ftruncate(fd, size) == 0);
  int error = errno;
  const bool closed = close(fd) == 0;
  if (written && !closed) error = errno;
  discard();
  if (!written || !closed)
    throw Failure(path_ + ": writing in place failed: " + errorText(error) +
                  "; the file may be damaged");
  committed_ = true;
}

void OutputFile::commitToStandardOutput() {
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!closed) {
    discard();
    throw Failure("standard output: cannot write: " + errorText(errno));
  }
  const bool written = writeAllAt(STDOUT_FILENO, memory_, memorySize_, 0, false);
  const int error = errno;
  discard();
  if (!written) throw Failure("standard output: " + errorText(error));
  committed_ = true;
}

}  // namespace zelmar::cli
