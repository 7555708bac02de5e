#include "platform/processes/process_tree.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

namespace platform::processes {
namespace {

using Clock = std::chrono::steady_clock;

// How long the processes asked to end get before they are forced, and how long the forced
// ones are looked for (one in an uninterruptible wait may take a moment).
constexpr auto grace_period = std::chrono::milliseconds(500);
constexpr auto forcing_period = std::chrono::seconds(2);
constexpr auto step = std::chrono::milliseconds(5);

// The fields of /proc/PID/stat after the command name, which may hold blanks and parentheses.
bool read_process(int process_id, ProcessInfo& info) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", process_id);
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return false;
  char text[1024];
  std::size_t length = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[length] = '\0';
  std::string line(text, length);
  std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return false;
  char state = 0;
  int parent = 0;
  int group = 0;
  int session = 0;
  if (std::sscanf(line.c_str() + name_end + 1, " %c %d %d %d", &state, &parent, &group, &session) !=
      4) {
    return false;
  }
  info = {process_id, parent, group, session, state == 'Z' || state == 'X'};
  return true;
}

std::vector<ProcessInfo> all_processes() {
  std::vector<ProcessInfo> found;
  DIR* directory = ::opendir("/proc");
  if (directory == nullptr) return found;
  while (const dirent* entry = ::readdir(directory)) {
    char* end = nullptr;
    long number = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || number <= 0) continue;
    ProcessInfo info;
    if (read_process(static_cast<int>(number), info)) found.push_back(info);
  }
  ::closedir(directory);
  return found;
}

bool descends(int process_id, int ancestor, const std::unordered_map<int, int>& parent_of) {
  // A bound on the walk, should the links change under it into a loop.
  for (int steps = 0; steps < 4096 && process_id > 1; ++steps) {
    if (process_id == ancestor) return true;
    auto parent = parent_of.find(process_id);
    if (parent == parent_of.end()) return false;
    process_id = parent->second;
  }
  return process_id == ancestor;
}

std::unordered_map<int, int> parents(const std::vector<ProcessInfo>& all) {
  std::unordered_map<int, int> parent_of;
  for (const ProcessInfo& info : all) parent_of[info.process_id] = info.parent;
  return parent_of;
}

}  // namespace

void become_subreaper() {
  static bool done = false;
  if (done) return;
  done = true;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

std::vector<ProcessInfo> processes_below_us() {
  std::vector<ProcessInfo> all = all_processes();
  std::unordered_map<int, int> parent_of = parents(all);
  int self = ::getpid();
  std::vector<ProcessInfo> below;
  for (const ProcessInfo& info : all) {
    if (info.process_id != self && descends(info.process_id, self, parent_of))
      below.push_back(info);
  }
  return below;
}

bool descends_from(const ProcessInfo& process, int ancestor, const std::vector<ProcessInfo>& all) {
  return descends(process.process_id, ancestor, parents(all));
}

void end_processes(
    const std::function<bool(const ProcessInfo&, const std::vector<ProcessInfo>&)>& chosen,
    const std::function<bool(int process_id)>& spared) {
  int self = ::getpid();
  // Once chosen, a process stays chosen: its parent may end first and hand it to us.
  std::set<int> family;
  std::set<int> asked;
  Clock::time_point forcing_from = Clock::now() + grace_period;
  for (;;) {
    std::vector<ProcessInfo> below = processes_below_us();
    std::vector<int> living;
    for (const ProcessInfo& info : below) {
      if (family.count(info.process_id) == 0 && !chosen(info, below)) continue;
      family.insert(info.process_id);
      if (!info.zombie) {
        living.push_back(info.process_id);
      } else if (info.parent == self && !spared(info.process_id)) {
        ::waitpid(info.process_id, nullptr, WNOHANG);
      }
    }
    if (living.empty()) return;
    Clock::time_point now = Clock::now();
    if (now >= forcing_from + forcing_period) return;
    bool forcing = now >= forcing_from;
    for (int process_id : living) {
      if (forcing) {
        ::kill(process_id, SIGKILL);
      } else if (asked.insert(process_id).second) {
        // A hang-up ends an interactive shell, which takes no notice of SIGTERM.
        ::kill(process_id, SIGHUP);
        ::kill(process_id, SIGTERM);
        ::kill(process_id, SIGCONT);
      }
    }
    std::this_thread::sleep_for(step);
  }
}

}  // namespace platform::processes
