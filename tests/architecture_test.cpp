// The architecture as the tree must keep it: the program's own code reaches the machine only
// through app/runtime.h, each run-time service has one implementation file, a backend sees
// only the backend interface, and only the services reach the machine of the run and the
// state they keep on it. The build itself refuses the program's libraries a platform header
// (tests/platform_boundary_check.cmake); what it cannot refuse is checked here: system headers,
// found whatever the include path, paths relative to the including file, and headers that only
// the tests compile.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source_root = KELMAR_SOURCE_DIR;

// The folders of the program's own code, those to come included.
const std::vector<std::string> program_folders = {"app",         "ui",      "store",       "tools",
                                                  "edit",        "browse",  "viewer",      "output",
                                                  "interchange", "charset", "command_line"};

bool is_source(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".cpp" || extension == ".h";
}

std::vector<fs::path> sources_under(const fs::path& folder) {
  std::vector<fs::path> found;
  if (!fs::exists(folder)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && is_source(entry.path())) found.push_back(entry.path());
  }
  return found;
}

// The line with the blanks at its start taken off, if it then begins with `word`, with the
// blanks after the word taken off too.
std::optional<std::string_view> after_word(std::string_view line, std::string_view word) {
  auto skip_blanks = [](std::string_view& text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
      text.remove_prefix(1);
    }
  };
  skip_blanks(line);
  if (!line.starts_with(word)) return std::nullopt;
  line.remove_prefix(word.size());
  skip_blanks(line);
  return line;
}

// The header an include line names between <> or "", if the line is one.
std::optional<std::string> included_header(std::string_view line) {
  std::optional<std::string_view> hash = after_word(line, "#");
  if (!hash) return std::nullopt;
  std::optional<std::string_view> rest = after_word(*hash, "include");
  if (!rest || rest->empty() || (rest->front() != '<' && rest->front() != '"')) {
    return std::nullopt;
  }
  rest->remove_prefix(1);
  const std::size_t end = rest->find_first_of(">\"");
  if (end == 0 || end == std::string_view::npos) return std::nullopt;
  return std::string(rest->substr(0, end));
}

std::vector<std::string> includes_of(const fs::path& file) {
  std::vector<std::string> found;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (std::optional<std::string> header = included_header(line)) found.push_back(*header);
  }
  return found;
}

// A line that begins "namespace runtime {" (blanks allowed before the brace).
bool opens_runtime(std::string_view line) {
  if (!line.starts_with("namespace runtime")) return false;
  std::optional<std::string_view> rest = after_word(line.substr(9), "runtime");
  return rest && rest->starts_with('{');
}

