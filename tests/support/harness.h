#pragma once
// Runs the whole program headless in this process, from a script, in a fresh directory, and
// gives back what the user would see and keep: the shots, the last screen, the sounds, the
// exit status. The program's own state (the record store, the settings) stays readable after
// the run.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/framebuffer.h"
#include "platform/options.h"

namespace testing_support {

// The whole of a file's bytes; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A fresh directory that is current while the object lives.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (bytes as given) under the directory.
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// An environment variable set (or removed, given nothing) while the object lives.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, std::optional<std::string> value);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh state folder ($XDG_STATE_HOME: the journals and the rescue copies) that the runs
// share while the object lives. Without one, every run has a state folder of its own, so that
// a run never finds what another run left, nor anything in the user's home.
class StateDirectory {
 public:
  StateDirectory();
  ~StateDirectory();
  StateDirectory(const StateDirectory&) = delete;
  StateDirectory& operator=(const StateDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // $XDG_STATE_HOME/kelmar and its rescued folder.
  std::filesystem::path journals() const { return path_ / "kelmar"; }
  std::filesystem::path rescued() const { return path_ / "kelmar" / "rescued"; }

 private:
  std::filesystem::path path_;
  EnvironmentVariable state_home_;
  StateDirectory* outer_ = nullptr;
};

// The names of the entries of a directory, not of those below them.
std::set<std::string> names_in(const std::filesystem::path& directory);

struct RunResult {
  int exit_status = 0;
  std::map<std::string, platform::Framebuffer> shots;  // by the name given to `shot`
  platform::Framebuffer screenshot;                    // what --screenshot writes
  platform::Framebuffer last_screen;                   // the screen as the run left it
  std::vector<std::string> sounds;                     // lines of the sound log
  std::string clipboard;                               // its text (UTF-8) at the end
  int bells() const;                                   // bell lines among them
  int attention_signals() const;                       // three 3000 Hz tones each
};

// Runs the program with the script in the current directory. `adjust` may change the
// options (memory figure, adapter class, ...) before the run.
RunResult run_kelmar(const std::string& script,
                     const std::function<void(platform::Options&)>& adjust = {});

// For run_kelmar's `adjust`: the run ends where its script is done as a crash would end it, its
// unsaved changes left in its journal for the next run (a run's end otherwise keeps them as a
// rescue copy and ends the journal, as Quit does).
void end_as_a_crash(platform::Options& options);

// Runs any piece of the program the same way: `program` in place of the whole of it.
RunResult run_headless(const std::string& script, const std::function<int()>& program,
                       const std::function<void(platform::Options&)>& adjust = {});

}  // namespace testing_support
