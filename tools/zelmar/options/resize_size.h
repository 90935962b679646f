// SPDX-License-Identifier: MIT
// The sizes zelmar resize takes, as users of ImageMagick's convert and of
// vipsthumbnail write them: the forms of SizeRequest (--size, --fit), an
// NxN box, a trailing '>' or --no-enlarge to only shrink, and --cover to
// fill a box and crop the overflow. Each resolves, once the source's size is
// known, into the output size and the part of the source scaled to it.
#pragma once

#include <string>

#include "options/args.h"
#include "options/size_request.h"

namespace zelmar::cli {

struct SourceRect {
  int32_t left = 0, top = 0;
  Size size;
  bool whole(Size source) const {
    return size.width == source.width && size.height == source.height;
  }
};

struct ResolvedSize {
  Size output;
  SourceRect source;  // the part of the source scaled to output
};

struct ResizeSize {
  SizeRequest request;      // --size or --fit; for --cover, the box as Exact
  bool cover = false;       // fill the box, the overflow cropped, centred
  bool onlyShrink = false;  // a trailing '>' or --no-enlarge
  std::string argument;     // "--fit 800x600>", as given, for messages

  ResolvedSize resolve(Size source) const;
  // True when the output's size does not depend on the source.
  bool exact() const { return !onlyShrink && (cover || request.exact()); }
  // "--fit 800 gives 800x533 for photo.jpg (1200x800)", or the argument
  // alone when it is exact and scales the whole source.
  std::string describe(const ResolvedSize& resolved, Size source,
                       const std::string& sourceName) const;
};

// The one size option of args among --size, --fit and --cover, with
// --no-enlarge; throws UsageError.
ResizeSize resizeSizeFrom(const ParsedArgs& args);

}  // namespace zelmar::cli
