#include "platform/settings_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/text/utf8.h"

namespace platform {
namespace {

std::string_view trimmed(std::string_view text) {
  const char* blanks = " \t\r";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool is_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    text::DecodedCharacter character = text::decode_character(bytes, at);
    if (!character.valid || character.code_point == 0) return false;
    at += character.length;
  }
  return true;
}

}  // namespace

SavedSettings read_settings_text(std::string_view text, std::string_view name,
                                 std::vector<std::string>& problems) {
  SavedSettings settings;
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    auto problem = [&](const std::string& what) {
      problems.push_back(std::string(name) + ":" + std::to_string(number) + ": " + what);
    };
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problem("not a \"key = value\" line");
      continue;
    }
    std::string_view key = trimmed(line.substr(0, equals));
    std::string_view value = trimmed(line.substr(equals + 1));
    if (key == "printer") {
      if (value.empty()) {
        problem("printer needs a target");
      } else {
        settings.printer_target = value;
      }
    } else if (key == "scale") {
      std::optional<PictureScale> scale = picture_scale_of(value);
      if (scale) {
        settings.scale = scale;
      } else {
        problem("scale needs sharp or integer, not \"" + std::string(value) + "\"");
      }
    } else {
      problem("unknown setting \"" + std::string(key) + "\"");
    }
  }
  return settings;
}

SavedSettings read_settings_file(const std::string& path, std::vector<std::string>& problems) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return {};
  if (std::filesystem::is_directory(status)) {
    problems.push_back(path + ": is a folder, not a settings file");
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  if (!in) {
    problems.push_back(path + ": cannot be read");
    return {};
  }
  std::string bytes = text.str();
  if (!is_text(bytes)) {
    problems.push_back(path + ": not a text file");
    return {};
  }
  return read_settings_text(bytes, path, problems);
}

}  // namespace platform
