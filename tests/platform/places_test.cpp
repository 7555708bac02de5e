// The rules by which the program finds the user's places and its own files: the XDG base
// directories, the files brought with the program, the settings file.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"
#include "platform/system/brought_files.h"
#include "platform/system/xdg_dirs.h"
#include "tests/support/harness.h"

namespace {

using platform::system::XdgBase;

TEST(XdgBaseDirectory, AnAbsoluteValueWinsAndAnythingElseFallsBackToHome) {
  struct Case {
    XdgBase base;
    const char* value;
    const char* home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {XdgBase::data, "/data/x", "/home/u", "/data/x"},
      {XdgBase::data, "/data/x//", "/home/u", "/data/x"},
      {XdgBase::data, nullptr, "/home/u", "/home/u/.local/share"},
      {XdgBase::data, "", "/home/u/", "/home/u/.local/share"},
      {XdgBase::config, "relative/dir", "/home/u", "/home/u/.config"},
      {XdgBase::state, "~/state", "/home/u", "/home/u/.local/state"},
      {XdgBase::config, nullptr, "/", "/.config"},
      {XdgBase::config, nullptr, "", std::nullopt},
      {XdgBase::state, "", "relative", std::nullopt},
      {XdgBase::state, "/st", nullptr, "/st"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::system::xdg_base_directory(c.base, c.value, c.home), c.expected)
        << "value " << (c.value ? c.value : "(unset)") << ", home "
        << (c.home ? c.home : "(unset)");
  }
}

TEST(BroughtFiles, FromTheBuildTreeTheRepositoryElseBesideTheInstalledProgram) {
  platform::system::BroughtFiles built =
      platform::system::brought_files_of(std::string(KELMAR_BUILD_DIR) + "/app/kelmar");
  EXPECT_TRUE(std::filesystem::is_regular_file(built.help_file)) << built.help_file;
  EXPECT_EQ(built.tools_directory, std::string(KELMAR_BUILD_DIR) + "/utilities/");
  EXPECT_EQ(built.modules_directory, std::string(KELMAR_BUILD_DIR) + "/modules/");

  platform::system::BroughtFiles installed =
      platform::system::brought_files_of("/opt/kelmar/bin/kelmar");
  EXPECT_EQ(installed.help_file, "/opt/kelmar/share/kelmar/kelmar.doc");
  EXPECT_EQ(installed.tools_directory, "/opt/kelmar/libexec/kelmar/");
  EXPECT_EQ(installed.modules_directory, "/opt/kelmar/lib/kelmar/");
  // A folder whose name only starts like the build tree's is not in it.
  EXPECT_EQ(platform::system::brought_files_of(std::string(KELMAR_BUILD_DIR) + "-x/bin/kelmar")
                .tools_directory,
            std::string(KELMAR_BUILD_DIR) + "-x/libexec/kelmar/");
}

TEST(SettingsFile, ReadsThePrinterAndNamesEachBadLine) {
  struct Case {
    const char* text;
    const char* printer;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"", "", {}},
      {"printer = pdf|lp\n", "pdf|lp", {}},
      {"# mine\n\n  printer=out.prn  \r\n", "out.prn", {}},
      {"printer = a\nprinter = |lp -o raw\n", "|lp -o raw", {}},
      {"colour = red\nprinter = x.prn\n", "x.prn", {"s:1: unknown setting \"colour\""}},
      {"printer\nprinter =\nprinter = p.prn",
       "p.prn",
       {"s:1: not a \"key = value\" line", "s:2: printer needs a target"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    platform::SavedSettings read = platform::read_settings_text(c.text, "s", problems);
    EXPECT_EQ(read.printer_target, c.printer) << c.text;
    EXPECT_EQ(problems, c.problems) << c.text;
  }
}

TEST(SettingsFile, AFolderABinaryFileOrNoFileIsOneProblemOrNone) {
  testing_support::ScratchDirectory directory;
  directory.write("binary", std::string("printer = a\0b\xff\n", 15));
  std::filesystem::create_directory(directory.path() / "folder");
  struct Case {
    const char* name;
    const char* problem;  // "" for none
  };
  for (const Case& c : {Case{"missing", ""}, Case{"folder", "is a folder, not a settings file"},
                        Case{"binary", "not a text file"}}) {
    std::vector<std::string> problems;
    std::string path = (directory.path() / c.name).string();
    EXPECT_EQ(platform::read_settings_file(path, problems).printer_target, "") << c.name;
    if (*c.problem == '\0') {
      EXPECT_TRUE(problems.empty()) << c.name;
    } else {
      ASSERT_EQ(problems.size(), 1u) << c.name;
      EXPECT_EQ(problems[0], path + ": " + c.problem);
    }
  }
}

}  // namespace
