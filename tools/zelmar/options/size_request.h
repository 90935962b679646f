// SPDX-License-Identifier: MIT
// The output sizes users write: WxH, Wx, xH, N% (--size, stream's --to),
// ffmpeg's W:H, W:-n and -n:H (stream's --to) and --fit WxH, turned into
// pixels once the source's size is known.
#pragma once

#include <cstdint>
#include <string>

#include "options/args.h"

namespace zelmar::cli {

struct SizeRequest {
  enum class Kind { Exact, Width, Height, Percent, Fit };
  Kind kind = Kind::Exact;
  Size size;             // the sides given (Width: only width, Height: only height)
  int64_t percentTimes10000 = 0;  // Percent: 12.5% is 125000
  std::string argument;  // "--size 640x", as given, for messages
  // ffmpeg's forms: the side derived is a multiple of this (-n), whatever
  // the frames' chroma, as ffmpeg's scale filter makes it.
  bool ffmpegForm = false;
  int32_t multiple = 1;

  // The size for a source of this size: the sides given, the missing one (or
  // both) keeping the source's aspect, rounded to the nearest pixel and at
  // least 1. Outside ffmpeg's forms, a derived side is rounded to the
  // nearest multiple of grid's side instead (2 where the chroma is halved),
  // so that the frame holds whole chroma samples. The result may still be
  // refused by the library.
  Size resolve(Size source, Size grid = {1, 1}) const;
  // True when the size does not depend on the source.
  bool exact() const { return kind == Kind::Exact; }
};

// option is "--size", "--to" or "--fit"; text as the user wrote it. --fit
// takes only WxH, and only --to ffmpeg's forms. Throws UsageError.
SizeRequest parseSizeRequest(const std::string& option, const std::string& text);

// The one size option of args among sizeOption ("--size" or "--to", without
// dashes) and "fit"; throws UsageError naming the options when neither or
// both are given.
SizeRequest sizeRequestFrom(const ParsedArgs& args, const std::string& sizeOption);

}  // namespace zelmar::cli
