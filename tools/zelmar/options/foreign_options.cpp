// SPDX-License-Identifier: MIT
#include "options/foreign_options.h"

#include <string>

#include "errors.h"

namespace zelmar::cli {

namespace {

// Recognises options of other tools by a fixed table and answers them with the nearest zelmar
// option. refuseForeignOptions returns quietly when nothing matches, and has to run before
// parseArgs to be of use, since that would reject the same words with a plainer message.
struct ForeignOption {
  const char* name;
  const char* ours;
  const char* note;  // how the two differ, or empty
};

// Names are written with their dashes, as typed, because they are compared with the whole word
// before any '='.
const ForeignOption kForeignOptions[] = {
    {"-resize", "--size", "convert's -resize WxH fits inside the box, as --fit WxH does; "
                          "-resize 50% is --size 50%"},
    {"-thumbnail", "--fit", "convert's -thumbnail WxH fits inside the box"},
    {"-scale", "--size", "convert's -scale WxH fits inside the box, as --fit WxH does"},
    {"-extent", "--cover", "--cover WxH fills the box and crops the overflow, centred"},
    {"-gravity", "--cover", "--cover WxH fills the box and crops the overflow, centred"},
    {"-quality", "--quality", ""},
    {"-q", "--quality", ""},
    {"-s", "--fit", "vipsthumbnail's -s WxH fits inside the box"},
    {"--crop", "--cover", "vipsthumbnail's --crop is --cover WxH, which crops centred"},
    {"-o", "an OUTPUT operand", "zelmar resize INPUT OUTPUT"},
};

}  // namespace

void refuseForeignOptions(int argc, char** argv, int first) {
  for (int i = first; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return;
    // Cutting at '=' lets "--crop=centre" match "--crop"; without an '=' the whole argument is
    // kept. The message still quotes the argument in full.
    const std::string name = arg.substr(0, arg.find('='));
    for (const ForeignOption& option : kForeignOptions)
      if (name == option.name)
        throw UsageError("unknown option '" + arg + "': did you mean " + option.ours + "?" +
                             (*option.note ? std::string(" (") + option.note + ")" : ""),
                         true);
  }
}

}  // namespace zelmar::cli
