// A fresh, empty directory of the test's own under the system's temporary folder, on Linux
// and on Windows alike; the test removes it when done. Used by the fixtures that run the
// screens in a working directory of their own.
#pragma once

#include <filesystem>
#include <random>
#include <string>

// Makes <temp>/<prefix><random number>, trying other numbers while the name is taken.
inline std::filesystem::path makeTempDirectory(const std::string& prefix) {
  std::random_device random;
  for (;;) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path;
  }
}
