// zelmar resize: one picture file to another of a new size.
#include <cstdio>

#include "args.h"
#include "commands.h"
#include "errors.h"
#include "picture_file.h"
#include "scale_settings.h"

namespace zelmar::cli {

const char* const kResizeHelp =
    "Usage: zelmar resize INPUT OUTPUT --size WIDTHxHEIGHT [OPTION]...\n"
    "Scale the picture in INPUT to WIDTHxHEIGHT and write it to OUTPUT.\n"
    "\n"
    "INPUT may be a PNG, JPEG or 32-bit BMP file (recognised by its content).\n"
    "OUTPUT's extension picks the format written: .png, .jpg or .jpeg, .bmp.\n"
    "\n"
    "  --size WIDTHxHEIGHT  size of the output in pixels (required)\n"
    "  --filter NAME        nearest, bilinear, fixed-cubic, linear or cubic\n"
    "                       (default cubic)\n"
    "  --geometry NAME      centred (default): output pixel centres line up\n"
    "                       with the input's, so the same size gives the\n"
    "                       picture back; engine: as the library's original\n"
    "                       functions, shifted by up to half a pixel\n"
    "  --letterbox ASPECT   keep the picture at ASPECT (W:H such as 16:9, or a\n"
    "                       ratio such as 1.85), centred, with bands around it\n"
    "  --fill RRGGBB        colour of the bands, in hex (default 000000)\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Transparency: the output has no alpha channel. A picture with transparent\n"
    "pixels is composited over black first, with a note on standard error.\n"
    "JPEG output has quality 92; BMP output is 32-bit, bottom-up, uncompressed.\n"
    "\n"
    "Pictures are refused above 32767 pixels on a side or 268435456 pixels in\n"
    "all, before any pixel memory is taken. OUTPUT is written under a temporary\n"
    "name in its folder and renamed when complete: after an error it is absent\n"
    "(or as it was).\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error.\n";

int runResize(int argc, char** argv) {
  std::vector<OptionSpec> specs = scaleOptionSpecs();
  specs.push_back({"size", true});
  const ParsedArgs args = parseArgs(specs, argc, argv, 1);
  if (args.help) {
    std::fputs(kResizeHelp, stdout);
    return kExitSuccess;
  }
  if (args.operands.size() != 2)
    throw UsageError(args.operands.size() < 2 ? "needs INPUT and OUTPUT files"
                                              : "extra operand '" + args.operands[2] + "'",
                     true);
  const std::string& inputPath = args.operands[0];
  const std::string& outputPath = args.operands[1];
  const std::string* sizeArg = args.value("size");
  if (!sizeArg) throw UsageError("needs --size WIDTHxHEIGHT", true);
  const Size size = parseSize("--size", *sizeArg);
  const ScaleSettings settings = scaleSettingsFrom(args);
  const FileFormat format = outputFormatOf(outputPath);
  const std::string sizeName = "--size " + *sizeArg;
  // A size the engine refuses whatever the source is a usage error, so it
  // is found before the input is read: checked against a same-size source.
  makeScaler(size, size, settings, {sizeName, sizeName, true});

  DecodedPicture input = readPictureFile(inputPath);
  const Picture& source = input.picture;
  if (input.flattenedAlpha)
    std::fprintf(stderr, "zelmar: note: %s has transparent pixels; composited over black\n",
                 inputPath.c_str());

  const Size sourceSize{source.width, source.height};
  zelmar::Scaler scaler = makeScaler(
      size, sourceSize, settings, {sizeName, inputPath + " (" + sizeText(sourceSize) + ")", false});
  Picture output;
  allocatePicture(output, size.width, size.height);
  scaler.scale(source.pixels.data(), ptrdiff_t(source.width) * 4, output.pixels.data(),
               ptrdiff_t(size.width) * 4);
  writePictureFile(outputPath, output, format);
  return kExitSuccess;
}

}  // namespace zelmar::cli
