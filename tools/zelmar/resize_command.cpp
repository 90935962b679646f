// zelmar resize: one picture file to another of a new size.
#include <cstdio>

#include "args.h"
#include "commands.h"
#include "errors.h"
#include "picture_file.h"
#include "picture_options.h"
#include "scale_settings.h"

namespace zelmar::cli {

// Takes one picture through the whole scaling path: parse the arguments, test the requested size,
// read the input, make the scaler, scale into a new picture and write that out. What can be judged
// from the command line alone is checked before the input is read, so a usage error costs no
// decoding. The preparation before scaling and the finishing after it share the decoded input and
// the picture options: the first chooses the fourth-byte rule the scaler is made with, the second
// yields the settings for the encoder. Errors leave as exceptions, so the returns cover help and
// success only.
const char* const kResizeHelp =
    "Usage: zelmar resize INPUT OUTPUT --size WIDTHxHEIGHT [OPTION]...\n"
    "Scale the picture in INPUT to WIDTHxHEIGHT and write it to OUTPUT.\n"
    "\n"
    "INPUT may be a PNG, JPEG, BMP, WebP, TIFF or GIF file (the first frame of\n"
    "an animation), recognised by its content. OUTPUT's extension picks the\n"
    "format written: .png, .jpg or .jpeg, .bmp, .webp, .tif or .tiff.\n"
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
    "  --no-rotate          keep the pixels as stored, ignoring the EXIF\n"
    "                       orientation (applied by default)\n"
    "  --flatten RRGGBB     composite transparency over this colour\n"
    "  --quality Q          JPEG and WebP quality, 1 to 100 (default 92 and 90)\n"
    "  --max-pixels N       refuse inputs of more than N pixels\n"
    "                       (default 178956970)\n"
    "  -h, --help           show this help and exit\n"
    "\n"
    "Transparency (alpha) is kept in PNG, WebP and TIFF output, scaled\n"
    "premultiplied so that edges keep their colour; JPEG and BMP output\n"
    "composite it over black (with a note on standard error) or the --flatten\n"
    "colour. Grey input gives grey PNG, JPEG and TIFF output. The ICC profile\n"
    "goes to JPEG, PNG, WebP and TIFF output and the EXIF block to JPEG, PNG and\n"
    "WebP output, its orientation reset once applied. BMP output is 32-bit,\n"
    "bottom-up, uncompressed.\n"
    "\n"
    "Inputs are refused above 32767 pixels on a side or the --max-pixels limit,\n"
    "before any pixel memory is taken. OUTPUT is written under a temporary\n"
    "name in its folder and renamed when complete: after an error it is absent\n"
    "(or as it was).\n"
    "\n"
    "Exit status: 0 on success, 1 when the work fails, 2 for a usage error.\n";

int runResize(int argc, char** argv) {
  std::vector<OptionSpec> specs = scaleOptionSpecs();
  specs.push_back({"size", true});
  for (const OptionSpec& spec : pictureOptionSpecs()) specs.push_back(spec);
  const ParsedArgs args = parseArgs(specs, argc, argv, 1);
  if (args.help) {
    std::fputs(kResizeHelp, stdout);
    return kExitSuccess;
  }
  // Only the chosen branch of the conditional is evaluated, so operands[2] is read only when at
  // least three operands exist.
  if (args.operands.size() != 2)
    throw UsageError(args.operands.size() < 2 ? "needs INPUT and OUTPUT files"
                                              : "extra operand '" + args.operands[2] + "'",
                     true);
  const std::string& inputPath = args.operands[0];
  const std::string& outputPath = args.operands[1];
  const std::string* sizeArg = args.value("size");
  if (!sizeArg) throw UsageError("needs --size WIDTHxHEIGHT", true);
  const Size size = parseSize("--size", *sizeArg);
  // Not const, because the fourth-byte rule depends on the picture and is filled in once the input
  // has been read.
  ScaleSettings settings = scaleSettingsFrom(args);
  const PictureOptions pictureOptions = pictureOptionsFrom(args);
  const FileFormat format = outputFormatOf(outputPath);
  // Names both sides of the trial scaler, so a refusal of either points at the option the user
  // typed.
  const std::string sizeName = "--size " + *sizeArg;
  // A size the engine refuses whatever the source is a usage error, so it
  // is found before the input is read: checked against a same-size source.
  makeScaler(size, size, settings, {sizeName, sizeName, true});

  DecodedPicture input = readPictureFile(inputPath, pictureOptions.read);
  // Has to come before the real scaler is made, since makeScaler copies fourthByte into the
  // library's options.
  settings.fourthByte = prepareForScaling(input, pictureOptions);
  const Picture& source = input.picture;

  const Size sourceSize{source.width, source.height};
  // The source size now comes from a file, so its refusal is a Failure naming the file and its
  // size, as in "photo.png (2x2)", and not a usage error.
  zelmar::Scaler scaler = makeScaler(
      size, sourceSize, settings, {sizeName, inputPath + " (" + sizeText(sourceSize) + ")", false});
  Picture output;
  allocatePicture(output, size.width, size.height);
  // Strides are in bytes with no padding between rows: 640 pixels give 2560.
  scaler.scale(source.pixels.data(), ptrdiff_t(source.width) * 4, output.pixels.data(),
               ptrdiff_t(size.width) * 4);
  // Needs the input as well as the scaled output, so input must stay alive until here.
  const EncodeSettings encoding =
      finishAfterScaling(output, input, pictureOptions, format, inputPath);
  writePictureFile(outputPath, output, format, encoding);
  return kExitSuccess;
}

}  // namespace zelmar::cli
