// SPDX-License-Identifier: MIT
// A file written so that its path only ever holds a complete file, and so
// that what the user set up around an existing one is kept.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace zelmar::cli {

// An output path as examined before anything is made for it: where its
// symbolic links lead and the file found there, if any. The file finally
// written in place must be that very file.
struct OutputTarget {
  std::string path;    // as given, for messages
  std::string target;  // the name written: path, or where its links lead
  bool exists = false;
  struct stat file {};  // the file at target, when it exists

  bool isStandardOutput() const { return path == "-"; }
};

// Examines path ("-", standard output, has nothing to examine). Throws
// Failure naming path for a name that can be no file, a loop of links or
// a link that changes while it is followed.
OutputTarget examineOutput(const std::string& path);

// The content is written under a temporary name in the folder of the file
// finally written, and commit() puts it in place; an error, an exception or
// an interrupt before that leaves no partial file behind, and any earlier
// file at the path untouched. Over an existing file:
//   - a symbolic link is followed: the file it leads to is replaced, the
//     link stays;
//   - the file's permission bits (and owner, where allowed) are kept;
//   - a file with several hard links, or one that is no plain file (a
//     device, a pipe), is written in place once the new content is
//     complete, so that every link sees it; when it cannot be opened for
//     that, or the disk has no room, the command says so and leaves it.
//     The name is opened without following a link and must still hold the
//     file examined (device and inode): one swapped in the meantime, for a
//     symbolic link or another file's hard link, is refused, not written.
// "-" is standard output: the content is kept in memory and written there
// on commit, so that a failed run writes nothing.
// Several OutputFiles may be written at once, on different threads.
class OutputFile {
 public:
  // Both throw Failure naming the path.
  explicit OutputFile(const std::string& path);
  explicit OutputFile(const OutputTarget& examined);  // as examined earlier
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  void commit();  // throws Failure naming path

  // With refuse set, commit() fails rather than replace a file that exists
  // (--no-clobber); the check and the creation are one step.
  static void refuseExisting(bool refuse);
  static bool refusesExisting();

 private:
  enum class Mode { Replace, InPlace, StandardOutput };
  void discard();
  void commitInPlace();
  void commitToStandardOutput();

  std::string path_;    // as given, for messages
  std::string target_;  // the file written: path_, or where its links lead
  std::string temporaryPath_;
  Mode mode_ = Mode::Replace;
  nlink_t links_ = 1;
  dev_t device_ = 0;  // of the file examined, for the in-place write
  ino_t inode_ = 0;
  std::FILE* stream_ = nullptr;
  char* memory_ = nullptr;  // the content, for standard output
  size_t memorySize_ = 0;
  int interruptSlot_ = -1;
  bool committed_ = false;
};

// Where path's symbolic links lead (path itself when it is none); relative
// links are read from their own folder. Throws Failure for a loop.
std::string followLinks(const std::string& path);

}  // namespace zelmar::cli
