// Start-up as whole processes, in paired runs next to programs that do nothing more than start
// (ours and theirs one right after the other, again and again, the first taking turns; the
// medians and the spread of the pairs' ratios are shown):
//   - `kelmar --version`, `kelmar find` on an index of 10 records and a headless run
//     (`kelmar --headless --script EMPTY`, which starts, draws its first screen and ends), each
//     next to a plain C++ hello world; a start takes about a millisecond, so each figure is the
//     time a start takes in a row of 20;
//   - the window's first picture (kelmar_first_picture, SDL's dummy driver unless
//     SDL_VIDEODRIVER says otherwise) next to the least SDL program that shows one picture,
//     and next to the same start-up with SDL linked to the program as it was before;
//   - the window's first picture on a real X server, an Xvfb of the bench's own, next to the
//     least SDL program that opens a 640 x 480 window and presents one cleared picture, with
//     the files each opens and the X connections each makes (when strace is there to count).
// $KELMAR_BENCH_RUNS sets the number of paired runs (15; at least 17 on the X server).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_records.h"

namespace {

namespace fs = std::filesystem;

constexpr int starts_in_a_row = 20;

// The milliseconds one start of the program takes, in a row of starts.
double per_start_ms(const std::vector<std::string>& program) {
  return bench::timed_ms([&] {
           for (int start = 0; start < starts_in_a_row; ++start) bench::run_tool(program);
         }) /
         starts_in_a_row;
}

void compare_starts(const std::string& what, const std::vector<std::string>& ours,
                    const std::string& goal, int runs) {
  const std::vector<std::string> hello = {KELMAR_HELLO};
  bench::print_figure(
      what,
      bench::paired_medians(
          runs, [&] { return per_start_ms(ours); }, [&] { return per_start_ms(hello); }),
      "bench/kelmar_hello (a plain C++ hello world, a start in a row of 20)", goal);
}

void compare(const std::string& what, const std::vector<std::string>& ours,
             const std::vector<std::string>& anchor, const std::string& anchor_shown,
             const std::string& goal, int runs) {
  bench::print_figure(
      what,
      bench::paired_medians(
          runs, [&] { return bench::timed_tool(ours); }, [&] { return bench::timed_tool(anchor); }),
      anchor_shown, goal);
}

// An Xvfb of the bench's own, on a display number it finds free itself; ended with the object.
class VirtualX {
 public:
  VirtualX() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    const std::string descriptor = std::to_string(ready[1]);
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(ready[0]);
      int quiet = ::open("/dev/null", O_RDWR);
      ::dup2(quiet, STDOUT_FILENO);
      ::dup2(quiet, STDERR_FILENO);
      ::execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1920x1080x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    char got[16];
    pollfd waiting{ready[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && ::poll(&waiting, 1, 30'000) > 0) {
      ssize_t count = ::read(ready[0], got, sizeof got);
      if (count <= 0) break;
      number.append(got, static_cast<std::size_t>(count));
    }
    ::close(ready[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }
  ~VirtualX() {
    if (server_ <= 0) return;
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;
  const std::string& name() const { return name_; }

 private:
  pid_t server_ = -1;
  std::string name_;
};

// The files a program opens and the X connections it makes, as strace sees them.
struct Footprint {
  int files = 0;
  int x_connections = 0;
};

std::optional<Footprint> footprint(const std::vector<std::string>& program,
                                   const std::filesystem::path& trace) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return std::nullopt;
  std::string command = "strace -f -qq -e trace=openat,connect -o '" + trace.string() + "'";
  for (const std::string& word : program) command += " '" + word + "'";
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return std::nullopt;
  Footprint found;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    bool failed = line.find(" = -1 ") != std::string::npos;
    if (line.find("openat(") != std::string::npos && !failed) ++found.files;
    if (line.find("connect(") != std::string::npos && line.find("X11-unix") != std::string::npos &&
        !failed) {
      ++found.x_connections;
    }
  }
  return found;
}

}  // namespace

int main() {
  const int runs = bench::paired_run_count();
  const fs::path& directory = bench::bench_directory("startup");
  const std::string script = (directory / "empty.script").string();
  std::ofstream{script};
  const std::string index = (directory / "ten.idx").string();
  bench::make_index_file(index, 10);
  fs::current_path(directory);
  compare_starts("start-up: kelmar --version", {KELMAR_PROGRAM, "--version"}, "2.0", runs);
  compare_starts("start-up: kelmar find on an index of 10 records",
                 {KELMAR_PROGRAM, "find", "soup", index}, "2.0", runs);
  compare_starts("start-up of a headless run, to its end",
                 {KELMAR_PROGRAM, "--headless", "--script", script}, "2.5", runs);
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  compare("start-up in a window, to the first picture shown (SDL_VIDEODRIVER=" +
              std::string(std::getenv("SDL_VIDEODRIVER")) + ")",
          {KELMAR_FIRST_PICTURE, directory.string()}, {KELMAR_HELLO_WINDOW},
          "bench/kelmar_hello_window (one 640 x 480 picture presented)", "-", runs);
  compare("start-up in a window, to the first picture shown, next to SDL mapped at the start",
          {KELMAR_FIRST_PICTURE, directory.string()},
          {KELMAR_FIRST_PICTURE_SDL_LINKED, directory.string()},
          "bench/kelmar_first_picture_sdl_linked (the same, SDL linked as before)", "1.0", runs);

  VirtualX server;
  if (server.name().empty()) {
    std::printf("no Xvfb: the first picture on an X server is not measured\n");
  } else {
    ::setenv("DISPLAY", server.name().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    const std::vector<std::string> kelmar = {KELMAR_FIRST_PICTURE, directory.string()};
    const std::vector<std::string> hello = {KELMAR_HELLO_CLEARED_WINDOW};
    compare("start-up in a window on an X server (Xvfb), to the first picture shown", kelmar, hello,
            "bench/kelmar_hello_cleared_window (a 640 x 480 window, one cleared picture)", "1.1",
            std::max(runs, 17));
    std::optional<Footprint> ours = footprint(kelmar, directory / "kelmar.trace");
    std::optional<Footprint> theirs = footprint(hello, directory / "hello.trace");
    if (ours && theirs) {
      std::printf("files opened: %d by Kelmar, %d by the least program; X connections: %d, %d\n",
                  ours->files, theirs->files, ours->x_connections, theirs->x_connections);
    }
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
  return 0;
}
