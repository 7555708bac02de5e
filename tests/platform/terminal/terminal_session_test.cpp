// A program run on the screen's terminal, in a headless run: everything it writes is shown,
// also what is still on its way through the terminal when its end is seen.

#include "platform/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/processes/process_service.h"
#include "tests/support/current_machine.h"
#include "tests/support/harness.h"

namespace {

using platform::processes::PosixProcessService;
using platform::processes::ProcessEnd;

// The real service, but once the child's end has been seen its terminal has "nothing yet"
// once more before the rest of the output, as a terminal may while the output is on its way.
class LateOutputService : public PosixProcessService {
 public:
  int wait(int process_id, bool block, ProcessEnd& end) override {
    int result = PosixProcessService::wait(process_id, block, end);
    if (end.ended && !end_seen_) {
      end_seen_ = true;
      late_ = true;
    }
    return result;
  }
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override {
    if (late_) {
      late_ = false;
      got = 0;
      return EAGAIN;
    }
    return PosixProcessService::read(handle, buffer, size, got);
  }

 private:
  bool end_seen_ = false;
  bool late_ = false;
};

class ServiceInstalled {
 public:
  explicit ServiceInstalled(platform::processes::ProcessService* service)
      : previous_(platform::processes::install_process_service(service)) {}
  ~ServiceInstalled() { platform::processes::install_process_service(previous_); }
  ServiceInstalled(const ServiceInstalled&) = delete;
  ServiceInstalled& operator=(const ServiceInstalled&) = delete;

 private:
  platform::processes::ProcessService* previous_;
};

std::string row_of(const platform::Framebuffer& screen, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column)
    text += static_cast<char>(screen.cell_character(row, column));
  return text;
}

bool screen_holds(const platform::Framebuffer& screen, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (row_of(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A few megabytes, then the line that must be seen.
const char* const writer = "seq 1 400000; seq 1 400000 | tr -d '\\n'; echo; echo THE LAST LINE";

TEST(TerminalSession, WhatAProgramWroteLastIsShownAfterItsEnd) {
  for (bool late : {false, true}) {
    testing_support::ScratchDirectory scratch;
    LateOutputService late_service;
    ServiceInstalled installed(late ? &late_service : nullptr);
    int exit_code = -1;
    testing_support::RunResult run = testing_support::run_headless("", [&] {
      platform::terminal::SessionEnd end =
          platform::terminal::run_on_screen(platform::machine(), "sh", {"sh", "-c", writer});
      exit_code = end.end.exit_code;
      return 0;
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_TRUE(screen_holds(run.last_screen, "THE LAST LINE"))
        << (late ? "with the output late" : "as it comes");
  }
}

}  // namespace
