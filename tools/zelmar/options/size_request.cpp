// SPDX-License-Identifier: MIT
#include "options/size_request.h"

#include <algorithm>
#include <cstdint>

#include "errors.h"
#include "picture/picture.h"

namespace zelmar::cli {

namespace {

// a x b / c rounded to nearest (halves up), for positive operands small
// enough that 2ab fits: sides are at most 32767 and percentages are capped.
int64_t roundedRatio(int64_t a, int64_t b, int64_t c) { return (2 * a * b + c) / (2 * c); }

// The upper bound makes the cast to int32_t fit while staying far above kMaxSide, so an oversized
// result still shows as oversized instead of wrapping.
int32_t atLeastOne(int64_t side) {
  return int32_t(std::clamp<int64_t>(side, 1, int64_t(kMaxSide) * 1000));
}

// a x b / c rounded to the nearest multiple of step, at least step.
int32_t roundedToStep(int64_t a, int64_t b, int64_t c, int32_t step) {
  // Counts whole steps first and then multiplies, with at least one step. For 800 x 640 / 1200 =
  // 426.67, a step of 1 gives 427, and a step of 16 gives 27 steps, or 432.
  return atLeastOne(std::max<int64_t>(roundedRatio(a, b, c * step), 1) * step);
}

// A side of a box the size must fit in, down to a multiple of step where
// that leaves any.
int64_t boxSide(int32_t side, int32_t step) {
  // With a step of 16, 1080 goes down to 1072, while 10 stays 10 because rounding down would leave
  // 0.
  return side >= step ? side / step * step : side;
}

// Nine digits at most, so the std::stoll calls that follow a check cannot overflow and their
// values fit an int32_t.
bool digitsOnly(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "N", "N.D" with up to 4 decimals: the value times 10^4, exactly.
bool parseTenThousandths(const std::string& text, int64_t& value) {
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  // Digits are needed before the dot, so .5 is refused, and the next test refuses 50. for its
  // empty fraction.
  if (!digitsOnly(whole) || whole.size() > 6) return false;
  if (dot != std::string::npos && (fraction.empty() || fraction.size() > 4 || !digitsOnly(fraction)))
    return false;
  // Padding on the right gives the digits their place value: 12.5 has the fraction 5000 and
  // becomes 125000. Without a dot the fraction becomes 0000.
  fraction.resize(4, '0');
  value = std::stoll(whole) * 10000 + std::stoll(fraction);
  return value > 0;
}

// Does not return, so callers parse the digits straight after their check without a branch of
// their own.
[[noreturn]] void malformed(const std::string& option, const std::string& text) {
  const std::string forms =
      option == "--fit"  ? "WIDTHxHEIGHT in pixels, such as 640x480"
      : option == "--to" ? "WIDTHxHEIGHT, WIDTHx, xHEIGHT, N%, or ffmpeg's WIDTH:HEIGHT with "
                           "-1 or -N for one side, such as 640x480, 640x, 50% or -2:480"
                         : "WIDTHxHEIGHT, WIDTHx, xHEIGHT or N%, such as 640x480, 640x or 50%";
  throw UsageError(option + " '" + text + "': expected " + forms);
}

// Passes 1 as the other side so that the problem reported is about this side alone.
void checkSide(const std::string& argument, int64_t side) {
  if (side < 1 || side > kMaxSide)
    throw UsageError(argument + ": " + (side < 1 ? "no pixels" : sizeProblem(side, 1)));
}

}  // namespace

// Both source sides must be positive, since they are divisors here. The grid applies to derived
// sides; a side the user gave is returned as it is, even when it is off the grid.
Size SizeRequest::resolve(Size source, Size grid) const {
  const int64_t sw = source.width, sh = source.height;
  // In ffmpeg's form the N of -N takes the grid's place. A grid side of 0 or less counts as 1,
  // which means rounding to whole pixels.
  const int32_t stepW = ffmpegForm ? multiple : std::max(grid.width, 1);
  const int32_t stepH = ffmpegForm ? multiple : std::max(grid.height, 1);
  switch (kind) {
    case Kind::Exact:
      return size;
    case Kind::Width:
      return {size.width, roundedToStep(sh, size.width, sw, stepH)};
    case Kind::Height:
      return {roundedToStep(sw, size.height, sh, stepW), size.height};
    // The divisor is 100 for the percentage times the 10000 of its scale: 50% is held as 500000,
    // and 1200 x 500000 / 1000000 is 600.
    case Kind::Percent:
      return {roundedToStep(sw, percentTimes10000, 1000000, stepW),
              roundedToStep(sh, percentTimes10000, 1000000, stepH)};
    // Rounding to a step can overshoot the box, hence the min with boxSide. A 1200x800 source in a
    // 640x430 box with a step of 16 rounds its height to 432, and the limit brings that down to
    // 416.
    case Kind::Fit:
      // Full width when the box is relatively taller than the source
      // (W / sw <= H / sh), else full height; the other side rounded.
      if (int64_t(size.width) * sh <= int64_t(size.height) * sw)
        return {size.width, atLeastOne(std::min<int64_t>(roundedToStep(sh, size.width, sw, stepH),
                                                         boxSide(size.height, stepH)))};
      return {atLeastOne(std::min<int64_t>(roundedToStep(sw, size.height, sh, stepW),
                                           boxSide(size.width, stepW))),
              size.height};
  }
  return size;
}

// The forms are tried in order: percentage, ffmpeg's colon, one side, then both sides. The
// option's spelling, dashes included, decides which are open: --fit takes both sides only, and the
// colon belongs to --to.
SizeRequest parseSizeRequest(const std::string& option, const std::string& text) {
  SizeRequest request;
  request.argument = option + " " + text;
  if (option != "--fit" && !text.empty() && text.back() == '%') {
    int64_t tenThousandths = 0;
    if (!parseTenThousandths(text.substr(0, text.size() - 1), tenThousandths))
      malformed(option, text);
    // The cap bounds the product in roundedRatio, and it matches the limit of atLeastOne, since
    // 100000% is 1000 times a side.
    if (tenThousandths > int64_t(100000) * 10000)
      throw UsageError(request.argument + ": more than 100000%");
    request.kind = SizeRequest::Kind::Percent;
    request.percentTimes10000 = tenThousandths;
    return request;
  }
  const size_t colon = text.find(':');
  if (option == "--to" && colon != std::string::npos) {
    request.ffmpegForm = true;
    const std::string width = text.substr(0, colon), height = text.substr(colon + 1);
    // A leading minus marks the side to derive; its digits are the multiple, not a size.
    const bool widthDerived = !width.empty() && width[0] == '-';
    const bool heightDerived = !height.empty() && height[0] == '-';
    const std::string widthDigits = widthDerived ? width.substr(1) : width;
    const std::string heightDigits = heightDerived ? height.substr(1) : height;
    if (!digitsOnly(widthDigits) || !digitsOnly(heightDigits)) malformed(option, text);
    if (widthDerived && heightDerived)
      throw UsageError(request.argument + ": give at least one side in pixels");
    if (!widthDerived && !heightDerived) {
      const int64_t w = std::stoll(width), h = std::stoll(height);
      checkSide(request.argument, w);
      checkSide(request.argument, h);
      request.size = {int32_t(w), int32_t(h)};
      return request;
    }
    // For -2:480, side is 480 and multiple is 2, so the kind is Height and a 1200x800 source gives
    // 720x480.
    const int64_t side = std::stoll(widthDerived ? heightDigits : widthDigits);
    const int64_t multiple = std::stoll(widthDerived ? widthDigits : heightDigits);
    checkSide(request.argument, side);
    // A multiple of 0 would become a zero divisor in roundedToStep.
    if (multiple < 1 || multiple > kMaxSide)
      throw UsageError(request.argument + ": -N needs N from 1 to " + std::to_string(kMaxSide));
    request.kind = widthDerived ? SizeRequest::Kind::Height : SizeRequest::Kind::Width;
    (widthDerived ? request.size.height : request.size.width) = int32_t(side);
    request.multiple = int32_t(multiple);
    return request;
  }
  const size_t x = text.find('x');
  if (x == std::string::npos) malformed(option, text);
  const std::string width = text.substr(0, x), height = text.substr(x + 1);
  // True when exactly one side is missing. A lone x has both empty and fails the digit check
  // further down, as does 640x with --fit.
  if (option != "--fit" && width.empty() != height.empty()) {
    const std::string& given = width.empty() ? height : width;
    if (!digitsOnly(given)) malformed(option, text);
    const int64_t side = std::stoll(given);
    checkSide(request.argument, side);
    request.kind = width.empty() ? SizeRequest::Kind::Height : SizeRequest::Kind::Width;
    (width.empty() ? request.size.height : request.size.width) = int32_t(side);
    return request;
  }
  if (!digitsOnly(width) || !digitsOnly(height)) malformed(option, text);
  request.size = parseSize(option, text);
  request.kind = option == "--fit" ? SizeRequest::Kind::Fit : SizeRequest::Kind::Exact;
  return request;
}

// sizeOption comes without dashes, as args is keyed; they are added for parseSizeRequest, which
// compares the dashed spelling. After the two checks exactly one of the pointers is set.
SizeRequest sizeRequestFrom(const ParsedArgs& args, const std::string& sizeOption) {
  const std::string* size = args.value(sizeOption);
  const std::string* fit = args.value("fit");
  if (size && fit)
    throw UsageError("give either --" + sizeOption + " or --fit, not both", true);
  if (!size && !fit) throw UsageError("needs --" + sizeOption + " WIDTHxHEIGHT (or --fit)", true);
  return size ? parseSizeRequest("--" + sizeOption, *size) : parseSizeRequest("--fit", *fit);
}

}  // namespace zelmar::cli
