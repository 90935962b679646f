// SPDX-License-Identifier: MIT
// The picture options of zelmar resize (--no-rotate, --flatten, --quality,
// --max-pixels) and what they do to a picture before and after its scale:
// turning it upright, scaling its alpha as straight alpha (or compositing
// it over a colour), and choosing what the writer keeps.
#pragma once

#include <string>
#include <vector>

#include <zelmar/zelmar.hpp>

#include "formats/picture_file.h"
#include "options/args.h"
#include "picture/picture.h"

namespace zelmar::cli {

struct PictureOptions {
  bool rotate = true;          // apply the EXIF orientation
  bool flatten = false;        // composite transparency over flattenColour
  uint32_t flattenColour = 0;  // 0xRRGGBB
  int quality = -1;            // JPEG and WebP, 1 to 100; -1 for the default
  ReadOptions read;            // --max-pixels
};

std::vector<OptionSpec> pictureOptionSpecs();
PictureOptions pictureOptionsFrom(const ParsedArgs& args);  // throws UsageError

// How the scaler takes a picture's fourth byte.
struct FourthByteUse {
  zelmar::FourthByte fourthByte = zelmar::FourthByte::Engine;
  zelmar::Alpha alpha = zelmar::Alpha::Channel;
};

// Readies a decoded picture for the scaler, in place: upright unless
// --no-rotate, and with alpha composited over the --flatten colour. Returns
// how the scaler must take the fourth byte: as straight alpha (with the
// channel rule it needs) when it is alpha, so that edges against
// transparency keep their colour, else by the rule the command has always
// used.
FourthByteUse prepareForScaling(DecodedPicture& source, const PictureOptions& options);

// The parts of prepareForScaling. The turn upright is the only one that
// moves pixels; the rest is done pixel by pixel, so a picture that needs no
// turn can be prepared a row at a time as it is decoded.
// The orientation to apply (1 to 8), 1 for none.
int orientationToApply(const DecodedPicture& source, const PictureOptions& options);
struct PixelPreparation {
  enum class Step { None, Flatten } step = Step::None;
  uint32_t colour = 0;  // of Flatten
  FourthByteUse use;        // how the scaler then takes the fourth byte
  bool alphaAfter = false;  // what source.alpha becomes
};
PixelPreparation pixelPreparationFor(const DecodedPicture& source, const PictureOptions& options);
void preparePixels(const PixelPreparation& preparation, uint32_t* pixels, size_t count);

// Turns a scaled picture back into what is written in format and says how:
// alpha kept where the format keeps it, else composited over black (noted on standard error, naming inputName, when some pixel was
// transparent); grey where the input was and the format has it; the
// metadata, with the orientation reset once applied.
EncodeSettings finishAfterScaling(Picture& output, const DecodedPicture& source,
                                  const PictureOptions& options, FileFormat format,
                                  const std::string& inputName);

}  // namespace zelmar::cli
