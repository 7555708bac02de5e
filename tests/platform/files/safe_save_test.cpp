// The safe save of an output channel: the old file whole until the new one is, backups, and
// what cannot be saved safely refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/runtime.h"
#include "tests/platform/files/channels_fixture.h"
#include "tests/platform/files/faulty_file_service.h"

namespace {

namespace fs = std::filesystem;
using runtime::FileMode;
using testing_support::Channels;
using testing_support::FaultyFileService;
using testing_support::FileCall;
using testing_support::InstalledFileService;

TEST_F(Channels, OutputReachesTheFileOnlyWhenClosed) {
  put("a.idx", "old\r\n");
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::output).ok());
  runtime::write_text(3, "new");
  runtime::write_line(3, " line");
  // The text written so far must not show under the file's name before the close; until then a
  // reader still finds the old contents.
  EXPECT_EQ(get("a.idx"), "old\r\n");
  EXPECT_TRUE(runtime::close_file(3).ok());
  EXPECT_EQ(get("a.idx"), "new line\r\n");
  // The directory listing shows that no temporary file stays behind after a good save.
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx"}));
}

TEST_F(Channels, ANewFileIsCreated) {
  EXPECT_TRUE(write_two_lines("new.idx").ok());
  EXPECT_EQ(get("new.idx"), "first\r\nsecond\r\n");
}

TEST_F(Channels, TheNewFileKeepsThePermissionBitsOfTheOld) {
  put("a.idx", "old\r\n");
  // 0640 differs from the 0644 that a new file commonly gets, so the bits can only match if the
  // save carries them over.
  fs::permissions(path("a.idx"), fs::perms(0640));
  ASSERT_TRUE(write_two_lines("a.idx").ok());
  EXPECT_EQ(fs::status(path("a.idx")).permissions(), fs::perms(0640));
}

TEST_F(Channels, ASymbolicLinkIsWrittenThroughAndStays) {
  fs::create_directory(directory_ / "data");
  put("data/real.idx", "old\r\n");
  // The link's target is relative to the directory that holds the link. The save has to replace
  // data/real.idx, because a rename onto link.idx itself would turn the link into a plain file.
  fs::create_symlink("data/real.idx", directory_ / "link.idx");
  ASSERT_TRUE(write_two_lines("link.idx", "link.bak").ok());
  EXPECT_TRUE(fs::is_symlink(directory_ / "link.idx"));
  EXPECT_EQ(get("data/real.idx"), "first\r\nsecond\r\n");
  // The backup goes where its own name says, beside the link, and holds what the link's target
  // held.
  EXPECT_EQ(get("link.bak"), "old\r\n");
}

