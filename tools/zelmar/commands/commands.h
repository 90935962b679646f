// SPDX-License-Identifier: MIT
// The subcommands. Each takes argv from its own name on, returns the exit
// status and throws UsageError or Failure.
#pragma once

namespace zelmar::cli {

int runResize(int argc, char** argv);
int runStream(int argc, char** argv);

extern const char* const kResizeHelp;
extern const char* const kStreamHelp;

}  // namespace zelmar::cli
