#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/plain_lines.h"

namespace {

namespace fs = std::filesystem;
using runtime::FileMode;
using testing_support::FaultyFileService;
using testing_support::FileCall;
using testing_support::InstalledFileService;

class Channels : public testing::Test {
 protected:
  void SetUp() override {
    directory_ =
        fs::temp_directory_path() / ("kelmar-channels-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
  }
  void TearDown() override {
    for (int channel = 1; channel <= 9; ++channel) runtime::close_file(channel);
    fs::remove_all(directory_);
  }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  // The channels are those of the run under way.
  platform::Machine machine_{platform::Options{}, platform::make_headless_backend()};

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  // Writes two lines to a file as an index is written.
  runtime::FileStatus write_two_lines(const std::string& name, const std::string& backup = "") {
    runtime::FileStatus status =
        backup.empty() ? runtime::open_file(3, path(name), FileMode::output)
                       : runtime::open_file_keeping_backup(3, path(name), path(backup));
    if (!status.ok()) return status;
    runtime::write_line(3, "first");
    runtime::write_line(3, "second");
    return runtime::close_file(3);
  }

  fs::path directory_;
};

TEST_F(Channels, OutputReachesTheFileOnlyWhenClosed) {
  put("a.idx", "old\r\n");
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::output).ok());
  runtime::write_text(3, "new");
  runtime::write_line(3, " line");
  EXPECT_EQ(get("a.idx"), "old\r\n");
  EXPECT_TRUE(runtime::close_file(3).ok());
  EXPECT_EQ(get("a.idx"), "new line\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx"}));
}

TEST_F(Channels, ANewFileIsCreated) {
  EXPECT_TRUE(write_two_lines("new.idx").ok());
  EXPECT_EQ(get("new.idx"), "first\r\nsecond\r\n");
}

TEST_F(Channels, TheNewFileKeepsThePermissionBitsOfTheOld) {
  put("a.idx", "old\r\n");
  fs::permissions(path("a.idx"), fs::perms(0640));
  ASSERT_TRUE(write_two_lines("a.idx").ok());
  EXPECT_EQ(fs::status(path("a.idx")).permissions(), fs::perms(0640));
}

TEST_F(Channels, ASymbolicLinkIsWrittenThroughAndStays) {
  fs::create_directory(directory_ / "data");
  put("data/real.idx", "old\r\n");
  fs::create_symlink("data/real.idx", directory_ / "link.idx");
  ASSERT_TRUE(write_two_lines("link.idx", "link.bak").ok());
  EXPECT_TRUE(fs::is_symlink(directory_ / "link.idx"));
  EXPECT_EQ(get("data/real.idx"), "first\r\nsecond\r\n");
  EXPECT_EQ(get("link.bak"), "old\r\n");
}

