// Directory: lists the current folder (names, sizes, dates, folders marked), a screen at a time.

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "utilities/console.h"

namespace {

using namespace utilities;

struct Entry {
  std::string name;
  bool folder = false;
  unsigned long long size_bytes = 0;
  std::time_t changed = 0;
};

constexpr int name_columns = 46;

int screen_rows() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row >= 5) return size.ws_row;
  return 24;
}

std::string line_of(const Entry& entry) {
  std::string name = fit(shown(entry.name), name_columns);
  name += std::string(static_cast<std::size_t>(name_columns - width_of(name)), ' ');
  std::string size = entry.folder ? "<DIR>" : grouped(entry.size_bytes);
  char date[32] = "";
  std::tm local{};
  if (::localtime_r(&entry.changed, &local) != nullptr) {
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", &local);
  }
  std::string sized = std::string(size.size() < 15 ? 15 - size.size() : 0, ' ') + size;
  return name + " " + sized + "  " + date;
}

int read_folder(std::vector<Entry>& entries) {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return errno;
  while (dirent* found = ::readdir(folder)) {
    std::string name = found->d_name;
    if (name == "." || name == "..") continue;
    Entry entry{name};
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 || ::lstat(name.c_str(), &status) == 0) {
      entry.folder = S_ISDIR(status.st_mode);
      entry.size_bytes = static_cast<unsigned long long>(status.st_size);
      entry.changed = status.st_mtime;
    }
    entries.push_back(entry);
  }
  ::closedir(folder);
  // Folders first, then files, each by name.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.folder != b.folder) return a.folder;
    return a.name < b.name;
  });
  return 0;
}

// The rows a line takes on the terminal, wrapped at its width.
int rows_of(std::string_view line) {
  return std::max(1, (width_of(line) + screen_columns - 1) / screen_columns);
}

// A screen holds the lines above "-- More --"; the first one holds the title and the folder
// too, so that nothing of it scrolls away before the user has seen it.
void list_folder() {
  char here[PATH_MAX];
  const std::string folder_line =
      "Folder " + shown(::getcwd(here, sizeof here) != nullptr ? here : ".");
  say(folder_line);
  std::vector<Entry> entries;
  if (int error = read_folder(entries); error != 0) {
    say("Cannot list this folder: " + reason(error));
    return;
  }
  const int lines_per_screen = screen_rows() - 1;
  int shown_lines = title_rows + rows_of(folder_line);
  unsigned long long total_bytes = 0;
  int folders = 0;
  for (const Entry& entry : entries) {
    if (shown_lines >= lines_per_screen) {
      std::printf("-- More -- (any key; Q to stop)");
      int key = read_key();
      std::printf("\r%*s\r", screen_columns - 1, "");
      if (key == 'q' || key == 'Q' || key == 27 || key < 0) return;
      shown_lines = 0;
    }
    say(line_of(entry));
    ++shown_lines;
    if (entry.folder) {
      ++folders;
    } else {
      total_bytes += entry.size_bytes;
    }
  }
  say(std::to_string(entries.size() - static_cast<std::size_t>(folders)) + " files, " +
      std::to_string(folders) + " folders, " + grouped(total_bytes) + " bytes");
}

}  // namespace

int main() {
  show_title("Directory");
  list_folder();
  wait_for_key();
  return 0;
}
