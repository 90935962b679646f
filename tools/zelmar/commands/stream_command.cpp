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
#include "commands/stream_formats.h"
#include "errors.h"
#include "options/args.h"
#include "options/scale_settings.h"
#include "options/size_request.h"
#include "picture/picture.h"

namespace zelmar::cli {

// Scales a stream of raw frames from standard input to standard output, holding a fixed number of
// frame buffers however long the stream is. runStream turns the options into two sizes, one set of
// scale settings and a ready scaler before the first frame is read, so a wrong option or an
// impossible size costs no input. The frames then go through runFramePipeline, which calls back
// here twice a frame: once to scale it plane by plane, once to redraw the progress line. Failures
// leave as exceptions (UsageError, Refusal, Failure) for the caller to report; a count of frames
// reaches the user even when the run fails, unless memory runs out.
const char* const kStreamHelp =
    "Usage: zelmar stream --from WIDTHxHEIGHT --to SIZE [OPTION]...\n"
    "Scale raw frames from standard input to standard output.\n"
    "\n"
    "A frame is ffmpeg's rawvideo in the pixel format --pix-fmt names: its\n"
    "planes back to back, rows top first with no padding, chroma sizes\n"
    "rounded up. Each format is scaled as it is, plane by plane.\n"
    "  bgr0 rgb0    4 bytes a pixel (the default is bgr0); the fourth byte is\n"
    "               not alpha: carried where the filters can, 0 at the left and\n"
    "               right edges and in letterbox bands\n"
    "  bgra rgba    the fourth byte is alpha, filtered like the colours\n"
    "  bgr24 rgb24  3 bytes a pixel\n"
    "  gray         1 byte a pixel\n"
    "  yuv420p yuv422p yuv444p nv12 nv21 yuyv422 uyvy422\n"
    "               Y'CbCr; the chroma of each plane is scaled in its own\n"
    "               coordinates, lined up with the luma\n"
    "The colour bytes are treated alike, so the RGB orders give the same bytes.\n"
    "Formats other than the four 32-bit ones take the centred geometry only.\n"
    "\n"
    "  --from WIDTHxHEIGHT  size of the input frames (required)\n"
    "  --to SIZE            size of the output frames (required, or --fit):\n"
    "                       WIDTHxHEIGHT, WIDTHx or xHEIGHT (the other side\n"
    "                       keeping the aspect ratio), or N%; for a format with\n"
    "                       halved chroma a side derived so is rounded to an\n"
    "                       even count instead, and a note says so. Or ffmpeg's\n"
    "                       WIDTH:HEIGHT, one side -1 (keeping the aspect ratio)\n"
    "                       or -N (keeping it, divisible by N), as ffmpeg's scale\n"
    "                       filter derives it\n"
    "  --fit WIDTHxHEIGHT   the largest size inside WIDTHxHEIGHT that keeps\n"
    "                       the aspect ratio\n"
    "  --pix-fmt NAME       the frames' format, above (default bgr0)\n"
    "  --chroma-siting NAME where halved chroma sits: left (default: MPEG-2,\n"
    "                       H.264, HEVC; ffmpeg's left), centre (JPEG, MPEG-1;\n"
    "                       ffmpeg's center) or top-left\n"
    "  --colour-matrix NAME bt709 (default), bt601 or bt2020, limited range: turns\n"
    "                       --fill into Y'CbCr for the Y'CbCr formats\n"
    ZELMAR_SCALE_OPTIONS_HELP
    "  --threads N          threads scaling each frame, 1 to 64 (default: every\n"
    "                       CPU this process may run on, up to 64, and one per\n"
    "                       65536 pixels at most); the output is the same for\n"
    "                       every count\n"
    "  --dry-run            check the options, print the output size\n"
    "                       (WIDTHxHEIGHT) on standard output and exit\n"
    "  --progress           show frames, frames per second and elapsed time on\n"
    "                       standard error (the default when it is a terminal)\n"
    "  --quiet              nothing on standard error but errors\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Before the first frame a line on standard error gives both sizes, the\n"
    "format and the threads (\"zelmar: 1920x1080 to 1280x720 yuv420p, 4\n"
    "threads\"). Reading the next frame, scaling and writing overlap. A summary\n"
    "goes to standard error at the end. Input that ends inside a frame is an\n"
    "error, reported after every complete frame has been written.\n"
    "\n"
    "Example (give the second ffmpeg the frame rate of the input):\n"
    "  size=$(zelmar stream --from 1920x1080 --to x720 --pix-fmt yuv420p --dry-run)\n"
    "  ffmpeg -i in.mp4 -f rawvideo -pix_fmt yuv420p - |\n"
    "    zelmar stream --from 1920x1080 --to x720 --pix-fmt yuv420p |\n"
    "    ffmpeg -f rawvideo -pix_fmt yuv420p -video_size \"$size\" -framerate 25 \\\n"
    "      -i - out.mp4\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error,\n"
    "3 when the library cannot scale between the sizes (the message gives the\n"
    "limit).\n";

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so setting the system time during a long run cannot make this negative or
// jump.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The progress line: rewritten in place on a terminal, one line a second
// otherwise (when asked for with --progress).
class ProgressLine {
 public:
  ProgressLine(bool enabled, bool terminal) : enabled_(enabled), terminal_(terminal) {}

