#pragma once
// The subcommands as a user runs them: the kelmar program started on files in a directory of
// the test's own, its output, its standard error, its exit status and the files it leaves.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace command_line_testing {

namespace fs = std::filesystem;

inline const fs::path kelmar_binary = KELMAR_BINARY;
inline const fs::path source_root = KELMAR_SOURCE_DIR;

struct Ran {
  int status = -1;
  std::string out;
  std::string error;
  long peak_kib = 0;  // the most memory the program held at once
};

inline std::string contents_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    place_ = fs::temp_directory_path() /
             ("kelmar-cli-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    fs::remove_all(place_);
    fs::create_directories(place_);
  }
  void TearDown() override { fs::remove_all(place_); }

  // Runs a program (argument 0 looked up on PATH, with the kelmar binary's folder first) in
  // the test's directory, standard input from `input`.
  Ran run(std::vector<std::string> arguments, const std::string& input = "") {
    put(place_ / ".in", input);
    pid_t child = ::fork();
    if (child == 0) {
      if (::chdir(place_.c_str()) != 0) ::_exit(126);
      int in = ::open(".in", O_RDONLY);
      int out = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int error = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(error, 2);
      std::string path = kelmar_binary.parent_path().string() + ":" + std::getenv("PATH");
      ::setenv("PATH", path.c_str(), 1);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    Ran ran;
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.peak_kib = usage.ru_maxrss;
    ran.out = contents_of(place_ / ".out");
    ran.error = contents_of(place_ / ".err");
    for (const char* scratch : {".in", ".out", ".err"}) fs::remove(place_ / scratch);
    return ran;
  }

  Ran kelmar(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), "kelmar");
    return run(std::move(arguments), input);
  }

  std::vector<std::string> names_here() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(place_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path place_;
};

// A record line from its fields, as Input stores it.
inline std::string record(std::string recipe, std::string category, std::string source, int page) {
  recipe.resize(28, ' ');
  category.resize(16, ' ');
  source.resize(25, ' ');
  std::string page_text = page > 0 ? std::to_string(page) : "";
  return recipe + " " + category + " " + source + " " + std::string(3 - page_text.size(), ' ') +
         page_text;
}

inline std::string index_of(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Whether a program is on PATH.
inline bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace command_line_testing
