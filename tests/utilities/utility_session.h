#pragma once
// One run of a companion utility on a pseudo-terminal, as the tool runner runs it, answered
// key by key.

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/processes/processes.h"

namespace testing_support {

// One run of a utility: what it wrote, and keys typed once a text has appeared.
class Session {
 public:
  explicit Session(const std::string& utility, int rows = 30) {
    int error = 0;
    child_ = table_.start_on_terminal(std::string(KELMAR_UTILITIES_DIRECTORY) + "/" + utility,
                                      {utility}, {"TERM=xterm", "LANG=C.UTF-8"}, {rows, 80}, error);
    EXPECT_NE(child_, 0) << utility << ": " << error;
  }

  // Waits for the text to appear after what was taken so far; false after a few seconds.
  bool expect(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      std::size_t found = output_.find(text, taken_);
      if (found != std::string::npos) {
        taken_ = found + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline || !read_some()) return false;
    }
  }

  void type(const std::string& keys) { table_.write_keys(child_, keys.data(), keys.size()); }

  // Answers a prompt with a line.
  void answer(const std::string& prompt, const std::string& line) {
    EXPECT_TRUE(expect(prompt)) << "no prompt " << prompt << " in:\n" << output_;
    type(line + "\r");
  }

  // The key that every utility waits for at its end; then its exit, or -1 when it did not
  // start or did not end within a few seconds (it is ended then).
  int finish() {
    EXPECT_TRUE(expect("Press any key to continue.")) << output_;
    type(" ");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && read_some()) {
    }
    return end_by(deadline).exit_code;
  }

  const std::string& output() const { return output_; }
  // Sends the utility a signal that ends it, and waits for its end. The signal goes to its
  // process group, which its keeper leads: both go at once.
  void kill_with(int signal_number) {
    if (child_ == 0) return;
    ::kill(-table_.process_id_of(child_), signal_number);
    end_by(std::chrono::steady_clock::now() + std::chrono::seconds(10));
  }

 private:
  // False at the end of the output and on a read error; a child that is not running has none.
  bool read_some() {
    table_.wait_for_output(child_, 50);
    char buffer[4096];
    std::size_t got = 0;
    int error = table_.read_output(child_, buffer, sizeof buffer, got);
    if (error == EAGAIN || error == EWOULDBLOCK) return true;
    if (error != 0 || got == 0) return false;
    output_.append(buffer, got);
    return true;
  }

  // Waits for the child's end until the deadline, and then ends it.
  platform::processes::ProcessEnd end_by(std::chrono::steady_clock::time_point deadline) {
    if (child_ == 0) return {};
    while (!table_.look(child_).ended) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the utility did not end:\n" << output_;
        platform::processes::ProcessEnd end = table_.end(child_);
        child_ = 0;
        return end;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    platform::processes::ProcessEnd end = table_.wait(child_);
    child_ = 0;
    return end;
  }

  platform::processes::ProcessTable table_;
  int child_ = 0;
  std::string output_;
  std::size_t taken_ = 0;
};

// Whether anything, a dangling link included, has that name.
inline bool present(const std::filesystem::path& path) {
  return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
}

}  // namespace testing_support
