// The rules by which the program finds the user's places and its own files: the XDG base
// directories, the files brought with the program, the settings file.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings_file.h"
#include "platform/system/brought_files.h"
#include "platform/system/xdg_dirs.h"
#include "tests/support/child_process.h"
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
  // Slashes at the end are dropped, so "/data/x//" gives "/data/x", and a HOME of "/" gives
  // "/.config" with one slash. "~/state" counts as relative, as no shell has expanded it. HOME has
  // to be absolute too, but it is looked at only when the value is of no use: "/st" is enough even
  // with HOME unset.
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
    // A null pointer stands for a variable that is not set; the message replaces it by "(unset)"
    // because a null char pointer must not be streamed.
    EXPECT_EQ(platform::system::xdg_base_directory(c.base, c.value, c.home), c.expected)
        << "value " << (c.value ? c.value : "(unset)") << ", home "
        << (c.home ? c.home : "(unset)");
  }
}

// user-dirs.dirs as xdg-user-dirs writes it, and as users edit it.
TEST(PicturesDirectory, IsXdgPicturesDirOfUserDirsUnlessItIsHome) {
  struct Case {
    const char* what;
    const char* user_dirs;
    std::optional<std::string> expected;
  };
  // The C++ escapes hide what the file holds: the third text has \"Pics\" inside the quotes, and
  // the backslashes go when it is read. That text also has no newline at its end and still counts.
  // A value of "$HOME/" is the home folder once its last slash is dropped, and so names no
  // pictures folder.
  const Case cases[] = {
      {"below home",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
       "/home/u/Pictures"},
      {"absolute, in another language", "XDG_PICTURES_DIR=\"/data/Bilder\"\n", "/data/Bilder"},
      {"escapes and blanks", "  XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"/\"",
       "/home/u/My \"Pics\""},
      {"the last line counts", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n",
       "/home/u/B"},
      {"turned off: the home folder itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},
      {"none named", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt},
      {"a relative path is not allowed", "XDG_PICTURES_DIR=\"Pictures\"\n", std::nullopt},
      {"unquoted", "XDG_PICTURES_DIR=$HOME/Pictures\n", std::nullopt},
      {"commented out", "#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
      {"unclosed quote", "XDG_PICTURES_DIR=\"$HOME/Pictures\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::system::pictures_directory_in(c.user_dirs, "/home/u"), c.expected)
        << c.what;
  }
  // Without a home there is nothing to put in place of $HOME, so the line is of no use although it
  // is well formed.
  EXPECT_EQ(platform::system::pictures_directory_in("XDG_PICTURES_DIR=\"$HOME/P\"", nullptr),
            std::nullopt);
}

TEST(BroughtFiles, FromTheBuildTreeTheRepositoryElseBesideTheInstalledProgram) {
  // The answer depends on the path of the program passed in, so both layouts can be tried without
  // installing anything. In the build tree the help file must really exist.
  platform::system::BroughtFiles built =
      platform::system::brought_files_of(std::string(KELMAR_BUILD_DIR) + "/app/kelmar");
  EXPECT_TRUE(std::filesystem::is_regular_file(built.help_file)) << built.help_file;
  EXPECT_EQ(built.tools_directory, std::string(KELMAR_BUILD_DIR) + "/utilities/");

  platform::system::BroughtFiles installed =
      platform::system::brought_files_of("/opt/kelmar/bin/kelmar");
  // The prefix is what is left of the program's path without "bin/kelmar": "/opt/kelmar" here,
  // with share/kelmar and libexec/kelmar below it. Nothing has to exist there.
  EXPECT_EQ(installed.help_file, "/opt/kelmar/share/kelmar/kelmar.doc");
  EXPECT_EQ(installed.tools_directory, "/opt/kelmar/libexec/kelmar/");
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
  // A later printer line replaces an earlier one, a carriage return before the newline is dropped,
  // and '|' and blanks inside a target stay as they are. A bad line is reported and reading goes
  // on, so in the last case two lines fail and the third, without a newline, still gives the
  // printer.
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
    // The lists are compared whole, so the problems must come in the order of the lines and there
    // must be no others.
    EXPECT_EQ(problems, c.problems) << c.text;
  }
}

// The one problem a settings file that cannot be used gives, "" for none.
std::string settings_problem(const std::string& path) {
  std::vector<std::string> problems;
  platform::SavedSettings read = platform::read_settings_file(path, problems);
  EXPECT_EQ(read.printer_target, "") << path;
  EXPECT_LE(problems.size(), 1u) << path;
  return problems.empty() ? "" : problems.front();
}

// bind() makes the file of the socket, and it stays after the descriptor is closed, so nothing
// needs to listen. The path has to fit into sun_path with its final zero, which the zeroed struct
// provides. A failed ASSERT leaves this function but not the test that called it.
void make_socket(const std::filesystem::path& path) {
  int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(listening);
}

TEST(SettingsFile, AnythingButASmallTextFileIsOneProblemOrNone) {
  testing_support::ScratchDirectory directory;
  namespace fs = std::filesystem;
  // The length of 15 is given because the text has a zero byte after "printer = a"; without it the
  // string would end there and hold a valid setting.
  directory.write("binary", std::string("printer = a\0b\xff\n", 15));
  // 65536 characters and a newline make 65537 bytes, one more than the limit.
  directory.write("large", std::string(64 * 1024, '#') + "\n");
  fs::create_directory(directory.path() / "folder");
  // Reached through a link, so the kind of file that counts is that of the target, not of the
  // link.
  fs::create_symlink("/dev/null", directory.path() / "device");
  // The link points to itself, so following it never ends and the system gives up with the error
  // expected below.
  fs::create_symlink(directory.path() / "loop", directory.path() / "loop");
  make_socket(directory.path() / "socket");
  struct Case {
    const char* name;
    const char* problem;  // "" for none
  };
  // A file that is missing is no problem, since a user need not have one; whatever is there but
  // cannot be used is named with its path and one reason.
  for (const Case& c : {Case{"missing", ""}, Case{"folder", "is a folder, not a settings file"},
                        Case{"binary", "not a text file"}, Case{"device", "not a regular file"},
                        Case{"socket", "not a regular file"},
                        Case{"large", "larger than 64 KB, not a settings file"},
                        Case{"loop", "cannot be read: Too many levels of symbolic links"}}) {
    std::string path = (directory.path() / c.name).string();
    EXPECT_EQ(settings_problem(path), *c.problem == '\0' ? "" : path + ": " + c.problem);
  }
  // Right at the limit a file still counts.
  directory.write("full", std::string(64 * 1024 - 17, '#') + "\nprinter = a.prn\n");
  std::vector<std::string> problems;
  EXPECT_EQ(
      platform::read_settings_file((directory.path() / "full").string(), problems).printer_target,
      "a.prn");
  EXPECT_TRUE(problems.empty());
}

// A named pipe with no writer is refused at once, never waited on: the child ends by its alarm
// when the read blocks.
TEST(SettingsFile, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  testing_support::ScratchDirectory directory;
  std::string path = (directory.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  int status = testing_support::in_child([&] {
    ::alarm(10);
    // The child answers through its exit status, so the comparison is made inside it and turned
    // into 0 or 1.
    return settings_problem(path) == path + ": not a regular file" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST(SettingsFile, AFileTheUserMayNotReadIsNamedWithTheReason) {
  testing_support::ScratchDirectory directory;
  directory.write("settings", "printer = a.prn\n");
  std::filesystem::path path = directory.path() / "settings";
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // Taking away the permissions does not stop root from reading, so the child first becomes a user
  // they apply to, and the test is skipped where that cannot be done.
  int status = testing_support::in_child([&] {
    if (!testing_support::as_a_user_who_cannot_write(path))
      return testing_support::child_cannot_test;
    return settings_problem(path) == path.string() + ": cannot be read: Permission denied" ? 0 : 1;
  });
  if (status == testing_support::child_cannot_test) GTEST_SKIP() << "the file stays readable";
  EXPECT_EQ(status, 0);
}

}  // namespace