TEST_F(Channels, TheOldFileBecomesTheBackupAndTheOldBackupGoes) {
  put("a.idx", "old\r\n");
  put("a.bak", "older\r\n");
  ASSERT_TRUE(write_two_lines("a.idx", "a.bak").ok());
  EXPECT_EQ(get("a.idx"), "first\r\nsecond\r\n");
  EXPECT_EQ(get("a.bak"), "old\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
}

TEST_F(Channels, WithoutHardLinksTheBackupIsACopy) {
  FaultyFileService faulty;
  faulty.fail(FileCall::link, EPERM, 0);
  InstalledFileService installed(faulty);
  put("a.idx", "old\r\n");
  fs::permissions(path("a.idx"), fs::perms(0604));
  ASSERT_TRUE(write_two_lines("a.idx", "a.bak").ok());
  EXPECT_EQ(get("a.bak"), "old\r\n");
  EXPECT_EQ(fs::status(path("a.bak")).permissions(), fs::perms(0604));
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
}

// Whatever step fails, the old file and the old backup are as they were, no file is left
// behind, and the failure carries the system's number and text.
TEST_F(Channels, AFailedSaveChangesNothingOnDisk) {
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
  for (int count = 0; count < 10000 && status.ok(); ++count) status = runtime::write_line(3, line);
  EXPECT_EQ(status.error_number, ENOSPC);
  EXPECT_EQ(runtime::write_line(3, line).error_number, ENOSPC);
  EXPECT_EQ(faulty.calls(FileCall::write), 1);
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
  EXPECT_EQ(write_two_lines("a.idx/x").error_number, ENOTDIR);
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
  EXPECT_EQ(get("a.idx"), "first\r\nsecond\r\n");
  EXPECT_EQ(get("a.bak"), "old\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"a.idx", "a.bak"}));
}

TEST_F(Channels, ADeviceIsWrittenDirectly) {
  ASSERT_TRUE(runtime::open_file(3, "/dev/full", FileMode::output).ok());
  runtime::write_line(3, "lost");
  EXPECT_EQ(runtime::close_file(3).error_number, ENOSPC);
  EXPECT_EQ(runtime::open_file_keeping_backup(3, "/dev/null", path("null.bak")).error_number,
            ENOTSUP);
}

TEST_F(Channels, AppendAddsToTheEnd) {
  put("printer.prn", "page 1\r\n");
  ASSERT_TRUE(runtime::open_file(4, path("printer.prn"), FileMode::append).ok());
  runtime::write_line(4, "page 2");
  EXPECT_TRUE(runtime::close_file(4).ok());
  EXPECT_EQ(get("printer.prn"), "page 1\r\npage 2\r\n");
}

TEST_F(Channels, ChannelNumbersAndModesAreChecked) {
  put("a.idx", "x\r\n");
  EXPECT_EQ(runtime::open_file(0, path("a.idx"), FileMode::input).error_number, EBADF);
  EXPECT_EQ(runtime::open_file(10, path("a.idx"), FileMode::input).error_number, EBADF);
  EXPECT_EQ(runtime::write_line(3, "x").error_number, EBADF);
  EXPECT_TRUE(runtime::close_file(3).ok());
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
  EXPECT_EQ(runtime::open_file(3, path("a.idx"), FileMode::input).error_number, EBUSY);
  EXPECT_EQ(runtime::write_line(3, "x").error_number, EBADF);
  EXPECT_EQ(runtime::open_file(4, directory_.string(), FileMode::input).error_number, EISDIR);
  EXPECT_EQ(runtime::open_file(4, path("none"), FileMode::input).error_number, ENOENT);
}

TEST_F(Channels, FileExistsDeleteAndRename) {
  put("a.idx", "x");
  fs::create_directory(directory_ / "dir");
  EXPECT_TRUE(runtime::file_exists(path("a.idx")));
  EXPECT_FALSE(runtime::file_exists(path("dir")));
  EXPECT_FALSE(runtime::file_exists(path("none")));
  EXPECT_TRUE(runtime::rename_file(path("a.idx"), path("b.idx")).ok());
  EXPECT_EQ(runtime::rename_file(path("a.idx"), path("c.idx")).error_number, ENOENT);
  EXPECT_TRUE(runtime::delete_file(path("b.idx")).ok());
  runtime::FileStatus status = runtime::delete_file(path("b.idx"));
  EXPECT_EQ(status.error_number, ENOENT);
  EXPECT_EQ(status.error_text, "No such file or directory");
}

TEST_F(Channels, ReadFieldSplitsAtCommasOutsideQuotes) {
  put("fields", "/usr/tools/,second\r\n\"a, quoted\" tail,last\r\n" + std::string(300, 'y') +
                    "\r\nend\rx,at end");
  ASSERT_TRUE(runtime::open_file(2, path("fields"), FileMode::input).ok());
  EXPECT_EQ(runtime::read_field(2), "/usr/tools/");
  EXPECT_EQ(runtime::read_field(2), "second");
  EXPECT_EQ(runtime::read_field(2), "a, quoted");
  EXPECT_EQ(runtime::read_field(2), "last");
  // A field takes at most a loader's line, 263 bytes: the rest of the 300 is the next field.
  EXPECT_EQ(runtime::read_field(2), std::string(256, 'y'));
  EXPECT_EQ(runtime::read_field(2), std::string(37, 'y'));
  EXPECT_EQ(runtime::read_field(2), "end\rx");
  EXPECT_EQ(runtime::read_field(2), "at end");
  EXPECT_EQ(runtime::read_field(2), "");
}

struct Collected : runtime::LineSink {
  std::vector<std::string> lines;
  void add_line(std::string_view line) override { lines.emplace_back(line); }
};

TEST_F(Channels, LoadLinesReadsTheRestOfTheFile) {
  put("a.idx", "header,x\r\none\r\ntwo\r\nthree\r\n\x1a");
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
  EXPECT_EQ(runtime::read_field(3), "header");
  Collected sink;
  runtime::LineLoad load = runtime::load_lines(3, 100, sink);
  EXPECT_TRUE(load.status.ok());
  EXPECT_EQ(load.count, 4);
  EXPECT_EQ(sink.lines, (std::vector<std::string>{"x", "one", "two", "three"}));
}

TEST_F(Channels, LoadLinesReportsAFailedRead) {
  put("a.idx", "one\r\n");
  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  faulty.fail(FileCall::read, EIO);
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
  Collected sink;
  runtime::LineLoad load = runtime::load_lines(3, 100, sink);
  EXPECT_EQ(load.status.error_number, EIO);
  EXPECT_EQ(load.status.error_text, "Input/output error");
  EXPECT_EQ(runtime::load_lines(9, 100, sink).status.error_number, EBADF);
}

TEST_F(Channels, LoadLinesStopsReadingWhenTheSlotsAreFull) {
  std::string many;
  for (int line = 0; line < 100000; ++line) many += "line\r\n";
  put("a.idx", many);
  for (bool into_one_block : {false, true}) {
    SCOPED_TRACE(into_one_block ? "into one block" : "line by line");
    FaultyFileService counting;
    InstalledFileService installed(counting);
    ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
    Collected lines;
    testing_support::CollectedBlockLines block;
    runtime::LineSink& sink = into_one_block ? static_cast<runtime::LineSink&>(block) : lines;
    EXPECT_EQ(runtime::load_lines(3, 2, sink).count, 2);
    EXPECT_EQ(counting.calls(FileCall::read), 1);
    runtime::close_file(3);
  }
}

// A file of many megabytes is read in parts on several threads: the lines that cross the
// parts' borders come out whole, and a part that fails to read fails the load.
TEST_F(Channels, ALargeFileReadInPartsGivesThePlainRulesLines) {
  std::mt19937 random(7);
  std::string bytes;
  while (bytes.size() < 12 * 1024 * 1024) {
    bytes.append(random() % 600, 'a' + static_cast<char>(random() % 26));
    bytes += random() % 2 == 0 ? "\r\n" : "\n";
  }
  bytes += "no line end";
  put("big.idx", bytes);
  std::vector<std::string> expected = testing_support::plain_lines(bytes, 1 << 30);
  ASSERT_TRUE(runtime::open_file(3, path("big.idx"), FileMode::input).ok());
  testing_support::CollectedBlockLines sink;
  runtime::LineLoad load = runtime::load_lines(3, 1 << 30, sink);
  runtime::close_file(3);
  EXPECT_TRUE(load.status.ok());
  EXPECT_TRUE(sink.lines == expected) << sink.lines.size() << " lines of " << expected.size();
  EXPECT_EQ(sink.block_size, sink.bytes_needed());

  FaultyFileService faulty;
  InstalledFileService installed(faulty);
  faulty.fail(FileCall::read, EIO);
  ASSERT_TRUE(runtime::open_file(3, path("big.idx"), FileMode::input).ok());
  testing_support::CollectedBlockLines failing;
  EXPECT_EQ(runtime::load_lines(3, 1 << 30, failing).status.error_number, EIO);
}

// Each reader thread splits its own part, and a part may begin anywhere in a line: every
// border a part can have (a multiple of 2 MB) is given the shapes that cross it, and the
// lines still follow the plain rules.
TEST_F(Channels, PartsSplitOnTheirOwnThreadsGiveThePlainRulesLines) {
  constexpr std::size_t border = 2 * 1024 * 1024;
  constexpr std::size_t size = 10 * border;
  struct Case {
    const char* name;
    // Bytes that end right at each border, and bytes that start right after it.
    std::string before;
    std::string after;
    std::int64_t max_lines = 1 << 30;
    std::size_t line_length = 70;
    std::string first_line = "";
  };
  const std::vector<Case> cases = {
      {"CR before the border, LF after it", "abc\r", "\nxyz\r\n"},
      {"LF the last byte of a part", "abc\r\n", "xyz\n"},
      {"LF the first byte of a part", "abc", "\n\r\n\n"},
      {"a long line across the border", std::string(400, 'b'), std::string(300, 'c') + "\r\n"},
      {"pieces meeting at the border", std::string(261, 'd'), std::string(261, 'e') + "\r\r\n"},
      {"no line end in whole parts", "", "", 1 << 30, 70,
       std::string(9 * border / 2, 'q') + "\r\n"},
      {"the slots end in a middle part", "f\n", "\ng\n", 150'000, 30},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    std::string bytes = one.first_line;
    bytes.reserve(size + border);
    std::size_t next_border = (bytes.size() / border + 1) * border;
    while (bytes.size() < size) {
      std::string line(one.line_length, static_cast<char>('a' + bytes.size() % 26));
      line += "\r\n";
      if (bytes.size() + line.size() + one.before.size() >= next_border) {
        bytes.append(next_border - one.before.size() - bytes.size(), 'x');
        bytes += one.before;
        bytes += one.after;
        next_border += border;
        continue;
      }
      bytes += line;
    }
    bytes += "no line end";
    put("big.idx", bytes);
    ASSERT_TRUE(runtime::open_file(3, path("big.idx"), FileMode::input).ok());
    testing_support::CollectedBlockLines sink;
    runtime::LineLoad load = runtime::load_lines(3, one.max_lines, sink);
    runtime::close_file(3);
    std::vector<std::string> expected = testing_support::plain_lines(bytes, one.max_lines);
    EXPECT_TRUE(load.status.ok());
    EXPECT_EQ(load.count, static_cast<std::int64_t>(expected.size()));
    EXPECT_TRUE(sink.lines == expected) << sink.lines.size() << " lines of " << expected.size();
    EXPECT_TRUE(sink.pieces_inside_block);
    EXPECT_EQ(sink.block_size, sink.bytes_needed());
  }
}

// Read into one block, a file gives the lines of the plain rules, and the block keeps no more
// than the lines stored: a last line without its LF, or lines past the slots, are let go.
TEST_F(Channels, LinesReadIntoOneBlockFollowThePlainRules) {
  std::mt19937 random(12);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\0'};
  for (int round = 0; round < 1000; ++round) {
    std::string bytes;
    std::size_t length = random() % 3000;
    while (bytes.size() < length) {
      char byte = alphabet[random() % sizeof alphabet];
      bytes.append(1 + random() % (byte == 'a' ? 700 : 3), byte);
    }
    std::int64_t max_lines = random() % 3 == 0   ? static_cast<std::int64_t>(random() % 6)
                             : random() % 2 == 0 ? 1000
                                                 : std::numeric_limits<std::int64_t>::max();
    put("a.idx", bytes);
    ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
    testing_support::CollectedBlockLines sink;
    runtime::LineLoad load = runtime::load_lines(3, max_lines, sink);
    runtime::close_file(3);
    std::vector<std::string> expected = testing_support::plain_lines(bytes, max_lines);
    ASSERT_EQ(sink.lines, expected) << "round " << round << ", slots " << max_lines;
    ASSERT_TRUE(sink.pieces_inside_block);
    ASSERT_EQ(load.count, static_cast<std::int64_t>(expected.size()));
    ASSERT_EQ(sink.block_size, sink.bytes_needed()) << "round " << round;
  }
}

}  // namespace
