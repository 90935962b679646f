// SPDX-License-Identifier: MIT
// zelmar stream: raw frames from standard input, scaled, to standard output.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "commands/commands.h"
#include "commands/frame_pipeline.h"
#include "errors.h"
#include "options/args.h"
#include "options/scale_settings.h"
#include "options/size_request.h"
#include "picture/picture.h"

namespace zelmar::cli {

const char* const kStreamHelp =
    "Usage: zelmar stream --from WIDTHxHEIGHT --to SIZE [OPTION]...\n"
    "Scale raw frames from standard input to standard output.\n"
    "\n"
    "A frame is WIDTH x HEIGHT pixels, rows top first with no padding: ffmpeg's\n"
    "rawvideo in the pixel format --pix-fmt names. In the 4-byte orders the\n"
    "colour bytes are treated alike, so bgr0 and rgb0 give the same bytes. bgr0\n"
    "and rgb0 (the default is bgr0): the fourth byte is not alpha; the filters\n"
    "carry it where they can and write 0 into it at the left and right edges.\n"
    "bgra and rgba: the fourth byte is alpha and is filtered like the colours,\n"
    "edges included (255 in letterbox bands). bgr24 and rgb24: 3-byte pixels,\n"
    "padded to 4 once per frame.\n"
    "\n"
    "  --from WIDTHxHEIGHT  size of the input frames (required)\n"
    "  --to SIZE            size of the output frames (required, or --fit):\n"
    "                       WIDTHxHEIGHT, WIDTHx or xHEIGHT (the other side\n"
    "                       keeping the aspect ratio), or N%\n"
    "  --fit WIDTHxHEIGHT   the largest size inside WIDTHxHEIGHT that keeps\n"
    "                       the aspect ratio\n"
    "  --pix-fmt NAME       bgr0 (default), bgra, rgb0, rgba, bgr24 or rgb24\n"
    ZELMAR_SCALE_OPTIONS_HELP
    "  --threads N          threads scaling each frame, 1 to 64 (default: every\n"
    "                       core, up to 64, and one per 65536 pixels at most);\n"
    "                       the output is the same for every count\n"
    "  --progress           show frames, frames per second and elapsed time on\n"
    "                       standard error (the default when it is a terminal)\n"
    "  --quiet              no progress and no summary\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Reading the next frame, scaling and writing overlap. A summary goes to\n"
    "standard error at the end. Input that ends inside a frame is an error,\n"
    "reported after every complete frame has been written.\n"
    "\n"
    "Example (give the second ffmpeg the frame rate of the input; yuv420p makes\n"
    "a file every player opens):\n"
    "  ffmpeg -i in.mp4 -f rawvideo -pix_fmt bgr0 - |\n"
    "    zelmar stream --from 1920x1080 --to 1280x720 |\n"
    "    ffmpeg -f rawvideo -pix_fmt bgr0 -video_size 1280x720 -framerate 25 -i - \\\n"
    "      -pix_fmt yuv420p out.mp4\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error,\n"
    "3 when the library cannot scale between the sizes (the message gives the\n"
    "limit).\n";

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The progress line: rewritten in place on a terminal, one line a second
// otherwise (when asked for with --progress).
class ProgressLine {
 public:
  ProgressLine(bool enabled, bool terminal) : enabled_(enabled), terminal_(terminal) {}

  void update(uint64_t frames, double elapsed) {
    if (!enabled_ || elapsed < nextAt_) return;
    nextAt_ = elapsed + (terminal_ ? 0.25 : 1.0);
    std::fprintf(stderr, "%sframes %llu  %.1f frames/s  elapsed %.1f s%s",
                 terminal_ ? "\r\033[K" : "", static_cast<unsigned long long>(frames),
                 elapsed > 0 ? frames / elapsed : 0.0, elapsed, terminal_ ? "" : "\n");
    std::fflush(stderr);
  }
  // Clears a terminal line so the summary starts on an empty one.
  void finish() {
    if (enabled_ && terminal_ && nextAt_ > 0) std::fputs("\r\033[K", stderr);
  }

 private:
  bool enabled_;
  bool terminal_;
  double nextAt_ = 0;
};

struct PixelFormat {
  const char* name;
  int bytesPerPixel;
  bool alpha;
};

// ffmpeg's names. The engine reads blue, green and red alike, so the red-
// first orders need no swap.
const PixelFormat kPixelFormats[] = {{"bgr0", 4, false}, {"bgra", 4, true},  {"rgb0", 4, false},
                                     {"rgba", 4, true},  {"bgr24", 3, false}, {"rgb24", 3, false}};

PixelFormat parsePixelFormat(const std::string& text) {
  for (const PixelFormat& f : kPixelFormats)
    if (text == f.name) return f;
  throw UsageError("--pix-fmt '" + text +
                   "': unknown pixel format (choose bgr0, bgra, rgb0, rgba, bgr24 or rgb24)");
}

}  // namespace

