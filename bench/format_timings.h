// SPDX-License-Identifier: MIT
// zelmar_bench's table of pixel formats: one frame of the cubic in each
// format against the same frame in BGRX.
#pragma once

#include <string>

namespace bench {

// Times the formats on every size pair whose name "format/<pair>" the
// benchmark filter selects (every pair when the filter is empty, "." or
// "all"; a leading '-' selects the pairs it does not match) and prints the
// table.
void printFormatTimings(const std::string& filter);

}  // namespace bench
