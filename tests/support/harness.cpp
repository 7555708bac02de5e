/*
 * Runs a program headless inside the test process and copies what it shows and keeps into a
 * RunResult through the callbacks in its options. The scoped objects change process-wide state,
 * the current directory and the environment, and put the former values back when they end, so they
 * must end in the reverse order of their making. A run uses the live StateDirectory if there is
 * one, else one made for that run alone, which is why files of one run do not turn up in the next.
 */
#include "tests/support/harness.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "app/startup.h"
#include "platform/machine.h"
#include "platform/run.h"

namespace testing_support {

std::set<std::string> names_in(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
namespace {

// Shared by scratch folders, state folders and sound logs; with the process id it keeps their
// names apart, also between test processes running side by side.
std::atomic<int> scratch_count{0};
// The innermost live StateDirectory, null when there is none; each one restores the outer one as
// it ends.
StateDirectory* shared_state = nullptr;

}  // namespace

EnvironmentVariable::EnvironmentVariable(const char* name, std::optional<std::string> value)
    : name_(name) {
  // Copied before setenv or unsetenv, since the pointer from getenv may not survive the change.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

EnvironmentVariable::~EnvironmentVariable() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path()) {
  path_ = std::filesystem::temp_directory_path() /
          ("kelmar-test-" + std::to_string(getpid()) + "-" + std::to_string(scratch_count++));
  // Process ids come round again, so a dead process may have left a folder of this name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The process leaves the folder before it is removed; the error_code overloads keep the
  // destructor from throwing.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

StateDirectory::StateDirectory()
    : path_(std::filesystem::temp_directory_path() /
            ("kelmar-state-" + std::to_string(getpid()) + "-" + std::to_string(scratch_count++))),
      state_home_("XDG_STATE_HOME", path_.string()),
      outer_(shared_state) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  shared_state = this;
}

StateDirectory::~StateDirectory() {
  shared_state = outer_;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary);
  out << bytes;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ScratchDirectory::read(const std::string& name) const {
  return read_file(path_ / name);
}

namespace {

int count_sounds(const std::vector<std::string>& sounds, const std::string& kind) {
  int count = 0;
  for (const std::string& line : sounds) {
    if (line.find(kind) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace

int RunResult::bells() const {
  return count_sounds(sounds, " bell ");
}

int RunResult::attention_signals() const {
  // Whole signals only: 7 such tones count as 2.
  return count_sounds(sounds, " tone 3000 ") / 3;
}

RunResult run_kelmar(const std::string& script,
                     const std::function<void(platform::Options&)>& adjust) {
  return run_headless(script, app::run_kelmar, adjust);
}

void end_as_a_crash(platform::Options& options) {
  options.script_end = platform::ScriptEnd::as_crash;
}

RunResult run_headless(const std::string& script, const std::function<int()>& program,
                       const std::function<void(platform::Options&)>& adjust) {
  RunResult result;
  platform::Options options;
  options.headless = true;
  options.script_text = script.empty() ? "# nothing\n" : script;
  // A label rather than a file: on_shot knows the final screenshot by it and files other shots
  // under their own names.
  options.screenshot_path = "(last screen)";
  std::filesystem::path sound_log =
      std::filesystem::temp_directory_path() /
      ("kelmar-sounds-" + std::to_string(getpid()) + "-" + std::to_string(scratch_count++) + "-" +
       std::to_string(std::random_device{}()));
  options.sound_log_path = sound_log.string();
  options.on_shot = [&result](const std::string& file, const platform::Framebuffer& screen) {
    if (file == "(last screen)") {
      result.screenshot = screen;
    } else {
      result.shots.insert_or_assign(file, screen);
    }
  };
  options.on_run_end = [&result](const platform::Machine& machine) {
    result.last_screen = machine.screen;
    result.clipboard = machine.backend().clipboard_text();
  };
  if (adjust) adjust(options);
  std::optional<StateDirectory> own_state;
  // Made before the run and ended after it, because the run finds its state folder through the
  // environment variable this object sets.
  if (shared_state == nullptr) own_state.emplace();
  result.exit_status = platform::run_program(options, program);
  own_state.reset();
  std::ifstream log(sound_log);
  for (std::string line; std::getline(log, line);) result.sounds.push_back(line);
  log.close();
  std::filesystem::remove(sound_log);
  return result;
}

}  // namespace testing_support
