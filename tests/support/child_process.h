#pragma once
// For the tests that need the system itself to refuse: a child process whose limits and user
// may be changed without the test process keeping them.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

namespace testing_support {

// Runs `body` in a child process, so that what it changes of the process (its limits, its
// user) does not outlast it; gives back the child's exit status, -1 when a signal ended it.
inline int in_child(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a child gives back when this machine offers no way to test what it was to test.
inline constexpr int child_cannot_test = 77;
// What a child gives back when the user it became cannot run the program under test, as when
// the build lies in a home folder that only its owner may enter.
inline constexpr int child_cannot_run = 78;

// Whether this process's user may run the program (its folders searched, the file executed).
inline bool can_run(const std::filesystem::path& program) {
  return ::access(program.c_str(), X_OK) == 0;
}

// Drops root for the rest of the process, as setpriv does; true when the process cannot
// write the directory afterwards.
inline bool as_a_user_who_cannot_write(const std::filesystem::path& place) {
  if (::geteuid() == 0) {
    constexpr unsigned nobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
        ::setresuid(nobody, nobody, nobody) != 0) {
      return false;
    }
  }
  return ::access(place.c_str(), W_OK) != 0;
}

}  // namespace testing_support
