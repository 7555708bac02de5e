#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/script.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/end_signals.h"

namespace platform {
namespace {

constexpr int exit_bad_script = 2;
constexpr int exit_bad_start = 1;

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void on_write_past_size_limit(int) {}

// A write past the file size limit (ulimit -f) then fails with EFBIG and is reported as a
// full disk is, instead of the signal ending the run and the records in memory with it. A
// handler that does nothing rather than SIG_IGN: a program started from here gets the
// default back at its exec.
void fail_writes_past_the_size_limit() {
  struct sigaction action {};
  action.sa_handler = on_write_past_size_limit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

int run_program(const Options& options, const std::function<int()>& program) {
  fail_writes_past_the_size_limit();
  std::unique_ptr<ScriptPlayer> player;
  std::string script = options.script_text;
  if (!options.script_path.empty()) {
    std::optional<std::string> text = read_whole_file(options.script_path);
    if (!text) {
      std::fprintf(stderr, "kelmar: cannot read the script %s\n", options.script_path.c_str());
      return exit_bad_script;
    }
    script = *text;
  }
  if (!script.empty()) {
    std::string error;
    std::optional<std::vector<ScriptAction>> actions = parse_script(script, error);
    if (!actions) {
      std::fprintf(stderr, "kelmar: script %s\n", error.c_str());
      return exit_bad_script;
    }
    player = std::make_unique<ScriptPlayer>(std::move(*actions));
  }

  std::unique_ptr<Backend> backend;
  if (options.headless) {
    backend = make_headless_backend();
  } else {
    std::string error;
    backend = make_sdl_backend(error);
    if (!backend) {
      std::fprintf(stderr, "kelmar: cannot open a window: %s (try --headless)\n", error.c_str());
      return exit_bad_start;
    }
  }

  // After the backend, which may have put handlers of its own in place.
  system::install_end_signals();
  Machine machine(options, std::move(backend), std::move(player));
  int status = 0;
  bool ended_while_running = false;
  try {
    status = program();
  } catch (const RunEnded& ended) {
    status = ended.exit_status;
    ended_while_running = true;
  }
  if (!options.screenshot_path.empty()) {
    // A run that quit has put the text screen up on its way out; the picture the user saw
    // last is the graphics one it left.
    bool show_last_graphics = !ended_while_running && machine.last_graphics_picture &&
                              machine.screen.mode() == runtime::ScreenMode::text_80x25;
    machine.take_shot(options.screenshot_path,
                      show_last_graphics ? *machine.last_graphics_picture : machine.screen);
  }
  if (options.on_run_end) options.on_run_end(machine);
  return status;
}

int run_main(int argc, char** argv, const std::function<int()>& program) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  std::optional<Options> options = parse_options(arguments, error);
  if (!options) {
    std::fprintf(stderr,
                 "kelmar: %s\n"
                 "usage: kelmar [--headless] [--script FILE] [--screenshot FILE]\n"
                 "              [--sound-log FILE] [--printer TARGET] [--memory BYTES]\n",
                 error.c_str());
    return exit_bad_script;
  }
  return run_program(*options, program);
}

}  // namespace platform
