// SPDX-License-Identifier: MIT
// The outputs of a batch checked against its inputs and against each
// other, by the files their names lead to, before any of them is written.
#pragma once

#include <string>
#include <vector>

#include "formats/output_file.h"

namespace zelmar::cli {

struct BatchFile {
  std::string input;
  const OutputTarget* output;  // null for an input that gets no output
};

// Throws UsageError naming both files when an output would be one of the
// inputs or the output of another input: the same file by device and
// inode, or, for one not made yet, the same name once every symbolic link
// on the way is resolved. An input's own file counts too: the batch names
// its outputs itself, and writing over an input would lose it.
void refuseOverlappingOutputs(const std::vector<BatchFile>& files);

}  // namespace zelmar::cli
