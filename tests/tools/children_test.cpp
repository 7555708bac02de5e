// What the program starts, run as its user runs it: nothing it started outlives it however it
// ends, a child sees none of its descriptors, and a shell's endless output neither stops the
// headless clock nor holds a run whose script is done.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/records.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_support::after_about;
using testing_support::EnvironmentVariable;
using testing_support::ScratchDirectory;

// Running, and not a zombie that only waits for a parent to reap it.
bool running(int process_id) {
  std::ifstream stat("/proc/" + std::to_string(process_id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

// A signal takes a moment to end a process that is not our child, and one that ignores the
// polite ones is forced only after half a second.
bool gone_soon(int process_id) {
  for (int tries = 0; tries < 2000 && running(process_id); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !running(process_id);
}

// The number a script writes into a file, once it is there.
int number_in(const ScratchDirectory& directory, const std::string& name,
              std::chrono::seconds patience = std::chrono::seconds(20)) {
  Clock::time_point deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    std::string text = directory.read(name);
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// Processes a failing test leaves running go with it.
class Leftovers {
 public:
  ~Leftovers() {
    for (int process_id : processes_) {
      if (process_id > 0 && running(process_id)) ::kill(process_id, SIGKILL);
    }
  }
  void add(int process_id) { processes_.push_back(process_id); }

 private:
  std::vector<int> processes_;
};

void write_program(const ScratchDirectory& directory, const std::string& name,
                   const std::string& text) {
  directory.write(name, text);
  fs::permissions(directory.path() / name, fs::perms(0755));
}

// /bin/sh as the command interpreter of the runs in this process, with the prompt "READY> "
// from its start-up file in the directory, which is its home.
struct ShellWithAPrompt {
  explicit ShellWithAPrompt(const ScratchDirectory& directory)
      : home("HOME", directory.path().string()),
        start_up_file("ENV", (directory.path() / ".shrc").string()) {
    directory.write(".shrc", "PS1='READY> '\n");
  }
  EnvironmentVariable comspec{"COMSPEC", std::nullopt};
  EnvironmentVariable shell{"SHELL", "/bin/sh"};
  EnvironmentVariable home;
  EnvironmentVariable start_up_file;
};

// The program itself, headless, in the directory, with the script; the run's environment with
// `changes` ("NAME=value") over it.
pid_t start_kelmar(const ScratchDirectory& directory, const std::string& script,
                   const std::vector<std::string>& options = {},
                   const std::vector<std::string>& changes = {}) {
  directory.write("script.txt", script);
  std::vector<std::string> words = {"kelmar", "--headless", "--script", "script.txt"};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<std::string> environment = changes;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    bool changed = false;
    for (const std::string& change : changes) {
      changed = changed || text.substr(0, text.find('=')) == change.substr(0, change.find('='));
    }
    if (!changed) environment.push_back(text);
  }
  std::vector<char*> word_pointers;
  for (std::string& word : words) word_pointers.push_back(word.data());
  word_pointers.push_back(nullptr);
  std::vector<char*> environment_pointers;
  for (std::string& entry : environment) environment_pointers.push_back(entry.data());
  environment_pointers.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.path().c_str()) != 0) ::_exit(126);
    ::execve(KELMAR_PROGRAM, word_pointers.data(), environment_pointers.data());
    ::_exit(127);
  }
  return child;
}

// How the program ended, or nothing when it was still running at the deadline (it is killed).
std::optional<int> ended_within(pid_t child, std::chrono::seconds patience) {
  Clock::time_point deadline = Clock::now() + patience;
  int status = 0;
  while (Clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return std::nullopt;
}

// Jobs of every kind for an interactive bash, which puts each in a process group of its own,
// apart from the shell's: one that ignores the polite signals, one under nohup, one in a
// session of its own, a daemon whose parent ended at once, and one in the foreground that the
// shell waits for. Read by the shell itself (typing them all would take long); the foreground
// one notes itself and says so once every other one runs.
const std::vector<std::string> job_names = {"trapped", "nohup", "own_session", "daemon",
                                            "foreground"};

std::string start_the_jobs(const ScratchDirectory& directory) {
  directory.write(".bashrc", "PS1='READY> '\n");
  directory.write("jobs",
                  "(trap '' HUP TERM; exec sh -c 'echo $$ > trapped; exec sleep 301') &\n"
                  "nohup sh -c 'echo $$ > nohup; exec sleep 302' > /dev/null 2>&1 &\n"
                  "setsid sh -c 'echo $$ > own_session; exec sleep 303' &\n"
                  "(setsid sh -c 'echo $$ > daemon; exec sleep 306' &)\n"
                  "trap '' HUP TERM INT; sh -c '"
                  "until [ -s trapped ] && [ -s nohup ] && [ -s own_session ] && [ -s daemon ]; "
                  "do sleep 0.01; done; echo $$ > foreground; echo ALL STARTED; exec sleep 304'\n");
  return "key Alt+O\nwait 200 for READY>\ntype . ./jobs\nkey Enter\nwait 200 for ALL STARTED\n";
}

// Each job named in `names` was started and is gone soon.
void expect_gone(const ScratchDirectory& directory, const std::vector<std::string>& names,
                 const std::string& how) {
  Leftovers leftovers;
  for (const std::string& name : names) {
    int process_id = number_in(directory, name, std::chrono::seconds(1));
    leftovers.add(process_id);
    ASSERT_GT(process_id, 0) << how << ": " << name << " never started";
    EXPECT_TRUE(gone_soon(process_id)) << how << ": " << name;
  }
}

TEST(Children, EveryJobOfTheShellEndsWithTheRunEvenOnesThatIgnoreTheHangUp) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to start jobs in";
  ScratchDirectory directory;
  directory.write("kelmar.idx", testing_support::numbered_index(2));
  EnvironmentVariable comspec("COMSPEC", std::nullopt);
  EnvironmentVariable shell("SHELL", "/bin/bash");
  EnvironmentVariable home("HOME", directory.path().string());
  testing_support::RunResult run = testing_support::run_kelmar(
      after_about(start_the_jobs(directory)), [](platform::Options& options) {
        options.longest_wait_after_script = std::chrono::milliseconds(200);
      });
  EXPECT_EQ(run.exit_status, 0);
  expect_gone(directory, job_names, "the run's end");
}

// A SIGKILL gives the program no time of its own: what it started goes all the same, every
// job of the shell and what a printer command started in a session of its own.
TEST(Children, EverythingTheProgramStartedEndsWhenItIsKilled) {
  if (!fs::exists("/bin/bash")) GTEST_SKIP() << "no /bin/bash to start jobs in";
  ScratchDirectory shell_run;
  shell_run.write("kelmar.idx", testing_support::numbered_index(2));
  pid_t kelmar = start_kelmar(shell_run, after_about(start_the_jobs(shell_run)) + "wait 2000\n", {},
                              {"SHELL=/bin/bash", "COMSPEC=", "HOME=" + shell_run.path().string()});
  ASSERT_GT(number_in(shell_run, "foreground"), 0) << "the jobs never started";
  ::kill(kelmar, SIGKILL);
  ASSERT_TRUE(ended_within(kelmar, std::chrono::seconds(10)));
  expect_gone(shell_run, job_names, "the shell's jobs");

  ScratchDirectory printer_run;
  printer_run.write("kelmar.idx", testing_support::numbered_index(3));
  write_program(printer_run, "printer.sh",
                "#!/bin/sh\n"
                "trap '' HUP TERM\n"
                "setsid sh -c 'trap \"\" HUP TERM; echo $$ > own_session; exec sleep 307' &\n"
                "until [ -s own_session ]; do sleep 0.01; done\n"
                "echo $$ > printer\n"
                "cat > /dev/null\n");
  kelmar =
      start_kelmar(printer_run, "key Space\nkey Alt+P\nkey i\n", {"--printer", "|./printer.sh"});
  ASSERT_GT(number_in(printer_run, "printer"), 0) << "the printout never started";
  ::kill(kelmar, SIGKILL);
  ASSERT_TRUE(ended_within(kelmar, std::chrono::seconds(10)));
  expect_gone(printer_run, {"printer", "own_session"}, "a printer command's");
}

// A job in a session of its own ends with the shell that started it, not only with the run.
TEST(Children, AJobInASessionOfItsOwnEndsWithTheShell) {
  ScratchDirectory directory;
  directory.write("kelmar.idx", testing_support::numbered_index(2));
  ShellWithAPrompt shell(directory);
  // Sourced, as typing it would take long.
  directory.write("job",
                  "setsid sh -c 'echo $$ > own_session; exec sleep 1239' &\n"
                  "until [ -s own_session ]; do sleep 0.01; done; echo STARTED\n");
  int job = 0;
  bool ran_after_the_shell = false;
  testing_support::RunResult run = testing_support::run_kelmar(
      after_about("key Alt+O\nwait 200 for READY>\ntype . ./job\nkey Enter\n"
                  "wait 200 for STARTED\ntype exit\nkey Enter\nwait 200 for Utilities\n"
                  "shot back\n"),
      [&](platform::Options& options) {
        options.on_shot = [&](const std::string&, const platform::Framebuffer&) {
          job = number_in(directory, "own_session", std::chrono::seconds(1));
          ran_after_the_shell = job > 0 && running(job);
        };
      });
  Leftovers leftovers;
  leftovers.add(job);
  EXPECT_EQ(run.exit_status, 0);
  ASSERT_GT(job, 0) << "the job never started";
  EXPECT_FALSE(ran_after_the_shell) << "the job outlived its shell";
}

// The file that makes EXIT known to the shell is nowhere once the program has gone, even when
// it was killed outright.
TEST(Children, TheShellsStartUpHelperIsGoneWhenTheProgramIsKilled) {
  ScratchDirectory directory;
  directory.write("kelmar.idx", testing_support::numbered_index(2));
  directory.write(".shrc", "PS1='READY> '\n");
  directory.write("note", "echo \"$ENV\" > helper; echo $$ > shell\n");
  pid_t kelmar = start_kelmar(
      directory, "key Space\nkey Alt+O\nwait 200 for READY>\ntype . ./note\nkey Enter\nwait 400\n",
      {},
      {"SHELL=/bin/sh", "COMSPEC=", "HOME=" + directory.path().string(),
       "ENV=" + (directory.path() / ".shrc").string()});
  Leftovers leftovers;
  int shell = number_in(directory, "shell");
  leftovers.add(shell);
  std::string helper = directory.read("helper");
  ASSERT_FALSE(helper.empty());
  helper.pop_back();
  ASSERT_FALSE(helper.empty()) << "ENV names the helper";
  EXPECT_TRUE(fs::exists(helper)) << helper;
  ::kill(kelmar, SIGKILL);
  ASSERT_TRUE(ended_within(kelmar, std::chrono::seconds(10)));
  EXPECT_TRUE(gone_soon(shell)) << "the shell hangs up with its terminal";
  EXPECT_FALSE(fs::exists(helper)) << helper;
}

// The descriptors open in this process that were not opened close-on-exec: a child inherits
// them from the test's own start, not from the program.
std::set<int> inherited_descriptors() {
  std::set<int> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    int descriptor = std::atoi(entry.path().filename().c_str());
    int flags = ::fcntl(descriptor, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) found.insert(descriptor);
  }
  return found;
}

