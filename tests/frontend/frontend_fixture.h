// Shared set-up of the front-end tests: a fresh temporary working directory per test
// (the screens read and write "hiscores" in the working directory), a reset headless
// platform and a seeded random generator.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/messages.h"
#include "platform/random.h"
#include "screen/input_mailbox.h"
#include "tests/temp_directory.h"

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDirectory("quobex-frontend-");
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    platform::headless::reset();
    platform::seedRandom(12345);
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
  }

  static std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // The names in the directory, sorted: shows leftover temporaries.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A fresh press and release, as the window procedure delivers a keystroke.
  static void press(InputMailbox& mailbox, uint8_t vk) {
    mailbox.onKeyDown(vk);
    mailbox.onKeyUp(vk);
  }
  static void type(InputMailbox& mailbox, const std::string& bytes) {
    for (char c : bytes) mailbox.onChar(static_cast<uint8_t>(c));
  }
  static void click(InputMailbox& mailbox, int x, int y) {
    mailbox.onButtonDown(platform::packPosition(x, y));
    mailbox.onButtonUp(platform::packPosition(x, y));
  }

  std::filesystem::path dir;
  std::filesystem::path previous;
};
