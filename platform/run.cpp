#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/processes/termination.h"
#include "platform/script.h"
#include "platform/sdl/sdl_backend.h"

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

}  // namespace

int run_program(const Options& options, const std::function<int()>& program) {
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

  Machine machine(options, std::move(backend), std::move(player));
  int status = 0;
  bool ended_while_running = false;
  try {
    status = program();
  } catch (const RunEnded& ended) {
    // A run ended by SIGTERM or SIGHUP (ended.signal_number) takes this same way out: what
    // follows, and the machine's end, happen for it as for any other.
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
  processes::catch_termination_signals();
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
