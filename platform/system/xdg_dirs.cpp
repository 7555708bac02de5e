/*
 * Works out the user's folders from environment values and the text of user-dirs.dirs. The
 * functions that take those values as arguments hold the rules; the others fetch the environment
 * or the file and pass it on. The pictures lookup needs the config folder first, since its file
 * lies there. Paths are compared and returned without trailing slashes, except the root itself.
 */
#include "platform/system/xdg_dirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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
  // Without this, a home of "/" would give "//.config" instead of "/.config".
  if (from_home == "/") from_home.clear();
  return from_home + rule_of(base).below_home;
}

std::optional<std::string> xdg_base_directory(XdgBase base) {
  return xdg_base_directory(base, std::getenv(rule_of(base).variable), std::getenv("HOME"));
}

std::optional<std::string> pictures_directory_in(std::string_view user_dirs, const char* home) {
  constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
  std::optional<std::string> found;
  while (!user_dirs.empty()) {
    std::size_t end = user_dirs.find('\n');
    std::string_view line = user_dirs.substr(0, end);
    // A last line without a newline has end at npos: the rest is taken whole and the loop ends.
    user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || !line.substr(first).starts_with(key)) continue;
    line.remove_prefix(first + key.size());
    // The quoted value, with the shell's backslash escapes.
    std::string value;
    bool closed = false;
    for (std::size_t at = 0; at < line.size() && !closed; ++at) {
      if (line[at] == '\\' && at + 1 < line.size()) {
        value += line[++at];
      } else if (line[at] == '"') {
        closed = true;
      } else {
        value += line[at];
      }
    }
    if (!closed) continue;
    // A value such as "$HOMEX/a" matches neither form and then fails the absolute test below.
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      if (!absolute(home)) continue;
      // Drops the five characters of "$HOME": with a home of "/home/u/", "$HOME/Pictures" becomes
      // "/home/u/Pictures".
      value = without_trailing_slashes(home) + value.substr(5);
    } else if (!absolute(value.c_str())) {
      continue;
    }
    found = without_trailing_slashes(value);  // the last line that names one counts
  }
  // Tested after the loop, so a last usable line naming the home folder gives nothing even when an
  // earlier one named another folder.
  if (!found || (absolute(home) && *found == without_trailing_slashes(home))) return std::nullopt;
  return found;
}

std::optional<std::string> user_pictures_directory() {
  std::optional<std::string> config = xdg_base_directory(XdgBase::config);
  if (!config) return std::nullopt;
  std::ifstream in(*config + "/user-dirs.dirs", std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return pictures_directory_in(text.str(), std::getenv("HOME"));
}

}  // namespace platform::system
