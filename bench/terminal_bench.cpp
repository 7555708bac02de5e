// The terminal service: 10 MB of text from a program shown through the pseudo-terminal and
// libvterm on the 640 x 480 screen, headless; and what the run costs the processor while a
// program waits, headless and (when one opens) in a window.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "bench/support/bench_records.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/terminal/terminal_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t text_bytes = 10 * 1024 * 1024;

double processor_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

fs::path write_text_file() {
  fs::path file = fs::temp_directory_path() / "kelmar-terminal-bench.txt";
  std::ofstream out(file, std::ios::binary);
  std::string line;
  for (std::size_t written = 0, number = 0; written < text_bytes; ++number) {
    line = "Line " + std::to_string(number) + " of the text that the program prints; " +
           "recipes, categories and sources.\n";
    out << line;
    written += line.size();
  }
  return file;
}

// 10 MB shown through the terminal next to the same through a bare pseudo-terminal, in paired
// runs: `script -qc "cat FILE" /dev/null` runs cat on a pseudo-terminal and copies what it
// reads, which is the floor of any terminal.
void text_through_the_terminal() {
  fs::path file = write_text_file();
  platform::Options options;
  options.headless = true;
  platform::Machine machine(options, platform::make_headless_backend());
  runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
  bool failed = false;
  auto ours = [&] {
    return bench::timed_ms([&] {
      try {
        platform::terminal::SessionEnd end =
            platform::terminal::run_on_screen(machine, "cat", {"cat", file.string()});
        if (end.error != 0 || end.end.exit_code != 0) failed = true;
      } catch (const platform::RunEnded&) {
        failed = true;
      }
    });
  };
  const std::vector<std::string> bare = {"script", "-qc", "cat " + file.string(), "/dev/null"};
  bench::Paired paired = bench::paired_medians(bench::paired_run_count(), ours,
                                               [&] { return bench::timed_tool(bare); });
  if (failed) {
    std::printf("cat did not run to its end in the terminal\n");
    return;
  }
  double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
  bench::print_figure("10 MB of text (cat) through the pseudo-terminal and the terminal, headless",
                      paired, "LC_ALL=C script -qc 'cat FILE' /dev/null", "1.0");
  std::printf(
      "figure-value | 10 MB through the terminal, headless | %.0f MB/s (the bare "
      "pseudo-terminal %.0f MB/s)\n",
      megabytes / paired.mine_ms * 1000, megabytes / paired.anchor_ms * 1000);
  fs::remove(file);
}

void waiting_program(const char* name, std::unique_ptr<platform::Backend> backend, bool headless) {
  platform::Options options;
  options.headless = headless;
  platform::Machine machine(options, std::move(backend));
  runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
  // The window shown and its first frame presented before the count begins.
  machine.sleep_until(machine.now_us() + 300'000);
  double processor_before = processor_seconds();
  Clock::time_point start = Clock::now();
  try {
    platform::terminal::run_on_screen(machine, "sleep", {"sleep", "3"});
  } catch (const platform::RunEnded&) {
    // A headless run with no script gives a program that prints nothing two seconds.
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double share = (processor_seconds() - processor_before) / seconds * 100;
  std::printf("figure-value | processor while a program waits, %s | %.2f %% of one core\n", name,
              share);
}

}  // namespace

int main() {
  text_through_the_terminal();
  waiting_program("headless", platform::make_headless_backend(), true);
  std::string error;
  std::unique_ptr<platform::Backend> window = platform::make_sdl_backend(error);
  if (window) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::string name = std::string("window (") + (driver != nullptr ? driver : "default") + ")";
    waiting_program(name.c_str(), std::move(window), false);
  } else {
    std::printf("no window: %s\n", error.c_str());
  }
  return 0;
}
