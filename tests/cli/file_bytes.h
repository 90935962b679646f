// SPDX-License-Identifier: MIT
// Whole files as bytes, for the command tests' helper programs. Each program
// reports a failure its own way, through the fail it passes (which does not
// return).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace file_bytes {

using Bytes = std::vector<uint8_t>;

template <typename Fail>
Bytes readFile(const std::string& path, Fail fail) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail("cannot open " + path);
  Bytes bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  return bytes;
}

template <typename Fail>
void writeFile(const std::string& path, const Bytes& bytes, Fail fail) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
    fail("cannot write " + path);
  std::fclose(f);
}

}  // namespace file_bytes
