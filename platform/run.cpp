#include "platform/run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/options.h"
#include "platform/printer/print_service.h"
#include "platform/script.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/settings_file.h"
#include "platform/system/brought_files.h"
#include "platform/system/end_signals.h"
#include "platform/system/xdg_dirs.h"

namespace platform {
namespace {

constexpr int exit_bad_script = 2;
constexpr int exit_usage = 2;
constexpr int exit_bad_start = 1;

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A FILE given on the command line is opened as Read opens a file: a regular file that can be
// read. What is wrong, in one line; "" when it can be loaded.
std::string problem_with_index_file(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return "cannot open " + path + ": " + std::strerror(errno);
  struct stat status {};
  bool regular = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  ::close(descriptor);
  if (!regular) return "cannot open " + path + ": not a regular file";
  return {};
}

// Makes the folder the run starts in current: DIR, the folder of FILE (which becomes the index
// loaded at start-up), the user's collection folder (made when it is missing) or, with none,
// the current one. Gives back what went wrong, in one line, and whether it is a usage error.
struct StartProblem {
  std::string text;
  bool usage = false;
};

StartProblem enter_start_place(const CommandLine& line, Options& options) {
  std::string directory;
  if (!line.start_path.empty()) {
    struct stat status {};
    if (::stat(line.start_path.c_str(), &status) != 0) {
      return {"cannot open " + line.start_path + ": " + std::strerror(errno)};
    }
    if (S_ISDIR(status.st_mode)) {
      if (line.collection) return {"--collection and a folder cannot go together", true};
      directory = line.start_path;
    } else {
      std::string problem = problem_with_index_file(line.start_path);
      if (!problem.empty()) return {problem};
      std::filesystem::path file = std::filesystem::absolute(line.start_path).lexically_normal();
      options.index_file = file.string();
      directory = file.parent_path().string();
    }
  } else if (line.collection) {
    std::optional<std::string> data = system::xdg_base_directory(system::XdgBase::data);
    if (!data) return {"no folder for the collection: HOME is not set to an absolute path"};
    directory = *data + "/kelmar";
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return {"cannot make the collection folder " + directory + ": " + error.message()};
  }
  if (directory.empty()) return {};
  if (::chdir(directory.c_str()) != 0) {
    return {"cannot start in " + directory + ": " + std::strerror(errno)};
  }
  return {};
}

void on_write_past_size_limit(int) {}

}  // namespace

// A handler that does nothing rather than SIG_IGN: a program started from here gets the
// default back at its exec.
void fail_writes_past_the_size_limit() {
  struct sigaction action {};
  action.sa_handler = on_write_past_size_limit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGXFSZ, &action, nullptr);
}

int run_program(const Options& options, const std::function<int()>& program) {
  // Again for a run that does not come through main, as the tests' runs do.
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
    backend = make_sdl_backend(options.window, error);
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

int run_main(int argc, char** argv, const std::function<int()>& program,
             const std::vector<command_line::SubcommandSummary>& subcommands) {
  CommandLine line =
      parse_command_line(std::vector<std::string>(argv + 1, argv + argc), subcommands);
  take_printer_variable(line, std::getenv("KELMAR_PRINTER"));
  if (line.action == CommandLineAction::show_text) {
    if (std::fputs(line.text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "%s: write error: %s\n", std::string(command_line::program_name).c_str(),
                   std::strerror(errno));
      return exit_usage;
    }
    return 0;
  }
  if (line.action == CommandLineAction::usage_error) {
    std::fputs(line.text.c_str(), stderr);
    return exit_usage;
  }
  // Files named on the command line are the shell's, taken before the start directory changes.
  for (std::string* path :
       {&line.options.script_path, &line.options.screenshot_path, &line.options.sound_log_path}) {
    if (!path->empty()) *path = std::filesystem::absolute(*path).string();
  }
  Options& options = line.options;
  StartProblem problem = enter_start_place(line, options);
  if (problem.usage) {
    std::fputs(usage_error_text(problem.text).c_str(), stderr);
    return exit_usage;
  }
  if (!problem.text.empty()) {
    std::fprintf(stderr, "kelmar: %s\n", problem.text.c_str());
    return exit_usage;
  }
  if (std::optional<std::string> config = system::xdg_base_directory(system::XdgBase::config)) {
    std::vector<std::string> problems;
    SavedSettings saved = read_settings_file(*config + "/kelmar/settings", problems);
    for (const std::string& each : problems) std::fprintf(stderr, "kelmar: %s\n", each.c_str());
    if (options.printer_target.empty()) options.printer_target = saved.printer_target;
    if (!line.scale) options.window.scale = saved.scale.value_or(PictureScale::sharp);
  }
  if (line.scale) options.window.scale = *line.scale;
  if (std::optional<std::string> state = system::xdg_base_directory(system::XdgBase::state)) {
    options.window.state_file = *state + "/kelmar/window";
  }
  if (options.printer_target.empty()) {
    options.has_default_print_queue = printer::print_service_has_default_queue;
  }
  system::BroughtFiles brought = system::brought_files();
  options.brought_help_file = brought.help_file;
  options.brought_tools_directory = brought.tools_directory;
  return run_program(options, program);
}

}  // namespace platform
