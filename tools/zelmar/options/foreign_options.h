// SPDX-License-Identifier: MIT
// Options of convert, vipsthumbnail and the encoders that users of those
// tools type out of habit, met with the zelmar option that does the same.
#pragma once

namespace zelmar::cli {

// Throws UsageError "unknown option '-resize': did you mean --size? ..."
// for the first such option among argv[first..argc) before "--".
void refuseForeignOptions(int argc, char** argv, int first);

}  // namespace zelmar::cli