  // Runs after each scaled frame but prints only when the next line is due. The due time counts
  // from the line just printed: on a terminal, one printed at 0.40 s allows the next from 0.65 s.
  // Nothing runs between frames, so the line stands still while input stalls.
  void update(uint64_t frames, double elapsed) {
    if (!enabled_ || elapsed < nextAt_) return;
    nextAt_ = elapsed + (terminal_ ? 0.25 : 1.0);
    // On a terminal the line starts by returning to the first column and erasing what is there,
    // and ends without a newline so that the next one replaces it. The rate is 0 when no time has
    // passed, which avoids a division by zero.
    std::fprintf(stderr, "%sframes %llu  %.1f frames/s  elapsed %.1f s%s",
                 terminal_ ? "\r\033[K" : "", static_cast<unsigned long long>(frames),
                 elapsed > 0 ? frames / elapsed : 0.0, elapsed, terminal_ ? "" : "\n");
    std::fflush(stderr);
  }
  // Clears a terminal line so the summary starts on an empty one.
  void finish() {
    // nextAt_ is above 0 only once update has printed, so a run without frames writes no escape
    // codes.
    if (enabled_ && terminal_ && nextAt_ > 0) std::fputs("\r\033[K", stderr);
  }

 private:
  bool enabled_;
  bool terminal_;
  // Seconds since the start before which update stays silent; 0 lets the first frame print at
  // once.
  double nextAt_ = 0;
};

// Names match exactly, case included; an empty or unknown one is a usage error, not the default.
int32_t parseChromaSiting(const std::string& text) {
  if (text == "left") return ZELMAR_CHROMA_LEFT;
  if (text == "centre" || text == "center") return ZELMAR_CHROMA_CENTRE;
  if (text == "top-left" || text == "topleft") return ZELMAR_CHROMA_TOP_LEFT;
  throw UsageError("--chroma-siting '" + text +
                   "': unknown siting (choose left, centre or top-left)");
}

int32_t parseColourMatrix(const std::string& text) {
  if (text == "bt709") return ZELMAR_MATRIX_BT709;
  if (text == "bt601") return ZELMAR_MATRIX_BT601;
  if (text == "bt2020") return ZELMAR_MATRIX_BT2020;
  throw UsageError("--colour-matrix '" + text +
                   "': unknown matrix (choose bt709, bt601 or bt2020)");
}

// The format's settings: the 32-bit orders keep the command's fourth-byte
// rules, the others take only the library's defaults for the geometry and
// the fourth byte.
void applyFormat(ScaleSettings& settings, const StreamFormat& format, const ParsedArgs& args) {
  settings.format = format.format;
  // Both names are parsed before the 32-bit formats return below, so a misspelt one is an error
  // for every format.
  if (const std::string* siting = args.value("chroma-siting"))
    settings.chromaSiting = parseChromaSiting(*siting);
  if (const std::string* matrix = args.value("colour-matrix"))
    settings.colourMatrix = parseColourMatrix(*matrix);
  if (format.thirtyTwoBit()) {
    // With alpha the fourth byte must be filtered as a channel like the colours; without it, the
    // rule already in settings stands.
    if (format.alpha) settings.fourthByte = zelmar::FourthByte::Channel;
    return;
  }
  // Refused, not silently changed to centred, as the output would differ from what was asked for.
  if (settings.geometry != zelmar::Geometry::Centred)
    throw UsageError(std::string("--geometry engine: takes only the 32-bit formats (bgr0, bgra, "
                                 "rgb0, rgba), not ") + format.name);
  settings.fourthByte = zelmar::FourthByte::Channel;
}

// "width 854, not 853, so that yuv420p's chroma is whole" for each side the
// chroma grid changed, or "".
std::string gridNote(Size plain, Size onGrid, const char* format) {
  // Collects the changed sides. For yuv420p, 853x480 against 854x480 gives "width rounded to 854,
  // not 853: an even count for yuv420p's halved chroma"; two changed sides are joined by "and".
  std::string sides;
  auto side = [&](const char* name, int32_t was, int32_t now) {
    if (was == now) return;
    if (!sides.empty()) sides += " and ";
    sides += std::string(name) + " rounded to " + std::to_string(now) + ", not " + std::to_string(was);
  };
  side("width", plain.width, onGrid.width);
  side("height", plain.height, onGrid.height);
  if (sides.empty()) return "";
  return sides + ": an even count for " + format + "'s halved chroma";
}

}  // namespace

