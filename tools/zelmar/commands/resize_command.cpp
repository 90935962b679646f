// SPDX-License-Identifier: MIT
// zelmar resize: picture files to others of a new size, one input to one
// output, or many inputs into a folder, spread across the cores.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <thread>

#include "commands/batch_outputs.h"
#include "commands/commands.h"
#include "errors.h"
#include "formats/picture_file.h"
#include "options/args.h"
#include "options/picture_options.h"
#include "options/scale_settings.h"
#include "options/foreign_options.h"
#include "options/resize_size.h"
#include "picture/picture_rows.h"
#include "picture/pixel_planes.h"

namespace zelmar::cli {

const char* const kResizeHelp =
    "Usage: zelmar resize INPUT OUTPUT (--size | --fit | --cover) SIZE [OPTION]...\n"
    "       zelmar resize INPUT... --output-dir DIR (--size | --fit | --cover) SIZE\n"
    "                     [OPTION]...\n"
    "Scale the picture in INPUT and write it to OUTPUT, or each INPUT into DIR\n"
    "under its own name.\n"
    "\n"
    "INPUT may be a PNG, JPEG, BMP, WebP, TIFF or GIF file (the first frame of\n"
    "an animation), recognised by its content. OUTPUT's extension picks the\n"
    "format written: .png, .jpg or .jpeg, .bmp, .webp, .tif or .tiff.\n"
    "'-' as INPUT reads standard input; as OUTPUT it writes standard output, in\n"
    "the format --format names.\n"
    "\n"
    "Sizes, as users of ImageMagick's convert and of vipsthumbnail write them:\n"
    "  --size WIDTHxHEIGHT  exactly that size, stretching the picture to it (as\n"
    "                       convert's WxH!; convert's and vipsthumbnail's WxH\n"
    "                       fit inside, as --fit does)\n"
    "  --size WIDTHx        that width, the height keeping the aspect ratio\n"
    "                       (convert)\n"
    "  --size xHEIGHT       that height, the width keeping the aspect ratio\n"
    "                       (convert)\n"
    "  --size N%            both sides scaled by N percent, such as 50% or 12.5%\n"
    "                       (convert's -resize 50%)\n"
    "  --fit WIDTHxHEIGHT   the largest size inside WIDTHxHEIGHT that keeps the\n"
    "                       aspect ratio, sides rounded to the nearest pixel\n"
    "                       (convert's -resize WxH, vipsthumbnail's --size WxH)\n"
    "  --fit N              inside an NxN box (vipsthumbnail's --size N)\n"
    "  --cover WIDTHxHEIGHT exactly that size, the picture scaled to fill it\n"
    "                       and the overflow cropped, centred: the centred part\n"
    "                       of the source with the box's shape is scaled\n"
    "                       (vipsthumbnail's --crop; convert's -resize WxH^\n"
    "                       -gravity center -extent WxH)\n"
    "  --cover N            an NxN square, so covered\n"
    "  SIZE>                any of them followed by > only shrinks (convert's\n"
    "                       and vipsthumbnail's >; quote it from the shell):\n"
    "                       no side grows past the source's. An aspect-keeping\n"
    "                       size that would enlarge leaves the picture as it\n"
    "                       is; WIDTHxHEIGHT> takes each side at most the\n"
    "                       source's; --cover keeps the centred box at the\n"
    "                       source's scale, cut to the source's sides\n"
    "  --no-enlarge         the same for the size given\n"
    ZELMAR_SCALE_OPTIONS_HELP
    "  --output-dir DIR     write each INPUT into DIR (which must exist) under\n"
    "                       its own name\n"
    "  --format EXT         write this format (png, jpg, jpeg, bmp, webp, tif,\n"
    "                       tiff); with --output-dir the names get this\n"
    "                       extension\n"
    "  --no-clobber         refuse to replace a file that exists\n"
    "  --threads N          threads to use, 1 to 64 (default: every CPU this\n"
    "                       process may run on, up to 64, and one per 65536\n"
    "                       pixels at most); several inputs are also spread\n"
    "                       across them. The output is the same for every\n"
    "                       count\n"
    "  --no-rotate          keep the pixels as stored, ignoring the EXIF\n"
    "                       orientation (applied by default)\n"
    "  --flatten RRGGBB     composite transparency over this colour\n"
    "  --quality Q          JPEG and WebP quality, 1 to 100 (default 92 and 90;\n"
    "                       convert's -quality, cwebp's -q)\n"
    "  --max-pixels N       refuse inputs of more than N pixels\n"
    "                       (default 178956970)\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Transparency (alpha) is kept in PNG, WebP and TIFF output, scaled\n"
    "premultiplied so that edges keep their colour; JPEG and BMP output\n"
    "composite it over black (with a note on standard error) or the --flatten\n"
    "colour. Grey pictures are scaled one byte a pixel and opaque colour ones\n"
    "three, and written so: grey input gives grey PNG, JPEG and TIFF output,\n"
    "opaque colour input colour output without alpha. The ICC profile\n"
    "goes to JPEG, PNG, WebP and TIFF output and the EXIF block to JPEG, PNG and\n"
    "WebP output, its orientation reset once applied. BMP output is 32-bit,\n"
    "bottom-up, uncompressed.\n"
    "\n"
    "Inputs are refused above 32767 pixels on a side or the --max-pixels limit,\n"
    "before any pixel memory is taken. OUTPUT is written under a temporary\n"
    "name in its folder and renamed when complete: after an error it is absent\n"
    "(or as it was). An existing OUTPUT keeps its permissions; a symbolic link\n"
    "is followed and the file it leads to replaced; a file with several hard\n"
    "links is written in place once the new content is complete, and only if\n"
    "its name still holds the file found before the input was read.\n"
    "\n"
    "A failed input is reported and the others are still done. With\n"
    "--output-dir the outputs are checked first, links followed: one that\n"
    "would be an input of the run, or the output of another input, stops the\n"
    "run before any file is touched (status 2).\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error,\n"
    "3 when the library cannot scale between the sizes (the message gives the\n"
    "limit). With several inputs, the highest status of any.\n";

namespace {

struct Job {
  std::string input;
  std::string output;
  OutputTarget destination;  // output, examined before any input is read
  std::string problem;       // set when the job cannot be done, found while planning
};

struct Plan {
  ResizeSize size;
  ScaleSettings settings;
  PictureOptions pictureOptions;  // --no-rotate, --flatten, --quality, --max-pixels
  std::optional<FileFormat> format;  // --format, else each output's extension
  std::vector<Job> jobs;
};

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withExtension(const std::string& name, const std::string& extension) {
  const size_t dot = name.find_last_of('.');
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + extension;
}

FileFormat formatNamed(const std::string& extension) {
  try {
    if (extension.empty() || extension.find('/') != std::string::npos) throw UsageError("");
    return outputFormatOf("output." + extension);
  } catch (const UsageError&) {
    throw UsageError("--format '" + extension +
                     "': not a format zelmar writes (give an extension such as png, jpg, bmp, "
                     "webp or tif)");
  }
}

std::string standardName(const std::string& path) { return path == "-" ? "standard input" : path; }

// The output is examined once, while planning: the file written in the end
// must be the one found now, however long the input takes to come.
void examineDestination(Job& job) {
  try {
    job.destination = examineOutput(job.output);
  } catch (const Failure& e) {
    job.problem = e.what();
  }
}

// Every usage error is found here, before any file is read.
Plan planFrom(const ParsedArgs& args) {
  Plan plan;
  const std::string* folder = args.value("output-dir");
  const std::vector<std::string>& operands = args.operands;
  if (!folder && operands.size() != 2)
    throw UsageError(operands.size() < 2 ? "needs INPUT and OUTPUT files (or --output-dir DIR)"
                                         : "extra operand '" + operands[2] +
                                               "' (several inputs need --output-dir DIR)",
                     true);
  if (folder && operands.empty()) throw UsageError("needs at least one INPUT", true);
  plan.size = resizeSizeFrom(args);
  plan.settings = scaleSettingsFrom(args);
  plan.pictureOptions = pictureOptionsFrom(args);
  const std::string* formatArg = args.value("format");
  if (formatArg) plan.format = formatNamed(*formatArg);

  if (!folder) {
    if (operands[1] == "-") {
      if (!plan.format) throw UsageError("standard output ('-') needs --format", true);
      if (isatty(STDOUT_FILENO))
        throw UsageError("standard output is a terminal; send the picture to a file or a pipe");
    } else if (!plan.format) {
      outputFormatOf(operands[1]);  // an unknown extension is a usage error
    }
    if (operands[0] == "-" && isatty(STDIN_FILENO))
      throw UsageError("standard input is a terminal; send the picture from a file or a pipe");
    plan.jobs.push_back({operands[0], operands[1], {}, {}});
    examineDestination(plan.jobs.back());
    return plan;
  }

  if (folder->empty()) throw UsageError("--output-dir '': no folder given");
  struct stat info;
  if (stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    throw UsageError("--output-dir " + *folder + ": no such folder");
  const std::string prefix = folder->back() == '/' ? *folder : *folder + "/";
  for (const std::string& input : operands) {
    if (input == "-")
      throw UsageError("standard input ('-') has no name to write into --output-dir", true);
    Job job{input,
            prefix + (formatArg ? withExtension(baseName(input), *formatArg) : baseName(input)),
            {},
            {}};
    if (baseName(input).empty()) {
      job.problem = input + ": not a file name";
    } else if (!formatArg) {
      try {
        outputFormatOf(job.output);
      } catch (const UsageError&) {
        job.problem = input + ": its name gives no output format (use --format)";
      }
    }
    if (job.problem.empty()) examineDestination(job);
    plan.jobs.push_back(job);
  }
  std::vector<BatchFile> files;
  for (const Job& job : plan.jobs)
    files.push_back({job.input, job.problem.empty() ? &job.destination : nullptr});
  refuseOverlappingOutputs(files);
  return plan;
}

// What resizeOne is doing, for a message when memory runs out.
struct Stage {
  std::string text = "reading it";
};

// What a scaler takes of a source: the part of it scaled, and in which
// bytes its pixels are handed over.
struct ScalerInput {
  zelmar::Scaler* scaler = nullptr;
  SourceRect part;
  PlaneFormat plane = PlaneFormat::Bgrx;
};

// Scales a picture while its reader decodes it, where nothing between the
// reading and the scaling needs the whole picture: no turn upright, only
// what is done pixel by pixel. The scaler then holds a few of its rows, not
// the picture.
class ScaleWhileReading final : public RowReceiver {
 public:
  // start makes the scaler for the picture decoded describes (its size,
  // grey and alpha), with the fourth-byte rule given, and begins its frame.
  using Start = std::function<ScalerInput(const DecodedPicture&, FourthByteUse)>;
  ScaleWhileReading(const PictureOptions& options, Start start)
      : options_(options), start_(std::move(start)) {}

  bool takesRows(const DecodedPicture& decoded) override {
    if (orientationToApply(decoded, options_) != 1) return false;
    preparation_ = pixelPreparationFor(decoded, options_);
    width_ = decoded.picture.width;
    input_ = start_(decoded, preparation_.use);
    return true;
  }

  void takeRows(uint32_t* rows, int32_t count) override {
    // Only the rows of the part scaled, from its left edge.
    const int32_t first = std::max(y_, input_.part.top);
    const int32_t end = std::min(y_ + count, input_.part.top + input_.part.size.height);
    if (first < end) {
      uint32_t* from = rows + size_t(first - y_) * size_t(width_);
      const int32_t n = end - first;
      preparePixels(preparation_, from, size_t(n) * size_t(width_));
      from += input_.part.left;
      if (input_.plane == PlaneFormat::Bgrx) {
        input_.scaler->pushRows(from, ptrdiff_t(width_) * 4, n);
      } else {
        const size_t width = size_t(input_.part.size.width);
        const size_t rowBytes = width * bytesPerPixel(input_.plane);
        packed_.resize(rowBytes * size_t(n));
        for (int32_t i = 0; i < n; ++i)
          packPixels(input_.plane, from + size_t(i) * size_t(width_), width,
                     packed_.data() + rowBytes * size_t(i));
        input_.scaler->pushRows(packed_.data(), ptrdiff_t(rowBytes), n);
      }
    }
    y_ += count;
  }

  // The picture was scaled as it was read.
  bool scaled() const { return input_.scaler != nullptr; }
  PlaneFormat plane() const { return input_.plane; }
  // What the preparation made of the picture's alpha.
  bool alphaAfter() const { return preparation_.alphaAfter; }

 private:
  const PictureOptions& options_;
  Start start_;
  PixelPreparation preparation_;
  int32_t width_ = 0;
  int32_t y_ = 0;  // of the next row
  ScalerInput input_;
  std::vector<uint8_t> packed_;
};

// The fewest bytes a pixel the library can scale this picture in: grey
// pictures without alpha as GRAY8 and opaque ones as RGB24, in the centred
// geometry that those formats take. Letterboxed grey pictures stay colour,
// as their bands may be.
// A grey file with alpha composited over a colour is no longer grey.
PlaneFormat planeFormatFor(bool grey, bool alphaInFile, FourthByteUse use,
                           const ScaleSettings& settings) {
  if (use.alpha == zelmar::Alpha::Straight || settings.geometry != zelmar::Geometry::Centred)
    return PlaneFormat::Bgrx;
  if (grey && !alphaInFile && !settings.letterbox) return PlaneFormat::Gray8;
  return PlaneFormat::Rgb24;
}

// The tests compare both ways of scaling: set, this makes the command read
// every picture whole before scaling it, as it does where rows cannot be
// scaled as they are read.
bool readsWholePictures() {
  const char* value = std::getenv("ZELMAR_TEST_WHOLE_PICTURES");
  return value && *value;
}

void resizeOne(const Job& job, const Plan& plan, int32_t threads, Stage& stage) {
  if (!job.problem.empty()) throw Failure(job.problem);
  if (OutputFile::refusesExisting() && job.output != "-") {
    struct stat info;
    if (lstat(job.output.c_str(), &info) == 0)
      throw Failure(job.output + ": exists; not overwritten (--no-clobber)");
  }
  const std::string inputName = standardName(job.input);
  ScaleSettings settings = plan.settings;
  std::optional<zelmar::Scaler> scaler;
  Picture output;
  // The scaler and the output for a source of sourceSize, its pixels handed
  // over in plane's bytes with the fourth-byte rule use.
  auto prepareScaler = [&](Size sourceSize, PlaneFormat plane, FourthByteUse use,
                           int32_t scalerThreads) -> ScalerInput {
    const ResolvedSize resolved = plan.size.resolve(sourceSize);
    const Size size = resolved.output, part = resolved.source.size;
    const std::string sourceName = inputName + " (" + sizeText(sourceSize) + ")";
    const std::string partName =
        resolved.source.whole(sourceSize)
            ? sourceName
            : "the centred " + sizeText(part) + " of " + sourceName;
    const std::string sizeName = plan.size.describe(resolved, sourceSize, sourceName);
    const std::string problem = sizeProblem(size.width, size.height);
    if (!problem.empty()) throw Refusal(sizeName + ": " + problem);
    settings.format = zelmarFormatOf(plane);
    // The plane formats take the default fourth byte and alpha; they have
    // no fourth byte.
    settings.fourthByte = plane == PlaneFormat::Bgrx ? use.fourthByte : zelmar::FourthByte::Channel;
    settings.alpha = plane == PlaneFormat::Bgrx ? use.alpha : zelmar::Alpha::Channel;
    stage.text = "preparing the scaler to " + sizeText(size);
    scaler = makeScaler(size, part, settings, {sizeName, partName},
                        threadsFor(size, part, settings, scalerThreads));
    stage.text = "for the " + sizeText(size) + " output (" +
                 std::to_string(uint64_t(size.width) * uint64_t(size.height) * 4) + " bytes)";
    allocatePicture(output, size.width, size.height);
    return {&*scaler, resolved.source, plane};
  };
  // A plane format's output fills the end of the output picture, which it
  // is unpacked over in the end: no second picture.
  auto outputBuffer = [&](PlaneFormat plane) -> uint8_t* {
    return packedTail(plane, output.pixels.data(), output.pixels.size());
  };
  auto outputStride = [&](PlaneFormat plane) {
    return ptrdiff_t(size_t(output.width) * bytesPerPixel(plane));
  };

  // Rows pushed into the scaler are scaled on this thread: its workers
  // would only take memory.
  ScaleWhileReading whileReading(
      plan.pictureOptions, [&](const DecodedPicture& decoded, FourthByteUse use) -> ScalerInput {
        const PlaneFormat plane = planeFormatFor(decoded.grey, decoded.alpha, use, settings);
        ScalerInput input;
        try {
          input = prepareScaler({decoded.picture.width, decoded.picture.height}, plane, use, 1);
        } catch (const std::bad_alloc&) {
          // The reader would take it for its own.
          throw Failure(inputName + ": out of memory " + stage.text);
        }
        scaler->beginRows(outputBuffer(plane), outputStride(plane));
        stage.text = "reading it";
        return input;
      });
  ReadOptions read = plan.pictureOptions.read;
  if (!readsWholePictures()) read.rows = &whileReading;
  DecodedPicture input = readPictureFile(job.input, read);
  PlaneFormat plane = PlaneFormat::Bgrx;
  if (whileReading.scaled()) {
    input.alpha = whileReading.alphaAfter();
    plane = whileReading.plane();
  } else {
    const bool alphaInFile = input.alpha;
    const FourthByteUse use = prepareForScaling(input, plan.pictureOptions);
    plane = planeFormatFor(input.grey, alphaInFile, use, settings);
    const Picture& source = input.picture;
    const ScalerInput scalerInput =
        prepareScaler({source.width, source.height}, plane, use, threads);
    const SourceRect& part = scalerInput.part;
    const uint32_t* from =
        source.pixels.data() + size_t(part.top) * size_t(source.width) + size_t(part.left);
    if (plane == PlaneFormat::Bgrx) {
      scaler->scale(from, ptrdiff_t(source.width) * 4, output.pixels.data(),
                    ptrdiff_t(output.width) * 4);
    } else {
      // Packed in place: the part's rows, one after the other, from the
      // start of the picture's memory, which nothing reads again.
      const size_t width = size_t(part.size.width);
      const size_t rowBytes = width * bytesPerPixel(plane);
      uint8_t* packed = reinterpret_cast<uint8_t*>(input.picture.pixels.data());
      for (int32_t y = 0; y < part.size.height; ++y)
        packPixels(plane, from + size_t(y) * size_t(source.width), width,
                   packed + rowBytes * size_t(y));
      scaler->scale(packed, ptrdiff_t(rowBytes), outputBuffer(plane), outputStride(plane));
      input.picture.pixels = {};  // no longer the picture
    }
  }
  if (plane != PlaneFormat::Bgrx)
    unpackPixels(plane, outputBuffer(plane), output.pixels.size(), output.pixels.data());
  stage.text = "writing " + (job.output == "-" ? std::string("standard output") : job.output);
  const FileFormat format = plan.format ? *plan.format : outputFormatOf(job.output);
  const EncodeSettings encoding =
      finishAfterScaling(output, input, plan.pictureOptions, format, inputName);
  scaler.reset();
  OutputFile file(job.destination);
  writePicture(file.stream(), output, format, encoding, job.output);
  file.commit();
}

// One job, its failure reported on one line naming the file; returns the
// job's exit status.
int runJob(const Job& job, const Plan& plan, int32_t threads) {
  std::string message;
  int status = kExitFailure;
  Stage stage;
  try {
    resizeOne(job, plan, threads, stage);
    return kExitSuccess;
  } catch (const Refusal& e) {
    message = e.what();
    status = kExitRefused;
  } catch (const Failure& e) {
    message = e.what();
  } catch (const std::bad_alloc&) {
    message = standardName(job.input) + ": out of memory " + stage.text;
  } catch (const zelmar::Error& e) {
    message = standardName(job.input) + ": " + e.what();
  } catch (const std::exception& e) {
    message = standardName(job.input) + ": " + e.what();
  }
  std::fprintf(stderr, "zelmar: %s\n", message.c_str());
  return status;
}

}  // namespace

int runResize(int argc, char** argv) {
  std::vector<OptionSpec> specs = scaleOptionSpecs();
  specs.push_back({"size", true});
  specs.push_back({"fit", true});
  specs.push_back({"cover", true});
  specs.push_back({"no-enlarge", false});
  specs.push_back({"output-dir", true});
  specs.push_back({"format", true});
  specs.push_back({"no-clobber", false});
  for (const OptionSpec& spec : pictureOptionSpecs()) specs.push_back(spec);
  refuseForeignOptions(argc, argv, 1);
  const ParsedArgs args = parseArgs(specs, argc, argv, 1);
  if (args.help) {
    std::fputs(kResizeHelp, stdout);
    return kExitSuccess;
  }
  const Plan plan = planFrom(args);
  OutputFile::refuseExisting(args.has("no-clobber"));
  // A size the library refuses whatever the source is, is found before any
  // input is read: checked against a same-size source.
  if (plan.size.exact())
    makeScaler(plan.size.request.size, plan.size.request.size, plan.settings,
               {plan.size.argument, plan.size.argument}, 1);

  // Files in parallel, each scaler with its share of the threads.
  const int32_t threads = plan.settings.threads;
  const int32_t workers = int32_t(std::min<size_t>(size_t(threads), plan.jobs.size()));
  const int32_t threadsPerScaler = std::max(1, threads / workers);
  std::atomic<size_t> next{0};
  std::atomic<int> status{kExitSuccess};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < plan.jobs.size();) {
      const int jobStatus = runJob(plan.jobs[i], plan, threadsPerScaler);
      int seen = status.load();
      while (jobStatus > seen && !status.compare_exchange_weak(seen, jobStatus)) {
      }
    }
  };
  std::vector<std::thread> pool;
  for (int32_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return status.load();
}

}  // namespace zelmar::cli
