// A run owns what it opens: however it ends, the next run in the same process starts clean.

#include "platform/run.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/runtime.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/system/memory_service.h"
#include "store/record_store.h"
#include "tests/support/child_process.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"

namespace {

using testing_support::run_headless;
using testing_support::run_kelmar;
using testing_support::ScratchDirectory;

constexpr char old_index[] = "old line\r\n";

// Opens channel 3 to write the index over, writes a line, and waits for input that never comes.
int write_and_wait_forever() {
  runtime::FileStatus opened = runtime::open_file(3, "kelmar.idx", runtime::FileMode::output);
  if (!opened.ok()) return 1;
  runtime::write_line(3, "new line");
  for (;;) runtime::read_key();
}

int write_and_fail() {
  if (!runtime::open_file(3, "kelmar.idx", runtime::FileMode::output).ok()) return 1;
  runtime::write_line(3, "new line");
  throw std::runtime_error("a fault in the middle of a command");
}

// Opens channel 3 as a save does and says whether it could.
int open_channel_3() {
  runtime::FileStatus opened = runtime::open_file(3, "other.idx", runtime::FileMode::output);
  if (!opened.ok()) return 10 + opened.error_number;
  runtime::write_line(3, "other");
  return runtime::close_file(3).ok() ? 0 : 2;
}

std::size_t files_in(const std::filesystem::path& directory) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++count;
  }
  return count;
}

TEST(Run, ARunEndingWithAChannelOpenLeavesTheFileAsItWasAndTheNextRunCanOpenIt) {
  ScratchDirectory scratch;
  scratch.write("kelmar.idx", old_index);

  EXPECT_EQ(run_headless("", write_and_wait_forever).exit_status, 0);
  EXPECT_EQ(scratch.read("kelmar.idx"), old_index);
  EXPECT_EQ(files_in(scratch.path()), 1u) << "no half-written file is left beside the index";

  EXPECT_EQ(run_headless("", open_channel_3).exit_status, 0);
  EXPECT_EQ(scratch.read("other.idx"), "other\r\n");
}

TEST(Run, AnExceptionInTheMiddleOfACommandClosesTheChannelsToo) {
  ScratchDirectory scratch;
  scratch.write("kelmar.idx", old_index);

  EXPECT_THROW(run_headless("", write_and_fail), std::runtime_error);
  EXPECT_EQ(scratch.read("kelmar.idx"), old_index);
  EXPECT_EQ(files_in(scratch.path()), 1u);

  EXPECT_EQ(run_headless("", open_channel_3).exit_status, 0);
}

// A system that has room for exactly 1001 records held.
class RoomFor1001Records : public platform::system::MemoryService {
 public:
  std::int64_t usable_bytes() override { return 1001 * platform::system::bytes_per_record_held; }
};

TEST(Run, WithoutAMemoryFigureTheCapacityIsWhatTheUsableMemoryHolds) {
  ScratchDirectory scratch;
  RoomFor1001Records system;
  platform::system::MemoryService* real = platform::system::install_memory_service(&system);
  run_kelmar("");
  platform::system::install_memory_service(real);
  EXPECT_EQ(store::records.record_capacity, 1000);
}

// The window's library and the dozens it needs are mapped when a window opens, never for a
// headless run.
TEST(Run, TheWindowLibraryIsMappedOnlyWhenAWindowOpens) {
  constexpr const char* window_library = "libSDL2-2.0.so.0";
  ScratchDirectory scratch;
  run_kelmar("");
  EXPECT_EQ(::dlopen(window_library, RTLD_LAZY | RTLD_NOLOAD), nullptr);

  std::string error;
  std::unique_ptr<platform::Backend> window = platform::make_sdl_backend(error);
  if (window == nullptr) GTEST_SKIP() << "no window opens here: " << error;
  void* mapped = ::dlopen(window_library, RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(mapped, nullptr);
  if (mapped != nullptr) ::dlclose(mapped);
}

// Started with no display at all, the program says so and ends rather than run on unseen
// in a driver that shows nothing; a driver that shows nothing is taken when it is asked for.
// Nothing else is said: no complaint of the Wayland library about XDG_RUNTIME_DIR.
TEST(Run, WithNoDisplayAWindowThatShowsNothingIsRefusedUnlessAskedFor) {
  ScratchDirectory scratch;
  struct Case {
    const char* video_driver;  // nullptr: unset
    int exit_status;
    const char* errors;
  };
  const Case cases[] = {
      {nullptr, 1, "kelmar: cannot open a window: no display (try --headless)\n"},
      {"offscreen", 0, ""},
      {"x11,OFFSCREEN", 0, ""},
  };
  for (const Case& c : cases) {
    std::filesystem::path errors = scratch.path() / "errors.txt";
    int status = testing_support::in_child([&] {
      ::alarm(20);  // a run that goes on unseen ends the child
      int descriptor = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(descriptor, STDERR_FILENO);
      for (const char* name :
           {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}) {
        ::unsetenv(name);
      }
      if (c.video_driver != nullptr) ::setenv("SDL_VIDEODRIVER", c.video_driver, 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      char name[] = "kelmar";
      char* words[] = {name, nullptr};
      return platform::run_main(1, words, [] { return 0; });
    });
    const char* shown = c.video_driver != nullptr ? c.video_driver : "(unset)";
    EXPECT_EQ(status, c.exit_status) << shown;
    EXPECT_EQ(testing_support::read_file(errors), c.errors) << shown;
  }
}

bool mapped(const char* library) {
  void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

// Each feature's libraries come with its module when it first starts: a run that only starts
// maps none of them.
TEST(Run, EachFeaturesLibrariesAreMappedOnlyWhenItStarts) {
  constexpr const char* pdf_library = "libcairo.so.2";
  constexpr const char* terminal_library = "libvterm.so.0";
  constexpr const char* print_service_library = "libcups.so.2";
  ScratchDirectory scratch;
  scratch.write("kelmar.idx",
                testing_support::record_line("Apple pie", "Dessert", "Grandma", "7") + "\r\n");
  run_kelmar("");
  for (const char* library : {pdf_library, terminal_library, print_service_library}) {
    EXPECT_FALSE(mapped(library)) << library;
  }

  run_kelmar(testing_support::after_about("key Alt+P\nkey i\n"),
             [](platform::Options& options) { options.printer_target = "pdf:out.pdf"; });
  EXPECT_EQ(scratch.read("out.pdf").substr(0, 5), "%PDF-");
  EXPECT_TRUE(mapped(pdf_library));
  EXPECT_FALSE(mapped(terminal_library));

  testing_support::EnvironmentVariable comspec("COMSPEC", "/bin/true");
  run_kelmar(testing_support::after_about("key Alt+O\nwait 10\n"));
  EXPECT_TRUE(mapped(terminal_library));
  EXPECT_FALSE(mapped(print_service_library));
}

}  // namespace
