#pragma once
// Runs one piece of the program headless, on a light grey work area with black text, from a
// script, and gives back what the user saw and heard. For the editor and the dialogs that
// sit on it, without the menus and commands around them.

#include <functional>
#include <string>

#include "tests/support/harness.h"

namespace edit_testing {

struct HeadlessRun : testing_support::RunResult {
  bool finished = false;  // the body returned before the script ran out
};

// The editor's settings are reset before the body runs.
HeadlessRun run_headless(const std::string& script, const std::function<void()>& body);

// Screen y of an output-window y.
inline int screen_y(int window_y) {
  return window_y + 20;
}

}  // namespace edit_testing
