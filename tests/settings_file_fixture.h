// A settings file in a temporary folder of the test's own, read as the game reads it: the
// fixture of the tests of the settings file's sections.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "settings/settings.h"

class SettingsFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korundel-settings-file-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    Folder = pattern;
    Path = Folder + "/settings.ini";
  }
  void TearDown() override {
    unlink(Path.c_str());
    rmdir(Folder.c_str());
  }

  // Reads a file of these bytes; what went to standard error in err.
  Settings Read(const std::string& bytes, std::string& err) {
    std::ofstream(Path, std::ios::binary) << bytes;
    Settings settings;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadSettings(Path, settings));
    err = testing::internal::GetCapturedStderr();
    return settings;
  }

  std::string Folder, Path;
};
