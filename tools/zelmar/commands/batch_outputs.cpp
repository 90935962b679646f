// SPDX-License-Identifier: MIT
#include "commands/batch_outputs.h"

#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "errors.h"

namespace zelmar::cli {

namespace {

using FileId = std::pair<dev_t, ino_t>;

FileId idOf(const struct stat& file) { return {file.st_dev, file.st_ino}; }

// The full name with every link resolved; for a file not made yet, its
// folder's full name and its own name.
std::string resolvedName(const std::string& path) {
  // Given a null buffer, realpath allocates the result, so it is freed here once copied. It fails
  // for a file that does not exist yet, which leads to the folder lookup below.
  if (char* full = realpath(path.c_str(), nullptr)) {
    std::string name(full);
    std::free(full);
    return name;
  }
  const size_t slash = path.find_last_of('/');
  // The slash stays on the folder so that "/a.png" looks up "/" and not an empty name; a bare
  // "a.png" looks up ".".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char* full = realpath(folder.c_str(), nullptr);
  if (!full) return path;  // an output that cannot be made anyway
  std::string name(full);
  std::free(full);
  return (name == "/" ? name : name + "/") + base;
}

std::string shown(const OutputTarget& output) {
  return output.target == output.path ? output.path
                                      : output.path + " (which leads to " + output.target + ")";
}

}  // namespace

void refuseOverlappingOutputs(const std::vector<BatchFile>& files) {
  std::map<FileId, size_t> inputs;  // an input cannot be lost unless it exists
  // Every input is recorded before any output is checked, so an output that hits an input later in
  // the list is found too. stat follows links, and emplace keeps the first index when two inputs
  // are one file.
  for (size_t i = 0; i < files.size(); ++i) {
    struct stat file;
    if (stat(files[i].input.c_str(), &file) == 0) inputs.emplace(idOf(file), i);
  }
  std::map<FileId, size_t> outputFiles;
  std::map<std::string, size_t> outputNames;
  for (size_t i = 0; i < files.size(); ++i) {
    const OutputTarget* output = files[i].output;
    // An input without an output still stays in the inputs map, so no other output may land on it.
    if (!output) continue;
    const std::string& input = files[i].input;
    if (output->exists) {
      const auto in = inputs.find(idOf(output->file));
      if (in != inputs.end() && in->second == i)
        throw UsageError(input + " would be written over itself (" + shown(*output) +
                         "); nothing written");
      if (in != inputs.end())
        throw UsageError(input + " would be written to " + shown(*output) + ", which is the input " +
                         files[in->second].input + "; nothing written");
    }
    // An output not made yet has no inode to compare, so it counts as new here and only its name
    // can clash; the end iterator is never read, since second is true.
    const auto byFile = output->exists ? outputFiles.emplace(idOf(output->file), i)
                                       : std::make_pair(outputFiles.end(), true);
    // Both maps are filled before either result is tested. Hard links share an inode under
    // different names, while two outputs not made yet can match only by name.
    const auto byName = outputNames.emplace(resolvedName(output->target), i);
    if (byFile.second && byName.second) continue;
    // Whichever map already held the key gives the index of the earlier file, the inode match
    // first.
    const BatchFile& earlier = files[byFile.second ? byName.first->second : byFile.first->second];
    if (earlier.output->path == output->path)
      throw UsageError(earlier.input + " and " + input + " would both be written to " +
                       output->path + "; nothing written");
    throw UsageError(earlier.input + " would be written to " + shown(*earlier.output) + " and " +
                     input + " to " + shown(*output) + ", one file; nothing written");
  }
}

}  // namespace zelmar::cli
