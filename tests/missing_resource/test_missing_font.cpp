// The program linked with a resource table that lacks the font sheet (2502): start-up
// says so in one line, asks to quit at once, goes on without reading pixels that are not
// there, and the program ends after its first frame with status 0.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/program.h"
#include "platform/headless/headless.h"
#include "platform/resources.h"
#include "tests/stderr_capture.h"
#include "tests/temp_directory.h"

namespace {

namespace headless = platform::headless;

TEST(MissingFontSheet, EndsAfterTheFirstFrame) {
  ASSERT_EQ(platform::findResource(2502, platform::ResourceType::Picture).data, nullptr);
  ASSERT_NE(platform::findResource(2501, platform::ResourceType::Picture).data, nullptr);
  const auto previous = std::filesystem::current_path();
  const std::filesystem::path directory = makeTempDirectory("quobex2-missing.");
  std::filesystem::current_path(directory);
  headless::reset();

  StderrCapture stderrOutput;
  EXPECT_EQ(runProgram(), 0);
  EXPECT_EQ(stderrOutput.text(), "quobex2: the picture resource 2502 is missing\n");
  EXPECT_EQ(headless::quitRequests(), 1);
  // The fonts are built from the empty sheet, so the loading bar still shows its eleven
  // steps; then exactly one frame.
  EXPECT_EQ(headless::presentCount(), 11 + 1);

  std::filesystem::current_path(previous);
  std::filesystem::remove_all(directory);
}

}  // namespace