int runStream(int argc, char** argv) {
  std::vector<OptionSpec> specs = scaleOptionSpecs();
  specs.push_back({"from", true});
  specs.push_back({"to", true});
  specs.push_back({"fit", true});
  specs.push_back({"pix-fmt", true});
  specs.push_back({"chroma-siting", true});
  specs.push_back({"colour-matrix", true});
  specs.push_back({"dry-run", false});
  specs.push_back({"progress", false});
  specs.push_back({"quiet", false});
  const ParsedArgs args = parseArgs(specs, argc, argv, 1);
  // Comes before the checks for required options, so --help works without --from.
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
  const StreamFormat& format =
      parseStreamFormat(args.value("pix-fmt") ? *args.value("pix-fmt") : "bgr0");
  applyFormat(settings, format, args);
  if (args.has("quiet") && args.has("progress"))
    throw UsageError("give either --progress or --quiet, not both");
  const bool quiet = args.has("quiet");
  const bool dryRun = args.has("dry-run");

  // The multiple each derived output side must be: 2 where the format halves chroma in that
  // direction, else 1. A format halved only in width gets 2x1, so its height may stay odd.
  const Size grid{format.halvedWidth ? 2 : 1, format.halvedHeight ? 2 : 1};
  const Size to = request.resolve(from, grid);
  // Names the output in error messages. A derived size shows its origin, as in "50% gives 960x540
  // for --from 1920x1080".
  const std::string toName = request.exact() ? request.argument
                                             : request.argument + " gives " + sizeText(to) +
                                                   " for --from " + *fromArg;
  const std::string problem = sizeProblem(to.width, to.height);
  if (!problem.empty()) throw Refusal(toName + ": " + problem);
  // The count is settled here once, so the line printed below states the number the scaler was
  // made with.
  const int32_t threads = threadsFor(to, from, settings, settings.threads);
  PlaneScaler scaler =
      makePlaneScaler(to, from, settings, {toName, "--from " + *fromArg}, threads);
  if (!quiet) {
    // Resolving again without the grid shows what the size would have been, and so which sides the
    // grid moved.
    const std::string note = gridNote(request.resolve(from), to, format.name);
    if (!note.empty()) std::fprintf(stderr, "zelmar: %s: %s\n", request.argument.c_str(), note.c_str());
    std::fprintf(stderr, "zelmar: %s to %s %s, %d thread%s\n", sizeText(from).c_str(),
                 sizeText(to).c_str(), format.name, threads, threads == 1 ? "" : "s");
    std::fflush(stderr);
  }
  // Stands after the scaler is made, so a printed size is one the library accepts, and before the
  // terminal check, since printing a size to a terminal is fine. Standard output gets the size
  // alone, fit for $(...); the notes above went to standard error. The flush turns a failed write
  // into a failing status.
  if (dryRun) {
    std::printf("%s\n", sizeText(to).c_str());
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
  }
  if (isatty(STDOUT_FILENO))
    throw UsageError("standard output is a terminal; send the frames to a file or a pipe");

  // Both layouts come from one format, so they have the same planes and in.count serves for both.
  const FramePlanes in = framePlanes(format, from), out = framePlanes(format, to);
  enlargePipe(STDIN_FILENO, in.frameBytes);
  enlargePipe(STDOUT_FILENO, out.frameBytes);

  const bool terminal = isatty(STDERR_FILENO);
  ProgressLine progress(!quiet && (terminal || args.has("progress")), terminal);
  // The time includes waiting for the first frame, so a slow producer lowers the reported rate.
  const Clock::time_point start = Clock::now();
  PipelineResult result;
  try {
    // Both callbacks run on this thread, inside this call, so they may hold locals by reference
    // and share the scaler and progress line without locks.
    result = runFramePipeline(
        STDIN_FILENO, STDOUT_FILENO, in.frameBytes, out.frameBytes,
        [&](const uint8_t* source, uint8_t* destination) {
          const uint8_t* sources[kMaxPlanes] = {};
          uint8_t* destinations[kMaxPlanes] = {};
          ptrdiff_t sourceStrides[kMaxPlanes] = {}, destinationStrides[kMaxPlanes] = {};
          // Finds each plane inside the frame. For 1920x1080 yuv420p the planes start at 0,
          // 2073600 and 2592000, with rows of 1920, 960 and 960 bytes; entries past the last plane
          // stay null.
          for (int p = 0; p < in.count; ++p) {
            sources[p] = source + in.offset[p];
            sourceStrides[p] = ptrdiff_t(in.rowBytes[p]);
            destinations[p] = destination + out.offset[p];
            destinationStrides[p] = ptrdiff_t(out.rowBytes[p]);
          }
          scaler.scale(sources, sourceStrides, destinations, destinationStrides);
        },
        [&](uint64_t frames) { progress.update(frames, secondsSince(start)); });
  } catch (const std::bad_alloc&) {
    // Two source and two destination buffers: 1920x1080 to 1280x720 in yuv420p needs 2 * (3110400
    // + 1382400) = 8985600 bytes.
    throw Failure("frames of " + sizeText(from) + " to " + sizeText(to) +
                  ": out of memory for the four frame buffers (" +
                  std::to_string(2 * (in.frameBytes + out.frameBytes)) + " bytes)");
  }
  const double elapsed = secondsSince(start);
  progress.finish();
  // Counts frames written whole, while the progress line counts scaled ones, so after a write
  // error this can be lower.
  const uint64_t frames = result.frames;
  if (!quiet)
    std::fprintf(stderr, "zelmar: %llu frame%s %s to %s in %.2f s (%.1f frames/s)\n",
                 static_cast<unsigned long long>(frames), frames == 1 ? "" : "s",
                 sizeText(from).c_str(), sizeText(to).c_str(), elapsed,
                 elapsed > 0 ? frames / elapsed : 0.0);
  // Checked first: a failed read or write is the cause to report, whatever part of a frame was
  // left over.
  if (!result.error.empty())
    throw Failure(result.error + " after " + std::to_string(frames) + " complete frame" +
                  (frames == 1 ? "" : "s"));
  // Input that ends between frames leaves this at 0 and succeeds. After 10 whole frames, leftover
  // bytes belong to frame 11, hence the + 1.
  if (result.shortFrameBytes > 0)
    throw Failure("standard input: ends inside frame " + std::to_string(frames + 1) + " (" +
                  std::to_string(result.shortFrameBytes) + " of " +
                  std::to_string(in.frameBytes) + " bytes); the " + std::to_string(frames) +
                  " complete frames were written");
  return kExitSuccess;
}

}  // namespace zelmar::cli
