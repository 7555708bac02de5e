// The clipboard and the list of recent files of app/runtime/desktop.h.

#include "app/runtime/desktop.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/current_machine.h"
#include "platform/system/recent_files.h"
#include "platform/system/xdg_dirs.h"

namespace runtime {

std::string clipboard_text() {
  return platform::machine().backend().clipboard_text();
}

void set_clipboard_text(const std::string& utf8) {
  // The clipboard takes a text as a string of C: a NUL, which the screen shows as a blank,
  // goes as one.
  std::string text = utf8;
  std::replace(text.begin(), text.end(), '\0', ' ');
  platform::machine().backend().set_clipboard_text(std::move(text));
}

void note_recent_file(const std::string& path) {
  std::optional<std::string> data =
      platform::system::xdg_base_directory(platform::system::XdgBase::data);
  if (!data) return;
  std::error_code error;
  std::filesystem::path file = std::filesystem::absolute(path, error).lexically_normal();
  if (error) return;
  std::filesystem::create_directories(*data, error);
  platform::system::note_recent_file(*data + "/recently-used.xbel", file.string());
}

}  // namespace runtime