// The lines of `ls -l /proc/self/fd` that are neither the standard three, nor inherited, nor
// the directory ls itself reads.
std::vector<std::string> foreign_descriptors(const std::string& listing,
                                             const std::set<int>& inherited) {
  static const std::regex entry(R"((\d+) -> (.*))");
  std::vector<std::string> foreign;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_search(line, match, entry)) continue;
    int descriptor = std::stoi(match[1]);
    std::string target = match[2];
    if (descriptor <= 2 || inherited.count(descriptor) != 0) continue;
    if (std::regex_match(target, std::regex(R"(/proc/\d+/fd)"))) continue;
    foreign.push_back(line);
  }
  return foreign;
}

TEST(Children, AChildSeesNoneOfTheProgramsDescriptors) {
  struct Case {
    const char* name;
    std::string script;
    std::string printer;
  };
  const std::vector<Case> cases = {
      {"the command interpreter", "key Alt+O\nwait 20\n", ""},
      {"a printer command", "key Alt+P\nkey i\nwait 20\n", "|./lister.sh"},
  };
  for (const Case& test : cases) {
    ScratchDirectory directory;
    directory.write("kelmar.idx", testing_support::numbered_index(2));
    write_program(directory, "lister.sh",
                  "#!/bin/sh\nls -l /proc/self/fd > listing.tmp\nmv listing.tmp listing\n"
                  "cat > /dev/null\n");
    EnvironmentVariable comspec("COMSPEC", (directory.path() / "lister.sh").string());
    std::set<int> inherited = inherited_descriptors();
    testing_support::RunResult run =
        testing_support::run_kelmar(after_about(test.script), [&](platform::Options& options) {
          if (!test.printer.empty()) options.printer_target = test.printer;
        });
    std::string listing = directory.read("listing");
    ASSERT_FALSE(listing.empty()) << test.name;
    EXPECT_EQ(foreign_descriptors(listing, inherited), std::vector<std::string>{})
        << test.name << ":\n"
        << listing;
  }
}

