// zelmar stream: raw frames from standard input, scaled, to standard output.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "args.h"
#include "commands.h"
#include "errors.h"
#include "scale_settings.h"

namespace zelmar::cli {

// Scales raw frames one at a time: a whole frame is read into the source buffer, scaled into the
// destination buffer and written before the next read, with the scaler and both buffers made once
// and reused. The read and write helpers loop until a full frame has moved, the input ends or an
// error is thrown. A partial last frame is remembered and raised as a Failure only after the
// summary. Frames occupy standard output, so progress and summary go to standard error.
const char* const kStreamHelp =
    "Usage: zelmar stream --from WIDTHxHEIGHT --to WIDTHxHEIGHT [OPTION]...\n"
    "Scale raw frames from standard input to standard output.\n"
    "\n"
    "A frame is WIDTH x HEIGHT pixels of 4 bytes, blue, green, red and a fourth\n"
    "byte, rows top first with no padding: ffmpeg's rawvideo in pixel format\n"
    "bgr0 or bgra. The fourth byte is not treated as alpha: the filters carry it\n"
    "where they can and write 0 into it at the left and right edges, so read the\n"
    "output as bgr0.\n"
    "\n"
    "  --from WIDTHxHEIGHT  size of the input frames (required)\n"
    "  --to WIDTHxHEIGHT    size of the output frames (required)\n"
    "  --filter NAME        nearest, bilinear, fixed-cubic, linear or cubic\n"
    "                       (default cubic)\n"
    "  --geometry NAME      centred (default): output pixel centres line up\n"
    "                       with the input's, so the same size gives the\n"
    "                       picture back; engine: as the library's original\n"
    "                       functions, shifted by up to half a pixel\n"
    "  --letterbox ASPECT   keep the picture at ASPECT (W:H such as 16:9, or a\n"
    "                       ratio such as 1.85), centred, with bands around it\n"
    "  --fill RRGGBB        colour of the bands, in hex (default 000000)\n"
    "  --progress           show frames, frames per second and elapsed time on\n"
    "                       standard error (the default when it is a terminal)\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "A summary goes to standard error at the end. Input that ends inside a frame\n"
    "is an error, reported after every complete frame has been written.\n"
    "\n"
    "Example:\n"
    "  ffmpeg -i in.mp4 -f rawvideo -pix_fmt bgr0 - |\n"
    "    zelmar stream --from 1920x1080 --to 1280x720 |\n"
    "    ffmpeg -f rawvideo -pix_fmt bgr0 -video_size 1280x720 -framerate 25 -i - out.mp4\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error.\n";

namespace {

using Clock = std::chrono::steady_clock;

// The clock is steady, so setting the system time during a run cannot disturb the elapsed time or
// the rate.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads until count bytes or the end of input; returns the bytes read.
size_t readFully(int fd, uint8_t* buffer, size_t count) {
  size_t done = 0;
  // A pipe may hand over less than was asked for. If the first read of a 1920x1080 frame (8294400
  // bytes) gives 65536, the next asks for the remaining 8228864 at that offset.
  while (done < count) {
    const ssize_t got = read(fd, buffer + done, count - done);
    if (got == 0) break;
    if (got < 0) {
      // A signal arrived before any byte was transferred, so the same read is repeated with done
      // unchanged.
      if (errno == EINTR) continue;
      throw Failure(std::string("standard input: ") + std::strerror(errno));
    }
    done += size_t(got);
  }
  // Less than count means the input ended: 0 is an end between frames, anything else an end inside
  // one.
  return done;
}

// Either all count bytes go out or it throws; a partial write moves the pointer on and the loop
// sends the rest.
void writeFully(int fd, const uint8_t* buffer, size_t count) {
  while (count > 0) {
    const ssize_t put = write(fd, buffer, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw Failure(std::string("standard output: ") + std::strerror(errno));
    }
    buffer += put;
    count -= size_t(put);
  }
}

// The progress line: rewritten in place on a terminal, one line a second
// otherwise (when asked for with --progress).
class ProgressLine {
 public:
  ProgressLine(bool enabled, bool terminal) : enabled_(enabled), terminal_(terminal) {}

