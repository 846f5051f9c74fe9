// The row-clear sound's level, decoded by sox (the same tool that encoded its ADPCM) rather
// than by a second decoder of our own. It runs sox as a program, so the Windows build
// leaves it out.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/resources.h"

namespace {

using platform::ResourceType;

double toDbfs(double peak) { return 20.0 * std::log10(peak); }

TEST(Assets, RowClearSoundPeakLevel) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  const platform::Resource resource = platform::findResource(2510, ResourceType::Sound);
  ASSERT_NE(resource.data, nullptr);
  char path[] = "/tmp/quobex-rows-XXXXXX.wav";
  const int fd = mkstemps(path, 4);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, resource.data, resource.size), static_cast<ssize_t>(resource.size));
  close(fd);
  const std::string command = std::string("sox '") + path + "' -n stat 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  pclose(pipe);
  std::filesystem::remove(path);

  // "Maximum amplitude: 0.55" and "Minimum amplitude: -0.63": the peak is the larger size.
  double peak = -1;
  for (const char* label : {"Maximum amplitude:", "Minimum amplitude:"}) {
    const size_t at = output.find(label);
    ASSERT_NE(at, std::string::npos) << output;
    peak = std::max(peak, std::fabs(std::atof(output.c_str() + at + std::strlen(label))));
  }
  EXPECT_GE(toDbfs(peak), -20.0) << output;
  EXPECT_LE(toDbfs(peak), -0.5) << output;
}

}  // namespace