// `yes` writes without pause: the waits of the script still pass, the keys after them come,
// and a script that is done while it runs ends the run at the longest wait, which the test
// makes short. Run in a child of the test, so that a run that never ends is ended.
TEST(Children, AShellProgramThatWritesWithoutPauseNeitherStopsTimeNorHoldsTheRun) {
  struct Case {
    const char* name;
    std::string script;
    bool leaves_the_shell;
  };
  const std::vector<Case> cases = {
      {"keys after the wait",
       "wait 3\nkey Ctrl+C\nwait 200 for READY>\ntype echo after > after; exit\nkey Enter\n", true},
      {"the script ends while it writes", "wait 5\n", false},
  };
  for (const Case& test : cases) {
    ScratchDirectory directory;
    directory.write("kelmar.idx", testing_support::numbered_index(2));
    ShellWithAPrompt shell(directory);
    pid_t kelmar = ::fork();
    if (kelmar == 0) {
      testing_support::RunResult run = testing_support::run_kelmar(
          after_about("key Alt+O\nwait 200 for READY>\ntype yes\nkey Enter\n" + test.script),
          [](platform::Options& options) {
            options.longest_wait_after_script = std::chrono::milliseconds(500);
          });
      ::_exit(run.exit_status);
    }
    std::optional<int> status = ended_within(kelmar, std::chrono::seconds(30));
    ASSERT_TRUE(status) << test.name << ": the run never ended";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << test.name;
    if (test.leaves_the_shell) {
      EXPECT_EQ(directory.read("after"), "after\n") << test.name;
    }
  }
}

}  // namespace
