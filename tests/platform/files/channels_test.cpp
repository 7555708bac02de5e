// The table of channels: numbers and modes, devices, append, the files that need no channel,
// and the line loader line by line.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "app/runtime/block_load.h"
#include "tests/platform/files/channels_fixture.h"
#include "tests/platform/files/faulty_file_service.h"
#include "tests/support/plain_lines.h"

namespace {

namespace fs = std::filesystem;
using runtime::FileMode;
using testing_support::Channels;
using testing_support::FaultyFileService;
using testing_support::FileCall;
using testing_support::InstalledFileService;

// Every write to /dev/full fails with ENOSPC on Linux, and the test expects that error from the
// close. The channel is free again even so, since the next open on 3 reports ENOTSUP for keeping a
// backup of a device, not a busy channel.
TEST_F(Channels, ADeviceIsWrittenDirectly) {
  ASSERT_TRUE(runtime::open_file(3, "/dev/full", FileMode::output).ok());
  runtime::write_line(3, "lost");
  EXPECT_EQ(runtime::close_file(3).error_number, ENOSPC);
  EXPECT_EQ(runtime::open_file_keeping_backup(3, "/dev/null", path("null.bak")).error_number,
            ENOTSUP);
}

// The line written gets a CR LF of its own and the old content stays in front.
TEST_F(Channels, AppendAddsToTheEnd) {
  put("printer.prn", "page 1\r\n");
  ASSERT_TRUE(runtime::open_file(4, path("printer.prn"), FileMode::append).ok());
  runtime::write_line(4, "page 2");
  EXPECT_TRUE(runtime::close_file(4).ok());
  EXPECT_EQ(get("printer.prn"), "page 1\r\npage 2\r\n");
}

// Channels run from 1 to 9, so 0 and 10 are refused. The order matters: channel 3 is first tried
// unopened, where a write fails but a close succeeds, and then stays open for input, so that
// opening it again gives EBUSY and writing to it EBADF.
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

// A directory does not count as an existing file. Each failing call repeats one that succeeded, so
// its source is already gone.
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

struct Collected : runtime::LineSink {
  std::vector<std::string> lines;
  // The line is copied, because a view need not stay valid after the call.
  void add_line(std::string_view line) override { lines.emplace_back(line); }
};

TEST_F(Channels, LoadLinesReadsTheRestOfTheFile) {
  put("a.idx", "header,x\r\none\r\ntwo\r\nthree\r\n\x1a");
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
  // Reading the field takes "header" and its comma, so the load starts in the middle of the first
  // line and its rest, "x", counts as line one of four. The closing \x1a byte adds no line.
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
  // The open still succeeds; the error shows up in the load, with both its number and its text.
  faulty.fail(FileCall::read, EIO);
  ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
  Collected sink;
  runtime::LineLoad load = runtime::load_lines(3, 100, sink);
  EXPECT_EQ(load.status.error_number, EIO);
  EXPECT_EQ(load.status.error_text, "Input/output error");
  // Channel 9 was never opened, so this load is refused for its channel number.
  EXPECT_EQ(runtime::load_lines(9, 100, sink).status.error_number, EBADF);
}

TEST_F(Channels, LoadLinesStopsReadingWhenTheSlotsAreFull) {
  std::string many;
  for (int line = 0; line < 100000; ++line) many += "line\r\n";
  put("a.idx", many);
  // Both loaders are held to the same limit, each with a fresh service whose count of reads starts
  // at 0.
  for (bool into_one_block : {false, true}) {
    SCOPED_TRACE(into_one_block ? "into one block" : "line by line");
    FaultyFileService counting;
    InstalledFileService installed(counting);
    ASSERT_TRUE(runtime::open_file(3, path("a.idx"), FileMode::input).ok());
    Collected lines;
    testing_support::CollectedBlockLines block;
    runtime::LineLoad load = into_one_block ? runtime::load_lines_into_block(3, 2, block)
                                            : runtime::load_lines(3, 2, lines);
    EXPECT_EQ(load.count, 2);
    // Two lines need 12 of the file's 600,000 bytes, so one read must be enough; going on to the
    // end would show here as further calls.
    EXPECT_EQ(counting.calls(FileCall::read), 1);
    // Channel 3 has to be free for the second pass.
    runtime::close_file(3);
  }
}

}  // namespace
