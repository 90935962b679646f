# SPDX-License-Identifier: MIT
# Fails unless README contains each example file verbatim, so the examples
# shown are the ones that are built and run.
file(READ ${README} readme)
foreach(example IN LISTS EXAMPLES)
  file(READ ${example} text)
  string(FIND "${readme}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README does not show ${example} as it stands")
  endif()
endforeach()
