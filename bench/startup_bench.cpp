// Start-up as whole processes, in paired runs next to programs that do nothing more than start
// (ours and theirs one right after the other, again and again, the first taking turns; the
// medians and the spread of the pairs' ratios are shown):
//   - `kelmar --version`, `kelmar find` on an index of 10 records and a headless run
//     (`kelmar --headless --script EMPTY`, which starts, draws its first screen and ends), each
//     next to a plain C++ hello world; a start takes about a millisecond, so each figure is the
//     time a start takes in a row of 20;
//   - the window's first picture (kelmar_first_picture, SDL's dummy driver unless
//     SDL_VIDEODRIVER says otherwise) next to the least SDL program that shows one picture,
//     and next to the same start-up with SDL linked to the program as it was before.
// $KELMAR_BENCH_RUNS sets the number of paired runs (15).

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(directory);
  return 0;
}
