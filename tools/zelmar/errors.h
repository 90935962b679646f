// SPDX-License-Identifier: MIT
// The two ways a command can fail, and the exit status each one gives.
#pragma once

#include <stdexcept>
#include <string>

namespace zelmar::cli {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;  // the work could not be done: files, data, I/O
constexpr int kExitUsage = 2;    // the command line itself is wrong
constexpr int kExitRefused = 3;  // the library cannot scale between the sizes asked for

// Thrown when the work fails; the message names the file or stream at fault.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when the library refuses the sizes (the source too small for the
// filter, the picture too small or too large); the message gives the limit.
class Refusal : public Failure {
 public:
  using Failure::Failure;
};

// Thrown for a malformed command line; the message names the argument.
// withHint adds a pointer to the command's --help, for errors where the
// reader most likely needs the synopsis.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message, bool withHint = false)
      : std::runtime_error(message), withHint(withHint) {}
  bool withHint;
};

}  // namespace zelmar::cli