int runStream(int argc, char** argv) {
  std::vector<OptionSpec> specs = scaleOptionSpecs();
  specs.push_back({"from", true});
  specs.push_back({"to", true});
  specs.push_back({"fit", true});
  specs.push_back({"pix-fmt", true});
  specs.push_back({"progress", false});
  specs.push_back({"quiet", false});
  const ParsedArgs args = parseArgs(specs, argc, argv, 1);
  if (args.help) {
    std::fputs(kStreamHelp, stdout);
    return kExitSuccess;
  }
  if (!args.operands.empty())
    throw UsageError(
        "unexpected operand '" + args.operands[0] + "' (frames come from standard input)", true);
  const std::string* fromArg = args.value("from");
  if (!fromArg || (!args.has("to") && !args.has("fit")))
    throw UsageError("needs --from WIDTHxHEIGHT and --to WIDTHxHEIGHT", true);
  const Size from = parseSize("--from", *fromArg);
  const SizeRequest request = sizeRequestFrom(args, "to");
  ScaleSettings settings = scaleSettingsFrom(args);
  const PixelFormat format =
      parsePixelFormat(args.value("pix-fmt") ? *args.value("pix-fmt") : "bgr0");
  if (format.alpha) settings.fourthByte = zelmar::FourthByte::Channel;
  if (args.has("quiet") && args.has("progress"))
    throw UsageError("give either --progress or --quiet, not both");
  const Size to = request.resolve(from);
  const std::string toName = request.exact() ? request.argument
                                             : request.argument + " gives " + sizeText(to) +
                                                   " for --from " + *fromArg;
  const std::string problem = sizeProblem(to.width, to.height);
  if (!problem.empty()) throw Refusal(toName + ": " + problem);
  zelmar::Scaler scaler =
      makeScaler(to, from, settings, {toName, "--from " + *fromArg},
                 threadsFor(to, from, settings, settings.threads));
  if (isatty(STDOUT_FILENO))
    throw UsageError("standard output is a terminal; send the frames to a file or a pipe");

  const FrameLayout in{size_t(from.width) * size_t(from.height), format.bytesPerPixel};
  const FrameLayout out{size_t(to.width) * size_t(to.height), format.bytesPerPixel};
  enlargePipe(STDIN_FILENO, in.frameBytes());
  enlargePipe(STDOUT_FILENO, out.frameBytes());

  const bool quiet = args.has("quiet");
  const bool terminal = isatty(STDERR_FILENO);
  ProgressLine progress(!quiet && (terminal || args.has("progress")), terminal);
  const Clock::time_point start = Clock::now();
  PipelineResult result;
  try {
    result = runFramePipeline(
        STDIN_FILENO, STDOUT_FILENO, in, out,
        [&](const uint32_t* source, uint32_t* destination) {
          scaler.scale(source, ptrdiff_t(from.width) * 4, destination, ptrdiff_t(to.width) * 4);
        },
        [&](uint64_t frames) { progress.update(frames, secondsSince(start)); });
  } catch (const std::bad_alloc&) {
    throw Failure("frames of " + sizeText(from) + " to " + sizeText(to) +
                  ": out of memory for the four frame buffers (" +
                  std::to_string(2 * (in.pixels + out.pixels) * 4) + " bytes)");
  }
  const double elapsed = secondsSince(start);
  progress.finish();
  const uint64_t frames = result.frames;
  if (!quiet)
    std::fprintf(stderr, "zelmar: %llu frame%s %s to %s in %.2f s (%.1f frames/s)\n",
                 static_cast<unsigned long long>(frames), frames == 1 ? "" : "s",
                 sizeText(from).c_str(), sizeText(to).c_str(), elapsed,
                 elapsed > 0 ? frames / elapsed : 0.0);
  if (!result.error.empty())
    throw Failure(result.error + " after " + std::to_string(frames) + " complete frame" +
                  (frames == 1 ? "" : "s"));
  if (result.shortFrameBytes > 0)
    throw Failure("standard input: ends inside frame " + std::to_string(frames + 1) + " (" +
                  std::to_string(result.shortFrameBytes) + " of " +
                  std::to_string(in.frameBytes()) + " bytes); the " + std::to_string(frames) +
                  " complete frames were written");
  return kExitSuccess;
}

}  // namespace zelmar::cli