TEST_F(Channels, TheOldFileBecomesTheBackupAndTheOldBackupGoes) {
  put("a.idx", "old\r\n");
  put("a.bak", "older\r\n");
  // Contents move one step along: "old" goes from a.idx to a.bak, and "older" is gone.
  ASSERT_TRUE(write_two_lines("a.idx", "a.bak").ok());
  EXPECT_EQ(get("a.idx"), "first\r\nsecond\r\n");
  EXPECT_EQ(get("a.bak"), "old\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
}

TEST_F(Channels, WithoutHardLinksTheBackupIsACopy) {
  FaultyFileService faulty;
  // EPERM from link is taken to mean that hard links are not to be had, and the save goes on with
  // a copy. The table of faults further down gives link EIO instead, and there the save fails.
  faulty.fail(FileCall::link, EPERM, 0);
  InstalledFileService installed(faulty);
  put("a.idx", "old\r\n");
  fs::permissions(path("a.idx"), fs::perms(0604));
  ASSERT_TRUE(write_two_lines("a.idx", "a.bak").ok());
  EXPECT_EQ(get("a.bak"), "old\r\n");
  // A hard link would share the permission bits by nature; a copy has to be given them, which 0604
  // makes visible.
  EXPECT_EQ(fs::status(path("a.bak")).permissions(), fs::perms(0604));
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
}

// Whatever step fails, the old file and the old backup are as they were, no file is left
// behind, and the failure carries the system's number and text.
TEST_F(Channels, AFailedSaveChangesNothingOnDisk) {
  // One step of the save to break: the kind of call, the error it gives, and which call of that
  // kind fails. The count matters for rename, where the first puts the new file into place and the
  // second moves the old file onto the backup. When the second fails, a.idx has already been
  // replaced and must be put back.
  struct Fault {
    const char* name;
    FileCall call;
    int error_number;
    int nth;
  };
  const Fault faults[] = {
      {"disk full", FileCall::write, ENOSPC, 1},
      {"sync", FileCall::sync, EIO, 1},
      {"close", FileCall::close, EIO, 1},
      {"temporary file", FileCall::open, EACCES, 1},
      {"permission bits", FileCall::set_permissions, EPERM, 1},
      {"second name of the old file", FileCall::link, EIO, 1},
      {"new file into place", FileCall::rename, EXDEV, 1},
      {"old file onto the backup", FileCall::rename, EACCES, 2},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Both files are written afresh for each fault, and each round has its own faulty service, so
    // no round depends on the one before.
    put("a.idx", "old\r\n");
    put("a.bak", "older\r\n");
    FaultyFileService faulty;
    InstalledFileService installed(faulty);
    faulty.fail(fault.call, fault.error_number, fault.nth);
    runtime::FileStatus status = write_two_lines("a.idx", "a.bak");
    EXPECT_EQ(status.error_number, fault.error_number);
    EXPECT_EQ(status.error_text, std::strerror(fault.error_number));
    EXPECT_EQ(get("a.idx"), "old\r\n");
    EXPECT_EQ(get("a.bak"), "older\r\n");
    EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
  }
}

TEST_F(Channels, WritesAfterAFailureReportItAndStopWriting) {
  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  faulty.fail(FileCall::write, ENOSPC);
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::output).ok());
  std::string line(75, 'x');
  runtime::FileStatus status;
  // Writes are gathered before they reach the system, so the first calls can succeed although the
  // disk is full. The limit of 10000 lines of 77 bytes with their line ends, about 770 KB, keeps
  // the loop from running for ever if the error never shows.
  for (int count = 0; count < 10000 && status.ok(); ++count) status = runtime::write_line(3, line);
  EXPECT_EQ(status.error_number, ENOSPC);
  EXPECT_EQ(runtime::write_line(3, line).error_number, ENOSPC);
  // The failed call is the only one that reached the file service: the channel remembers the error
  // and answers later writes with it.
  EXPECT_EQ(faulty.calls(FileCall::write), 1);
  // Close must report the failure too, since a caller may check only there. No a.idx existed
  // before, so the directory ends up empty.
  EXPECT_EQ(runtime::close_file(3).error_number, ENOSPC);
  EXPECT_TRUE(names().empty());
}

TEST_F(Channels, RefusesWhatCannotBeSavedSafely) {
  fs::create_directory(directory_ / "folder.idx");
  fs::create_directory(directory_ / "b.bak");
  put("a.idx", "old\r\n");
  put("b.idx", "old\r\n");
  fs::create_hard_link(path("a.idx"), path("same.bak"));
  EXPECT_EQ(write_two_lines("folder.idx").error_number, EISDIR);
  EXPECT_EQ(write_two_lines("missing/a.idx").error_number, ENOENT);
  // Here a.idx is a plain file used as a directory, which gives ENOTDIR, unlike the directory that
  // does not exist above.
  EXPECT_EQ(write_two_lines("a.idx/x").error_number, ENOTDIR);
  // A file cannot be its own backup, and a directory cannot be replaced by one, as the next line
  // checks.
  EXPECT_EQ(write_two_lines("a.idx", "a.idx").error_number, EINVAL);
  EXPECT_EQ(write_two_lines("b.idx", "b.bak").error_number, EISDIR);
  EXPECT_EQ(get("a.idx"), "old\r\n");
  EXPECT_EQ(get("b.idx"), "old\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "b.idx", "folder.idx", "b.bak", "same.bak"}));
}

// A backup that is a second name of the file (a save killed between its renames leaves one)
// already holds the file to keep: the new file takes the file's name, the backup stays.
TEST_F(Channels, ABackupThatIsASecondNameOfTheFileKeepsIt) {
  put("a.idx", "old\r\n");
  fs::create_hard_link(path("a.idx"), path("a.bak"));
  EXPECT_TRUE(write_two_lines("a.idx", "a.bak").ok());
  // The two names now lead to different files. Writing into the old file in place would have
  // changed the backup as well.
  EXPECT_EQ(get("a.idx"), "first\r\nsecond\r\n");
  EXPECT_EQ(get("a.bak"), "old\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
}

}  // namespace