// A header of the platform layer, SDL, POSIX or the stream library that works on files.
bool reaches_the_machine(const std::string& header) {
  static const std::set<std::string> system_headers = {
      "unistd.h", "fcntl.h",     "dirent.h", "pthread.h", "signal.h", "termios.h",
      "pty.h",    "poll.h",      "dlfcn.h",  "spawn.h",   "pwd.h",    "grp.h",
      "sched.h",  "semaphore.h", "fstream",  "utmp.h",    "libgen.h", "glob.h",
      "malloc.h", "syslog.h",    "netdb.h",  "vterm.h"};
  if (system_headers.count(header) != 0) return true;
  for (const char* prefix : {"platform/", "SDL", "sys/", "arpa/", "netinet/", "linux/"}) {
    if (header.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

TEST(Architecture, TheProgramsCodeIncludesNoPlatformSdlPosixOrFileStreamHeader) {
  const fs::path program_main = source_root / "app" / "main.cpp";
  std::size_t files_checked = 0;
  for (const std::string& folder : program_folders) {
    for (const fs::path& file : sources_under(source_root / folder)) {
      if (file == program_main) continue;
      ++files_checked;
      for (const std::string& header : includes_of(file)) {
        EXPECT_FALSE(reaches_the_machine(header))
            << fs::relative(file, source_root).string() << " includes " << header;
      }
    }
  }
  EXPECT_GT(files_checked, 0u) << "no program source found under " << source_root;
}

TEST(Architecture, EachRuntimeServiceHasOneImplementationFile) {
  for (const fs::path& file : sources_under(source_root / "platform")) {
    std::ifstream in(file);
    bool defines_runtime = false;
    for (std::string line; std::getline(in, line);) {
      if (opens_runtime(line)) defines_runtime = true;
    }
    if (!defines_runtime) continue;
    const fs::path relative = fs::relative(file, source_root);
    EXPECT_EQ(relative.parent_path(), fs::path("platform/services"))
        << relative.string() << " defines run-time functions outside platform/services";
    // platform/services/NAME.cpp implements app/runtime/NAME.h and no other service.
    const std::string own_header = "app/runtime/" + file.stem().string() + ".h";
    EXPECT_TRUE(fs::exists(source_root / own_header)) << relative.string();
    std::vector<std::string> includes = includes_of(file);
    ASSERT_FALSE(includes.empty()) << relative.string();
    EXPECT_EQ(includes.front(), own_header) << relative.string() << " starts with its header";
  }
  for (const fs::path& header : sources_under(source_root / "app" / "runtime")) {
    fs::path implementation =
        source_root / "platform" / "services" / (header.stem().string() + ".cpp");
    EXPECT_TRUE(fs::exists(implementation))
        << header.filename().string() << " has no " << fs::relative(implementation, source_root);
  }
}

// A path relative to the including file is found whatever the include path says.
TEST(Architecture, TheProgramsCodeIncludesNothingByAPathOutOfItsFolder) {
  for (const std::string& folder : program_folders) {
    for (const fs::path& file : sources_under(source_root / folder)) {
      for (const std::string& header : includes_of(file)) {
        EXPECT_EQ(header.find(".."), std::string::npos)
            << fs::relative(file, source_root).string() << " includes " << header;
      }
    }
  }
}

// The loader into one block is the record store's alone: the rest of the program loads lines.
TEST(Architecture, OnlyTheRecordStoresLoadingIncludesTheBlockLoader) {
  const std::vector<fs::path> store_loading = {source_root / "store" / "index_file.cpp",
                                               source_root / "store" / "store_filler.h",
                                               source_root / "store" / "store_filler.cpp"};
  for (const std::string& folder : program_folders) {
    for (const fs::path& file : sources_under(source_root / folder)) {
      if (std::find(store_loading.begin(), store_loading.end(), file) != store_loading.end()) {
        continue;
      }
      for (const std::string& header : includes_of(file)) {
        EXPECT_NE(header, "app/runtime/block_load.h")
            << fs::relative(file, source_root).string() << " includes it";
      }
    }
  }
}

// The utilities are called by the dispatcher and never call back into it or into start-up.
TEST(Architecture, TheUtilitiesIncludeNeitherTheDispatcherNorStartUp) {
  for (const fs::path& file : sources_under(source_root / "tools")) {
    for (const std::string& header : includes_of(file)) {
      EXPECT_TRUE(header != "app/commands.h" && header != "app/startup.h")
          << fs::relative(file, source_root).string() << " includes " << header;
    }
  }
}

bool under(const fs::path& relative, const std::string& place) {
  const std::string path = relative.generic_string();
  return place.ends_with("/") ? path.rfind(place, 0) == 0 : path == place;
}

TEST(Architecture, TheBackendsSeeOnlyTheBackendInterface) {
  const std::vector<std::string> outside_the_backend = {
      "platform/machine.h",        "platform/services/", "platform/files/",
      "platform/processes/",       "platform/printer/",  "platform/journal/",
      "platform/windows/",         "platform/dialogs/",  "platform/terminal/",
      "platform/script.h",         "platform/options.h", "platform/service_state.h",
      "platform/current_machine.h"};
  for (const char* backend : {"platform/sdl", "platform/headless"}) {
    for (const fs::path& file : sources_under(source_root / backend)) {
      for (const std::string& header : includes_of(file)) {
        for (const std::string& place : outside_the_backend) {
          EXPECT_FALSE(under(header, place))
              << fs::relative(file, source_root).string() << " includes " << header;
        }
      }
    }
  }
}

TEST(Architecture, OnlyTheServicesReachTheMachineOfTheRunAndTheirState) {
  struct Door {
    std::string header;
    std::vector<std::string> allowed;  // folders end in "/"
  };
  const std::vector<Door> doors = {
      {"platform/current_machine.h",
       {"platform/services/", "platform/machine.cpp", "tests/support/current_machine.h"}},
      // The windows, the terminal and the dialogs carry out their services.
      {"platform/service_state.h",
       {"platform/services/", "platform/windows/", "platform/terminal/", "platform/dialogs/",
        "platform/machine.cpp", "tests/support/current_machine.h"}},
  };
  for (const char* folder : {"app", "platform", "tests", "bench", "fuzz", "tools"}) {
    for (const fs::path& file : sources_under(source_root / folder)) {
      const fs::path relative = fs::relative(file, source_root);
      for (const std::string& header : includes_of(file)) {
        for (const Door& door : doors) {
          if (header != door.header) continue;
          bool allowed = false;
          for (const std::string& place : door.allowed) allowed = allowed || under(relative, place);
          EXPECT_TRUE(allowed) << relative.string() << " includes " << header;
        }
      }
    }
  }
}

}  // namespace
