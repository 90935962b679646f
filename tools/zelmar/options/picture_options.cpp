// SPDX-License-Identifier: MIT
#include "options/picture_options.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "picture/exif_orientation.h"
#include "picture/picture_transforms.h"

namespace zelmar::cli {

namespace {

// Turns the options for rotation, alpha, quality and pixel limit into settings, and applies them
// on both sides of a scale. pictureOptionSpecs gives parseArgs the names, and pictureOptionsFrom
// checks the values it collected. prepareForScaling then turns and flattens the source and returns
// how the scaler is to treat the fourth byte. finishAfterScaling comes last and relies on
// source.alpha as prepareForScaling left it. parseDecimal, used for the numeric options, stops at
// twelve digits, so its sum cannot overflow int64_t.
bool parseDecimal(const std::string& text, int64_t largest, int64_t& value) {
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= largest;
}

uint32_t parseFlattenColour(const std::string& text) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  const bool wellFormed = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                          });
  if (!wellFormed)
    throw UsageError("--flatten '" + text +
                     "': expected a colour as RRGGBB in hex, such as ffffff or 000000");
  return uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
}

}  // namespace

std::vector<OptionSpec> pictureOptionSpecs() {
  // These names must match the strings pictureOptionsFrom looks up, or an option would be accepted
  // and have no effect.
  return {{"no-rotate", false}, {"flatten", true}, {"quality", true}, {"max-pixels", true}};
}

PictureOptions pictureOptionsFrom(const ParsedArgs& args) {
  PictureOptions options;
  options.rotate = !args.has("no-rotate");
  if (const std::string* colour = args.value("flatten")) {
    options.flatten = true;
    options.flattenColour = parseFlattenColour(*colour);
  }
  if (const std::string* quality = args.value("quality")) {
    int64_t q = 0;
    // parseDecimal checks only the upper bound, so zero is refused here.
    if (!parseDecimal(*quality, 100, q) || q < 1)
      throw UsageError("--quality '" + *quality + "': expected a whole number from 1 to 100");
    options.quality = int(q);
  }
  if (const std::string* limit = args.value("max-pixels")) {
    int64_t n = 0;
    if (!parseDecimal(*limit, kLargestMaxPixels, n) || n < 1)
      throw UsageError("--max-pixels '" + *limit +
                       "': expected a whole number of pixels from 1 to " +
                       std::to_string(kLargestMaxPixels));
    options.read.maxPixels = n;
  }
  return options;
}

int orientationToApply(const DecodedPicture& source, const PictureOptions& options) {
  if (!options.rotate) return 1;
  // An orientation set on the picture itself wins; the Exif tag is consulted only when that one is
  // 1, which means no turn.
  return source.orientation != 1 ? source.orientation : exifOrientation(source.metadata.exif);
}

PixelPreparation pixelPreparationFor(const DecodedPicture& source, const PictureOptions& options) {
  PixelPreparation preparation;
  // Without alpha there is nothing to composite, so --flatten changes nothing here.
  if (!source.alpha) return preparation;
  if (options.flatten) {
    preparation.step = PixelPreparation::Step::Flatten;
    preparation.colour = options.flattenColour;
    return preparation;
  }
  // Straight alpha is premultiplied around the scale, where a transparent
  // pixel adds nothing to its neighbours, so edges against transparency
  // keep their colour instead of darkening.
  preparation.use = {zelmar::FourthByte::Channel, zelmar::Alpha::Straight};
  preparation.alphaAfter = true;
  return preparation;
}

void preparePixels(const PixelPreparation& preparation, uint32_t* pixels, size_t count) {
  switch (preparation.step) {
    case PixelPreparation::Step::None: break;
    case PixelPreparation::Step::Flatten: flattenAlpha(pixels, count, preparation.colour); break;
  }
}

FourthByteUse prepareForScaling(DecodedPicture& source, const PictureOptions& options) {
  const int orientation = orientationToApply(source, options);
  if (orientation != 1) {
    source.picture = orientPicture(source.picture, orientation);
    // The pixels are now upright, so both records of the orientation are reset. Otherwise the
    // metadata, which finishAfterScaling passes to the encoder, would have a viewer turn the
    // picture again.
    resetExifOrientation(source.metadata.exif);
    source.orientation = 1;
  }
  const PixelPreparation preparation = pixelPreparationFor(source, options);
  preparePixels(preparation, source.picture.pixels.data(), source.picture.pixels.size());
  // Overwritten only after pixelPreparationFor has read it. From here on it tells whether the
  // pixels still carry alpha to be kept or composited after the scale.
  source.alpha = preparation.alphaAfter;
  return preparation.use;
}

EncodeSettings finishAfterScaling(Picture& output, const DecodedPicture& source,
                                  const PictureOptions& options, FileFormat format,
                                  const std::string& inputName) {
  EncodeSettings settings;
  settings.quality = options.quality;
  if (source.alpha) {
    if (formatKeepsAlpha(format)) {
      settings.alpha = true;
    } else {
      // An alpha channel that is opaque throughout loses nothing, so the note is kept for pictures
      // with real transparency.
      if (hasTransparency(output))
        std::fprintf(stderr,
                     "zelmar: note: %s has transparent pixels; composited over black (choose "
                     "another colour with --flatten RRGGBB)\n",
                     inputName.c_str());
      flattenAlpha(output, 0x000000u);
    }
  }
  // The letterbox or flatten colour may have brought colour in.
  settings.grey = source.grey && formatHasGrey(format) && isGrey(output);
  settings.metadata = source.metadata;
  // A profile describes one colour space: a grey one stays with grey
  // output, an RGB one with colour; a CMYK one fits no output (the command
  // converts CMYK to RGB itself).
  std::vector<uint8_t>& icc = settings.metadata.icc;
  // An ICC header names its colour space in bytes 16 to 19. A profile shorter than 20 bytes gives
  // no name, matches neither space below and is dropped.
  const std::string space = icc.size() >= 20 ? std::string(icc.begin() + 16, icc.begin() + 20) : "";
  // An RGB profile outranks grey encoding: pixels that happen to be grey are written as colour so
  // the profile still fits. This must precede the next test, which reads settings.grey.
  if (space == "RGB ") settings.grey = false;
  if (space != (settings.grey ? "GRAY" : "RGB ")) icc.clear();
  return settings;
}

}  // namespace zelmar::cli
