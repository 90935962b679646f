// SPDX-License-Identifier: MIT
// Command-line parsing: options in GNU style (--name VALUE or --name=VALUE,
// anywhere among the operands, "--" ends them) and the values they take.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <zelmar/zelmar.hpp>

namespace zelmar::cli {

struct OptionSpec {
  const char* name;  // without the leading dashes
  bool takesValue;
};

struct ParsedArgs {
  std::vector<std::string> operands;
  std::map<std::string, std::string> values;  // options with a value; the last one given wins
  std::vector<std::string> flags;             // options without a value
  bool help = false;                          // --help or -h

  bool has(const std::string& name) const;
  // The option's value, or null when it was not given.
  const std::string* value(const std::string& name) const;
};

// Parses argv[first..argc) against specs; throws UsageError.
ParsedArgs parseArgs(const std::vector<OptionSpec>& specs, int argc, char** argv, int first);

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// "WIDTHxHEIGHT" in decimal pixels, each within the tool's picture limits.
// option names the argument in messages. Throw UsageError.
Size parseSize(const std::string& option, const std::string& text);
// One of the filter names below; returns its ZELMAR_FILTER_ value.
int32_t parseFilter(const std::string& text);
// "centred" or "engine".
zelmar::Geometry parseGeometry(const std::string& text);
// "RRGGBB" in hex, with or without a leading '#'; returns 0xRRGGBB.
uint32_t parseColour(const std::string& text);
// "W:H" (16:9, 2.39:1) or a plain ratio (1.85); returns width / height.
double parseAspect(const std::string& text);

std::string sizeText(Size size);
const char* filterName(int32_t filter);
// The names in order of their filter values, for help and messages.
extern const char* const kFilterNames[5];

}  // namespace zelmar::cli
