// SPDX-License-Identifier: MIT
// Replays the picture readers' fuzz corpus (fuzz/corpus/image_readers)
// through the fuzz target's own entry point, in the ordinary and the
// sanitizer builds, and prints the slowest inputs. Each input has the
// fuzzing run's per-input timeout, 30 s, as libFuzzer gives it: an alarm
// that ends the program, and fails the test, when one runs longer.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::fprintf(stderr, "cannot open %s\n", folder.c_str());
    return 1;
  }
  std::vector<std::pair<double, std::string>> times;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = folder + "/" + entry->d_name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(f);
    const auto start = std::chrono::steady_clock::now();
    alarm(30);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    alarm(0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.emplace_back(took.count(), entry->d_name);
  }
  closedir(dir);
  std::sort(times.rbegin(), times.rend());
  std::printf("%zu inputs replayed; the slowest:\n", times.size());
  for (size_t i = 0; i < times.size() && i < 5; ++i)
    std::printf("  %8.3f s  %s\n", times[i].first, times[i].second.c_str());
  return times.empty() ? 1 : 0;
}
