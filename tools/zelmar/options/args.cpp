// SPDX-License-Identifier: MIT
#include "options/args.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include <zelmar/zelmar.h>

#include "errors.h"
#include "picture/picture.h"

namespace zelmar::cli {

// Splits a command line into operands, flags and option values, and turns the text of single
// options into checked values. parseArgs knows only which names exist and which of them take a
// value; the form of a value is checked later, by the parse function called for it. Bad input ends
// in a UsageError that quotes the text as typed, not in a default. This table serves both
// directions: parseFilter searches it by name and filterName indexes it by value.
const char* const kFilterNames[5] = {"nearest", "bilinear", "fixed-cubic", "linear", "cubic"};
static_assert(ZELMAR_FILTER_NEAREST == 0 && ZELMAR_FILTER_BILINEAR == 1 &&
                  ZELMAR_FILTER_FIXED_CUBIC == 2 && ZELMAR_FILTER_LINEAR == 3 &&
                  ZELMAR_FILTER_CUBIC == 4,
              "kFilterNames is indexed by filter value");

// An option sits in values or in flags depending on its spec, so both are searched.
bool ParsedArgs::has(const std::string& name) const {
  return values.count(name) || std::find(flags.begin(), flags.end(), name) != flags.end();
}

const std::string* ParsedArgs::value(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}

ParsedArgs parseArgs(const std::vector<OptionSpec>& specs, int argc, char** argv, int first) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    // A lone "-" and an empty argument are too short to be options and count as operands. After
    // "--" even "--size" lands here.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on, so an unknown option after --help still throws.
      parsed.help = true;
      continue;
    }
    if (arg.compare(0, 2, "--") != 0) throw UsageError("unknown option '" + arg + "'", true);
    // In "--size=640x480" equals is 6, so the name is the four characters from index 2. Only the
    // first '=' splits; the value may contain more of them or be empty.
    const size_t equals = arg.find('=');
    const std::string name =
        arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    auto spec = std::find_if(specs.begin(), specs.end(),
                             [&](const OptionSpec& s) { return name == s.name; });
    if (spec == specs.end()) throw UsageError("unknown option '" + arg + "'", true);
    if (!spec->takesValue) {
      if (equals != std::string::npos)
        throw UsageError("option '--" + name + "' takes no value", true);
      parsed.flags.push_back(name);
    } else if (equals != std::string::npos) {
      parsed.values[name] = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken whatever it looks like, so a value may begin with a dash, as in
      // "--to -2:720". The increment keeps the loop from reading it a second time.
      parsed.values[name] = argv[++i];
    } else {
      throw UsageError("option '--" + name + "' needs a value", true);
    }
  }
  return parsed;
}

namespace {

// A decimal count of pixels; false for anything else (signs, spaces, empty).
bool parseCount(const std::string& text, int64_t& value) {
  // Nine digits give at most 999999999, so the sum below cannot overflow and the result also fits
  // the int32_t that parseSize narrows it to.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool parsePositiveNumber(const std::string& text, double& value) {
  // strtod would also take leading spaces, signs, "inf" and "nan"; demanding a digit or a point
  // first keeps them out. The check of end afterwards refuses trailing text such as "1.5x".
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.'))
    return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return *end == '\0' && std::isfinite(value) && value > 0;
}

}  // namespace

Size parseSize(const std::string& option, const std::string& text) {
  const size_t x = text.find('x');
  int64_t width = 0, height = 0;
  // The test for npos must come first, since x + 1 would otherwise wrap to 0. A second 'x' ends up
  // in the height text and is refused there as a non-digit.
  if (x == std::string::npos || !parseCount(text.substr(0, x), width) ||
      !parseCount(text.substr(x + 1), height))
    throw UsageError(option + " '" + text + "': expected WIDTHxHEIGHT in pixels, such as 640x480");
  const std::string problem = sizeProblem(width, height);
  if (!problem.empty()) throw UsageError(option + " " + text + ": " + problem);
  return {int32_t(width), int32_t(height)};
}

int32_t parseFilter(const std::string& text) {
  for (int32_t f = 0; f < 5; ++f)
    if (text == kFilterNames[f]) return f;
  throw UsageError("--filter '" + text +
                   "': unknown filter (choose nearest, bilinear, fixed-cubic, linear or cubic)");
}

zelmar::Geometry parseGeometry(const std::string& text) {
  if (text == "centred") return zelmar::Geometry::Centred;
  if (text == "engine") return zelmar::Geometry::Engine;
  throw UsageError("--geometry '" + text + "': unknown geometry (choose centred or engine)");
}

uint32_t parseColour(const std::string& text) {
  const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
  const bool wellFormed = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) {
                            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                          });
  if (!wellFormed)
    throw UsageError("--fill '" + text +
                     "': expected a colour as RRGGBB in hex, such as 000000 or ff8000");
  // With exactly six hex digits already checked, strtoul cannot fail or exceed 0xFFFFFF; "#ff8000"
  // gives 0xFF8000.
  return uint32_t(std::strtoul(hex.c_str(), nullptr, 16));
}

double parseAspect(const std::string& text) {
  const size_t colon = text.find(':');
  // The height starts at 1 so that a plain "1.85" goes through the same division as "16:9", which
  // gives about 1.78.
  double width = 0, height = 1;
  const bool wellFormed = colon == std::string::npos
                              ? parsePositiveNumber(text, width)
                              : parsePositiveNumber(text.substr(0, colon), width) &&
                                    parsePositiveNumber(text.substr(colon + 1), height);
  const double ratio = width / height;
  // Two finite numbers can still divide to infinity, as 1e300:1e-300 does, so the quotient is
  // checked as well as its parts.
  if (!wellFormed || !std::isfinite(ratio) || ratio < 1e-3 || ratio > 1e3)
    throw UsageError("--letterbox '" + text +
                     "': expected the picture's aspect as W:H or a ratio, such as 16:9 or 1.85");
  return ratio;
}

std::string sizeText(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

const char* filterName(int32_t filter) {
  return filter >= 0 && filter < 5 ? kFilterNames[filter] : "unknown";
}

}  // namespace zelmar::cli
