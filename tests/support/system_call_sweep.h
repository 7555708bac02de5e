#pragma once
// Kills at every system call of a run in turn: strace traces the run once to list its calls,
// then injects SIGKILL at the entry of each, in a run of its own.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

// strace on PATH; "" when it is not installed.
std::string find_strace();

// Why strace cannot trace here (ptrace not permitted), or "" when it can.
std::string why_strace_cannot_trace(const std::string& strace,
                                    const std::filesystem::path& directory);

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs a program in `directory` with those environment variables set and its output thrown
// away; the wait status, or -1 when it had not ended after 60 seconds (it is then killed).
int run_quietly(const std::vector<std::string>& words, const std::filesystem::path& directory,
                const Environment& environment = {});

// One system call of a traced run: its name and which call of that name it was.
struct SweepPoint {
  std::string name;
  int nth = 0;
  std::string line;  // as the trace shows it
};

// The calls of the main thread in a trace of strace -f, from the first whose line holds
// `from` on.
std::vector<SweepPoint> sweep_points(const std::filesystem::path& trace, std::string_view from);

// A call that strace makes fail every time, such as link with EPERM.
struct InjectedFault {
  std::string call;
  std::string error;
};

// The words that run `program` under strace, its trace written to `trace`.
std::vector<std::string> traced(const std::string& strace, const std::filesystem::path& trace,
                                const std::vector<std::string>& program,
                                const std::vector<InjectedFault>& faults = {});

// The words that run `program` under strace, killed at the entry of the point's call; the
// calls `also_traced` go to `trace` with it, so that a test sees which of them came before.
std::vector<std::string> killed_at(const std::string& strace, const SweepPoint& point,
                                   const std::vector<std::string>& program,
                                   const std::vector<InjectedFault>& faults = {},
                                   const std::vector<std::string>& also_traced = {},
                                   const std::filesystem::path& trace = "/dev/null");

}  // namespace testing_support
