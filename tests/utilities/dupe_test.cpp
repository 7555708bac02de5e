// The copy utility on real files, with the system itself refusing: a full device, a size
// limit, a folder the user cannot write, and the utility killed in the middle of a copy.
// Whatever happens, the new name is absent (or the old file) or the whole copy, byte for
// byte; a leftover temporary file is the only trace a kill may leave.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/harness.h"
#include "tests/utilities/utility_session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::names_in;
using testing_support::present;
using testing_support::ScratchDirectory;
using testing_support::Session;

bool temporary_name(const std::string& name) {
  return name.starts_with(".dupe-");
}

// Bytes that differ from place to place, so that a piece out of order shows.
std::string varied_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint64_t state = 88172645463325252u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state);
  }
  return bytes;
}

// Starts a copy; `replace` answers the question about an existing file with Y.
void start_copy(Session& session, const std::string& from, const std::string& to, bool replace) {
  session.answer("Copy from: ", from);
  session.answer("Copy to:   ", to);
  if (replace) {
    EXPECT_TRUE(session.expect("Replace it? (Y/N) ")) << session.output();
    session.type("y");
  }
}

TEST(Dupe, CopiesContentsAndPermissionsIntoANameOrAFolder) {
  ScratchDirectory scratch;
  std::string bytes(300'000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  scratch.write("-source file", bytes);
  fs::permissions(scratch.path() / "-source file", fs::perms(0640));
  fs::create_directory(scratch.path() / "into");
  for (const std::string& target : {std::string("copy é"), std::string("into")}) {
    Session session("dupe.exe");
    session.answer("Copy from: ", "-source file");
    session.answer("Copy to:   ", target);
    EXPECT_TRUE(session.expect("Copied 300,000 bytes")) << session.output();
    session.finish();
  }
  EXPECT_EQ(scratch.read("copy é"), bytes);
  EXPECT_EQ(scratch.read("into/-source file"), bytes);
  EXPECT_EQ(fs::status(scratch.path() / "copy é").permissions(), fs::perms(0640));
}

// A symbolic link is written through: the file it names gets the copy and the link stays.
TEST(Dupe, ReplacesTheFileALinkNamesAndKeepsTheLink) {
  ScratchDirectory scratch;
  scratch.write("new", "new");
  fs::create_directory(scratch.path() / "real");
  scratch.write("real/old", "old");
  fs::create_symlink("real/old", scratch.path() / "link");
  Session session("dupe.exe");
  start_copy(session, "new", "link", true);
  EXPECT_TRUE(session.expect("Copied 3 bytes to link.")) << session.output();
  session.finish();
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "link"));
  EXPECT_EQ(scratch.read("real/old"), "new");
  EXPECT_EQ(names_in(scratch.path() / "real"), std::set<std::string>{"old"});
}

TEST(Dupe, AsksBeforeReplacingAndRefusesToCopyOntoItself) {
  ScratchDirectory scratch;
  scratch.write("new", "new");
  scratch.write("old", "old");
  for (std::string key : {"n", "y"}) {
    Session session("dupe.exe");
    session.answer("Copy from: ", "new");
    session.answer("Copy to:   ", "old");
    EXPECT_TRUE(session.expect("old exists. Replace it? (Y/N) "));
    session.type(key);
    session.finish();
    EXPECT_EQ(scratch.read("old"), key == "n" ? "old" : "new");
  }
  Session session("dupe.exe");
  session.answer("Copy from: ", "new");
  session.answer("Copy to:   ", "./new");
  EXPECT_TRUE(session.expect("Cannot copy new onto itself."));
  session.finish();
  EXPECT_EQ(scratch.read("new"), "new");
}

