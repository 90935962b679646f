// SPDX-License-Identifier: MIT
// zelmar: the command-line front of the library. Dispatches to a command
// and turns its exceptions into one-line messages and exit statuses.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "commands/commands.h"
#include "errors.h"

#ifndef ZELMAR_VERSION
// Turns the command line into one call of a command's run function, and its outcome into an exit
// status. main ignores SIGPIPE and hands over to dispatch, which answers help and version requests
// itself and otherwise looks the first argument up in kCommands. A UsageError thrown by a command
// is caught in dispatch, where the command's name is still at hand for the message. Other
// exceptions pass through to main, which prints them and picks the status.
#define ZELMAR_VERSION "unknown"
#endif

namespace {

using namespace zelmar::cli;

const char* const kMainHelp =
    "Usage: zelmar COMMAND [ARGUMENT]...\n"
    "       zelmar --help | --version\n"
    "Scale pictures and raw video frames with the zelmar library.\n"
    "\n"
    "Commands:\n"
    "  resize INPUT OUTPUT --size WxH   scale a PNG, JPEG, BMP, WebP, TIFF or GIF\n"
    "                                   file (or many, with --output-dir DIR)\n"
    "  stream --from WxH --to WxH       scale raw video frames (yuv420p, nv12,\n"
    "                                   bgr0 and the other ffmpeg formats of its\n"
    "                                   --help) from standard input to standard\n"
    "                                   output\n"
    "  help [COMMAND]                   show this help or a command's\n"
    "\n"
    "Filters (--filter): nearest, bilinear, fixed-cubic, linear, cubic (default).\n"
    "Geometry (--geometry): centred (default) or engine.\n"
    "Run 'zelmar COMMAND --help' for a command's options.\n"
    "\n"
    "Sizes (--size, --to): WxH, Wx or xH (keeping the aspect ratio), N%;\n"
    "--fit WxH for the largest size inside WxH that keeps the aspect ratio;\n"
    "--to also takes ffmpeg's W:H, W:-1, -2:H and the like. resize also\n"
    "takes --fit N, --cover WxH (fill and crop, centred) and a trailing >\n"
    "(or --no-enlarge) to only shrink.\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error,\n"
    "3 when the library cannot scale between the sizes (the message gives the\n"
    "limit).\n";

struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* help;
};

// Both running a command and "help COMMAND" go through this table, so a new row is enough for
// either. kMainHelp lists the commands by hand and needs its own edit.
const Command kCommands[] = {
    {"resize", runResize, kResizeHelp},
    {"stream", runStream, kStreamHelp},
};

const Command* findCommand(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

// A null command drops the name from both the prefix and the hint: "zelmar: no command given (see
// 'zelmar --help')". With "resize" the two become "zelmar resize:" and 'zelmar resize --help'. The
// status is returned for the caller to pass on.
int usageError(const char* command, const std::string& message, bool withHint) {
  std::fprintf(stderr, "zelmar%s%s: %s", command ? " " : "", command ? command : "",
               message.c_str());
  if (withHint)
    std::fprintf(stderr, " (see 'zelmar%s%s --help')", command ? " " : "", command ? command : "");
  std::fputc('\n', stderr);
  return kExitUsage;
}

int dispatch(int argc, char** argv) {
  if (argc < 2) return usageError(nullptr, "no command given", true);
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(kMainHelp, stdout);
    return kExitSuccess;
  }
  if (first == "--version") {
    std::printf("zelmar %s\n", ZELMAR_VERSION);
    return kExitSuccess;
  }
  if (first == "help") {
    if (argc < 3) {
      std::fputs(kMainHelp, stdout);
      return kExitSuccess;
    }
    const Command* command = findCommand(argv[2]);
    if (!command)
      return usageError(nullptr, "unknown command '" + std::string(argv[2]) + "'", true);
    std::fputs(command->help, stdout);
    return kExitSuccess;
  }
  const Command* command = findCommand(argv[1]);
  if (!command) {
    // For an empty argument first[0] is the terminating null, so it is reported as an unknown
    // command.
    const char* what = first[0] == '-' ? "unknown option '" : "unknown command '";
    return usageError(nullptr, what + first + "'", true);
  }
  try {
    // The command finds its own name in argv[0] and its arguments from index 1, as a main function
    // would: "zelmar resize a b" arrives with argc 3 and argv[1] "a".
    return command->run(argc - 1, argv + 1);
  } catch (const UsageError& e) {
    return usageError(command->name, e.what(), e.withHint);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that closes the pipe early makes writes fail with EPIPE, which
  // each command reports on standard output's name ("Broken pipe") with
  // status 1, rather than a silent death by the signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return dispatch(argc, argv);
  } catch (const Refusal& e) {
    std::fprintf(stderr, "zelmar: %s\n", e.what());
    // This handler returns its own status; the ones below print and fall through to kExitFailure.
    return kExitRefused;
  } catch (const Failure& e) {
    std::fprintf(stderr, "zelmar: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler must stand before the general one
    // for this text to be used.
    std::fprintf(stderr, "zelmar: out of memory\n");  // the commands name their files first
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelmar: %s\n", e.what());
  }
  return kExitFailure;
}
