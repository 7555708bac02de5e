/*
 * Gives file tests a machine, an empty directory and helpers that write and read its files
 * directly, past the channels under test. The machine is a member, so it exists before the
 * directory is made and is still there when the channels are closed at the end.
 */
#pragma once
// The channels of a run under way, over a fresh directory of their own for each test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "app/runtime.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"

namespace testing_support {

class Channels : public testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run side by side apart.
    directory_ = std::filesystem::temp_directory_path() /
                 ("kelmar-channels-" + std::to_string(::getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
  }
  void TearDown() override {
    // Channels left open by a test are closed before their files go; closing one that is not open
    // does no harm.
    for (int channel = 1; channel <= 9; ++channel) runtime::close_file(channel);
    std::filesystem::remove_all(directory_);
  }

  std::string path(const std::string& name) const { return (directory_ / name).string(); }

  // The channels are those of the run under way.
  platform::Machine machine_{platform::Options{}, platform::make_headless_backend()};

  void put(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes can be read back at
    // once.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string get(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Subdirectories are listed too, by bare name and in sorted order.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  // Writes two lines to a file as an index is written.
  runtime::FileStatus write_two_lines(const std::string& name, const std::string& backup = "") {
    // Channel 3 must be free. An empty backup name means a plain open for output.
    runtime::FileStatus status =
        backup.empty() ? runtime::open_file(3, path(name), runtime::FileMode::output)
                       : runtime::open_file_keeping_backup(3, path(name), path(backup));
    if (!status.ok()) return status;
    runtime::write_line(3, "first");
    runtime::write_line(3, "second");
    // The results of the writes are not looked at, so the caller learns of a failure from the open
    // or the close.
    return runtime::close_file(3);
  }

  std::filesystem::path directory_;
};

}  // namespace testing_support