// A copy that cannot be written whole (here: larger than the child may write, as on a full
// disk) leaves neither the new name nor a temporary file.
TEST(Dupe, AFailedCopyLeavesNothingBehind) {
  ScratchDirectory scratch;
  scratch.write("big", std::string(200'000, 'b'));
  scratch.write("old", "old");
  for (std::string target : {"new", "old"}) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100'000;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    Session session("dupe.exe");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    start_copy(session, "big", target, target == "old");
    EXPECT_TRUE(session.expect("Cannot copy big to " + target + ": File too large."))
        << session.output();
    session.finish();
  }
  EXPECT_FALSE(present(scratch.path() / "new"));
  EXPECT_EQ(scratch.read("old"), "old");
  EXPECT_EQ(names_in(scratch.path()), (std::set<std::string>{"big", "old"}));
}

// A device takes the bytes itself: a full one says so, and neither the link to it nor the
// device is replaced by a file.
TEST(Dupe, AFullDeviceThroughASymbolicLinkSaysTheDiskIsFull) {
  ScratchDirectory scratch;
  scratch.write("big", std::string(200'000, 'b'));
  fs::create_symlink("/dev/full", scratch.path() / "full");
  Session session("dupe.exe");
  start_copy(session, "big", "full", true);
  EXPECT_TRUE(session.expect("Cannot copy big to full: The disk is full.")) << session.output();
  session.finish();
  EXPECT_TRUE(fs::is_symlink(scratch.path() / "full"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_EQ(names_in(scratch.path()), (std::set<std::string>{"big", "full"}));
}

TEST(Dupe, AFolderTheUserCannotWriteIsRefusedAndNothingChanges) {
  ScratchDirectory scratch;
  scratch.write("big", std::string(200'000, 'b'));
  scratch.write("old", "old");
  fs::permissions(scratch.path() / "old", fs::perms(0666));  // only the folder stands in the way
  fs::create_directory(scratch.path() / "into");
  fs::permissions(scratch.path() / "into", fs::perms(0555));
  fs::permissions(scratch.path(), fs::perms(0555));
  struct Case {
    const char* to;
    bool replace;
    const char* shown;
  };
  const Case cases[] = {
      {"new", false, "Cannot copy big to new: Permission denied."},
      {"old", true, "Cannot copy big to old: Permission denied."},
      {"into", false, "Cannot copy big to into/big: Permission denied."},
  };
  fs::path place = scratch.path();
  const fs::path program = fs::path(KELMAR_UTILITIES_DIRECTORY) / "dupe.exe";
  for (const Case& test : cases) {
    SCOPED_TRACE(test.to);
    int status = testing_support::in_child([&test, place, program] {
      if (!testing_support::as_a_user_who_cannot_write(place)) {
        return testing_support::child_cannot_test;
      }
      if (!testing_support::can_run(program)) return testing_support::child_cannot_run;
      Session session("dupe.exe");
      start_copy(session, "big", test.to, test.replace);
      bool shown = session.expect(test.shown);
      session.finish();
      return shown ? 0 : 1;
    });
    if (status == testing_support::child_cannot_test) {
      fs::permissions(scratch.path(), fs::perms(0755));
      GTEST_SKIP() << "no user here who cannot write the folder";
    }
    if (status == testing_support::child_cannot_run) {
      fs::permissions(scratch.path(), fs::perms(0755));
      GTEST_SKIP() << "user nobody cannot run " << program << " (a folder above it is closed)";
    }
    EXPECT_EQ(status, 0) << "no message with the reason";
  }
  fs::permissions(scratch.path(), fs::perms(0755));
  EXPECT_EQ(names_in(scratch.path()), (std::set<std::string>{"big", "into", "old"}));
  EXPECT_TRUE(fs::is_empty(scratch.path() / "into"));
  EXPECT_EQ(scratch.read("old"), "old");
}

// The utility killed at random moments of a large copy, into a new name and over an old file.
TEST(Dupe, KilledDuringACopyLeavesTheOldStateOrTheWholeCopy) {
  ScratchDirectory scratch;
  const std::string source = varied_bytes(32 << 20);
  scratch.write("source", source);
  std::random_device seed_source;
  const unsigned seed = seed_source();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "over an old file" : "into a new name");
    const std::string old_bytes = "old";
    auto lay_out = [&] {
      fs::remove(scratch.path() / "copy");
      if (replace) scratch.write("copy", old_bytes);
    };
    lay_out();
    std::chrono::steady_clock::duration clean_copy{};
    {
      Session session("dupe.exe");
      auto started = std::chrono::steady_clock::now();
      start_copy(session, "source", "copy", replace);
      ASSERT_TRUE(session.expect("Copied ")) << session.output();
      clean_copy = std::chrono::steady_clock::now() - started;
      session.finish();
      ASSERT_EQ(scratch.read("copy"), source);
    }
    constexpr int kills = 25;
    int temporaries_left = 0;
    for (int kill = 0; kill < kills; ++kill) {
      lay_out();
      std::uniform_int_distribution<long long> moment(0, clean_copy.count());
      Session session("dupe.exe");
      start_copy(session, "source", "copy", replace);
      std::this_thread::sleep_for(std::chrono::steady_clock::duration(moment(random)));
      session.kill_with(SIGKILL);
      for (const std::string& name : names_in(scratch.path())) {
        if (!temporary_name(name)) continue;
        ++temporaries_left;
        fs::remove(scratch.path() / name);
      }
      std::set<std::string> others = names_in(scratch.path());
      others.erase("copy");
      EXPECT_EQ(others, std::set<std::string>{"source"});
      if (present(scratch.path() / "copy")) {
        std::string copy = scratch.read("copy");
        EXPECT_TRUE(copy == source || (replace && copy == old_bytes))
            << "kill " << kill << ": " << copy.size() << " bytes";
      } else {
        EXPECT_FALSE(replace) << "kill " << kill << ": the old file is gone";
      }
    }
    EXPECT_GT(temporaries_left, 0) << "no kill came in the middle of a copy";
  }
}

}  // namespace