  void update(uint64_t frames, double elapsed) {
    if (!enabled_ || elapsed < nextAt_) return;
    // Counted from this print and not from a fixed grid, so slow frames cause no burst of late
    // updates: printed at 0.30 s on a terminal, the line next changes at 0.55 s or later.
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
  // Elapsed seconds before which update prints nothing. Starting at 0 lets the first frame show at
  // once, and a value above 0 tells finish that a line was printed.
  double nextAt_ = 0;
};

}  // namespace

int runStream(int argc, char** argv) {
  std::vector<OptionSpec> specs = scaleOptionSpecs();
  specs.push_back({"from", true});
  specs.push_back({"to", true});
  specs.push_back({"progress", false});
  const ParsedArgs args = parseArgs(specs, argc, argv, 1);
  if (args.help) {
    std::fputs(kStreamHelp, stdout);
    return kExitSuccess;
  }
  if (!args.operands.empty())
    throw UsageError(
        "unexpected operand '" + args.operands[0] + "' (frames come from standard input)", true);
  const std::string* fromArg = args.value("from");
  const std::string* toArg = args.value("to");
  if (!fromArg || !toArg) throw UsageError("needs --from WIDTHxHEIGHT and --to WIDTHxHEIGHT", true);
  const Size from = parseSize("--from", *fromArg);
  const Size to = parseSize("--to", *toArg);
  const ScaleSettings settings = scaleSettingsFrom(args);
  // Both sizes come from options, so a refusal of either is a usage error. The destination goes
  // first, the reverse of --from and --to.
  zelmar::Scaler scaler =
      makeScaler(to, from, settings, {"--to " + *toArg, "--from " + *fromArg, true});
  if (isatty(STDOUT_FILENO))
    throw UsageError("standard output is a terminal; send the frames to a file or a pipe");

  // A closed pipe downstream is reported as an error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  // Widened before multiplying: 32767x32767 pixels take 4294705156 bytes, more than an int32_t
  // holds.
  const size_t sourceBytes = size_t(from.width) * size_t(from.height) * 4;
  const size_t destinationBytes = size_t(to.width) * size_t(to.height) * 4;
  // Whole pixels, so the engine gets 4-byte aligned rows.
  std::vector<uint32_t> source(sourceBytes / 4), destination(destinationBytes / 4);
  // Byte views for the read and write helpers; they stay valid because neither vector is resized
  // afterwards.
  uint8_t* sourceBuffer = reinterpret_cast<uint8_t*>(source.data());
  const uint8_t* destinationBuffer = reinterpret_cast<const uint8_t*>(destination.data());

  const bool terminal = isatty(STDERR_FILENO);
  ProgressLine progress(terminal || args.has("progress"), terminal);
  // Started before the first read, so time spent waiting for input counts in the elapsed time and
  // lowers the rate.
  const Clock::time_point start = Clock::now();
  uint64_t frames = 0;
  size_t shortFrameBytes = 0;
  for (;;) {
    const size_t got = readFully(STDIN_FILENO, sourceBuffer, sourceBytes);
    // With 16x16 input frames (1024 bytes), 2500 bytes of input give two frames and then got =
    // 452. A clean end gives got = 0, which leaves no short frame to report.
    if (got < sourceBytes) {
      shortFrameBytes = got;
      break;
    }
    scaler.scale(source.data(), ptrdiff_t(from.width) * 4, destination.data(),
                 ptrdiff_t(to.width) * 4);
    writeFully(STDOUT_FILENO, destinationBuffer, destinationBytes);
    // Counted only after the write returns, so frames is the number of frames written in full.
    ++frames;
    progress.update(frames, secondsSince(start));
  }
  const double elapsed = secondsSince(start);
  progress.finish();
  std::fprintf(stderr, "zelmar: %llu frame%s %s to %s in %.2f s (%.1f frames/s)\n",
               static_cast<unsigned long long>(frames), frames == 1 ? "" : "s",
               sizeText(from).c_str(), sizeText(to).c_str(), elapsed,
               elapsed > 0 ? frames / elapsed : 0.0);
  // For the 2500-byte example this names frame 3, with 452 of 1024 bytes. Empty input passes and
  // succeeds with 0 frames.
  if (shortFrameBytes > 0)
    throw Failure("standard input: ends inside frame " + std::to_string(frames + 1) + " (" +
                  std::to_string(shortFrameBytes) + " of " + std::to_string(sourceBytes) +
                  " bytes); the " + std::to_string(frames) + " complete frames were written");
  return kExitSuccess;
}

}  // namespace zelmar::cli
