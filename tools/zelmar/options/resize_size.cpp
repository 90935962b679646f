// SPDX-License-Identifier: MIT
#include "options/resize_size.h"

#include <algorithm>

#include "errors.h"
#include "picture/picture.h"

namespace zelmar::cli {

namespace {

// The nine-digit cap keeps std::stoll from overflowing and lets the result fit an int32_t, so the
// narrowing casts in parseBox lose nothing. Empty text fails, as do signs and spaces.
bool digitsOnly(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A box: "WxH" or "N" for NxN, in pixels.
Size parseBox(const std::string& option, const std::string& text, const std::string& given) {
  const size_t x = text.find('x');
  const bool square = digitsOnly(text);
  // A second x is refused too: 8x6x4 leaves 6x4 as its height, which is not all digits. The
  // message quotes given, which still has the trailing > that text has lost.
  if (!square && (x == std::string::npos || !digitsOnly(text.substr(0, x)) ||
                  !digitsOnly(text.substr(x + 1))))
    throw UsageError(option + " '" + given +
                     "': expected WIDTHxHEIGHT or N (an NxN box) in pixels, such as 800x600 or "
                     "200, with a trailing > to only shrink");
  const int64_t width = std::stoll(square ? text : text.substr(0, x));
  const int64_t height = square ? width : std::stoll(text.substr(x + 1));
  const std::string problem = sizeProblem(width, height);
  if (!problem.empty())
    throw UsageError(option + " " + given + ": " + problem + " (" + sizeText({int32_t(width),
                                                                              int32_t(height)}) +
                     ")");
  return {int32_t(width), int32_t(height)};
}

// a x b / c rounded to nearest, halves up; sides are at most 32767.
int32_t roundedRatio(int64_t a, int64_t b, int64_t c) { return int32_t((2 * a * b + c) / (2 * c)); }

}  // namespace

ResizeSize resizeSizeFrom(const ParsedArgs& args) {
  const char* const names[] = {"size", "fit", "cover"};
  std::string option;
  const std::string* text = nullptr;
  // The loop goes on after a match so that a second size option is found; option still names the
  // first one when the error is built.
  for (const char* name : names)
    if (const std::string* value = args.value(name)) {
      if (text)
        throw UsageError("give one of --size, --fit and --cover, not " + option + " and --" +
                             name,
                         true);
      option = std::string("--") + name;
      text = value;
    }
  if (!text) throw UsageError("needs --size WxH, --fit WxH or --cover WxH", true);

  ResizeSize size;
  size.argument = option + " " + *text;
  std::string form = *text;
  // The > comes off before the ^ test, so 800x600^> also reaches the advice about --cover.
  if (!form.empty() && form.back() == '>') {
    size.onlyShrink = true;
    form.pop_back();
  }
  size.onlyShrink = size.onlyShrink || args.has("no-enlarge");
  if (!form.empty() && form.back() == '^')
    throw UsageError(size.argument + ": convert's WxH^ fills the box; use --cover " +
                     form.substr(0, form.size() - 1) + " to fill it and crop the overflow");
  // Caught here because parseSizeRequest needs an x or a % and would give just its general
  // message, without the two likely meanings.
  if (option == "--size" && digitsOnly(form))
    throw UsageError(size.argument + ": a single number is vipsthumbnail's box; use --fit " +
                     *text + " (inside " + form + "x" + form + ") or --size " + form +
                     "x (" + form + " pixels wide)");
  if (option == "--size") {
    size.request = parseSizeRequest(option, form);
  } else {
    size.request.kind = option == "--fit" ? SizeRequest::Kind::Fit : SizeRequest::Kind::Exact;
    size.request.size = parseBox(option, form, *text);
    size.cover = option == "--cover";
  }
  // parseSizeRequest saw the text without its >, and the box forms set no argument at all, so the
  // text as given is put back.
  size.request.argument = size.argument;
  return size;
}

ResolvedSize ResizeSize::resolve(Size source) const {
  const int64_t sw = source.width, sh = source.height;
  ResolvedSize resolved{source, {0, 0, source}};
  if (cover) {
    const Size box = request.size;
    Size& part = resolved.source.size;
    // One side of the box larger than the source is enough. A 1600x600 box on a 1200x800 source
    // gives 1200x600, cut from 100 rows down.
    if (onlyShrink && (box.width > sw || box.height > sh)) {
      // Covering would enlarge: the box's centre of the source, unscaled.
      resolved.output = {std::min(box.width, source.width), std::min(box.height, source.height)};
      part = resolved.output;
    } else {
      // For a 1200x800 source and an 800x600 box, 800 x 800 is less than 600 x 1200, so the full
      // height is kept and the width is 800 x 800 / 600, rounded to 1067. The clamps keep a very
      // thin box from rounding a side to 0.
      resolved.output = box;
      // The largest part of the source with the box's shape, centred: the
      // source's full width when the box is relatively wider, else its
      // full height.
      if (int64_t(box.width) * sh >= int64_t(box.height) * sw)
        part = {source.width,
                std::clamp(roundedRatio(sw, box.height, box.width), 1, source.height)};
      else
        part = {std::clamp(roundedRatio(sh, box.width, box.height), 1, source.width),
                source.height};
    }
    // Neither difference is negative, since the part is at most the source on both sides. An odd
    // pixel left over falls to the right or bottom: (1200 - 1067) / 2 is 66, leaving 67 on the
    // right.
    resolved.source.left = int32_t((sw - resolved.source.size.width) / 2);
    resolved.source.top = int32_t((sh - resolved.source.size.height) / 2);
    return resolved;
  }
  Size output = request.resolve(source);
  // Exact sides shrink independently, so 800x600> on a 1000x400 source gives 800x400 and changes
  // the shape. The other kinds derive their size from the source's shape, so one side too large
  // brings back the whole source size: 800x800> as a fit leaves 300x200 alone.
  if (onlyShrink) {
    if (request.kind == SizeRequest::Kind::Exact)
      output = {std::min(output.width, source.width), std::min(output.height, source.height)};
    else if (output.width > sw || output.height > sh)
      output = source;
  }
  resolved.output = output;
  return resolved;
}

std::string ResizeSize::describe(const ResolvedSize& resolved, Size source,
                                 const std::string& sourceName) const {
  const bool whole = resolved.source.whole(source);
  // A cover box with the source's own shape crops nothing, so it takes this short form too.
  if (exact() && whole) return argument;
  std::string text = argument + " gives " + sizeText(resolved.output);
  if (!whole)
    text += " from the centred " + sizeText(resolved.source.size) + " of";
  else
    text += " for";
  return text + " " + sourceName;
}

}  // namespace zelmar::cli
