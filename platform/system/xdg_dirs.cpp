/*
 * Works out a user's base directory from the environment. The one-argument form reads the
 * variables and leaves the decision to the other form, which touches no environment and so can be
 * called with chosen values.
 */
#include "platform/system/xdg_dirs.h"

#include <cstdlib>

namespace platform::system {
namespace {

struct BaseRule {
  const char* variable;
  const char* below_home;
};

BaseRule rule_of(XdgBase base) {
  switch (base) {
    case XdgBase::data:
      return {"XDG_DATA_HOME", "/.local/share"};
    case XdgBase::config:
      return {"XDG_CONFIG_HOME", "/.config"};
    case XdgBase::state:
      return {"XDG_STATE_HOME", "/.local/state"};
  }
  return {"XDG_DATA_HOME", "/.local/share"};
}

bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The root itself keeps its slash: "/a//" becomes "/a", but "//" becomes "/".
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::optional<std::string> xdg_base_directory(XdgBase base, const char* variable_value,
                                              const char* home) {
  if (absolute(variable_value)) return without_trailing_slashes(variable_value);
  if (!absolute(home)) return std::nullopt;
  std::string from_home = without_trailing_slashes(home);
  // The default begins with a slash of its own, so a home of "/" must give "/.config", not
  // "//.config".
  if (from_home == "/") from_home.clear();
  return from_home + rule_of(base).below_home;
}

std::optional<std::string> xdg_base_directory(XdgBase base) {
  return xdg_base_directory(base, std::getenv(rule_of(base).variable), std::getenv("HOME"));
}

}  // namespace platform::system
