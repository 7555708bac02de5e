#include "platform/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "charset/utf8.h"
#include "platform/files/file_service.h"
#include "platform/key_value_lines.h"
#include "platform/options.h"

namespace platform {
namespace {

// Far more than the few lines a settings file holds: anything longer is not one.
constexpr std::size_t largest_settings_bytes = std::size_t{64} * 1024;

bool is_text(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    charset::DecodedCharacter character = charset::decode_character(bytes, at);
    if (!character.valid || character.code_point == 0) return false;
    at += character.length;
  }
  return true;
}

// What the settings file holds, or why it was left aside.
struct SettingsFileBytes {
  bool missing = false;
  std::string bytes;
  std::string problem;
};

// Up to `limit` + 1 bytes, so that a longer file is known as one; 0 or the errno value.
int read_up_to(int descriptor, std::size_t limit, std::string& bytes) {
  char buffer[8192];
  while (bytes.size() <= limit) {
    ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return 0;
}

SettingsFileBytes examined_bytes(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return {false, {}, "cannot be read: " + files::error_text(errno)};
  if (S_ISDIR(status.st_mode)) return {false, {}, "is a folder, not a settings file"};
  if (!S_ISREG(status.st_mode)) return {false, {}, "not a regular file"};
  SettingsFileBytes found;
  if (int error = read_up_to(descriptor, largest_settings_bytes, found.bytes); error != 0) {
    return {false, {}, "cannot be read: " + files::error_text(error)};
  }
  if (found.bytes.size() > largest_settings_bytes) {
    return {false, {}, "larger than 64 KB, not a settings file"};
  }
  return found;
}

// Opened without blocking, so that a named pipe in the file's place cannot hold the start,
// and looked at before a byte is read: a device such as /dev/zero never ends.
SettingsFileBytes settings_file_bytes(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    int error = errno;
    if (error == ENOENT) return {true, {}, {}};
    // A socket cannot be opened at all.
    if (error == ENXIO) return {false, {}, "not a regular file"};
    return {false, {}, "cannot be read: " + files::error_text(error)};
  }
  SettingsFileBytes found = examined_bytes(descriptor);
  ::close(descriptor);
  return found;
}

}  // namespace

SavedSettings read_settings_text(std::string_view text, std::string_view name,
                                 std::vector<std::string>& problems) {
  SavedSettings settings;
  for (const KeyValueLine& line : key_value_lines(text)) {
    auto problem = [&](const std::string& what) {
      problems.push_back(std::string(name) + ":" + std::to_string(line.number) + ": " + what);
    };
    if (!line.has_equals) {
      problem("not a \"key = value\" line");
      continue;
    }
    const std::string_view key = line.key;
    const std::string_view value = line.value;
    if (key == "printer") {
      std::string target = printer_target_of(value);
      if (target.empty()) {
        problem("printer needs a target");
      } else {
        settings.printer_target = target;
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
  SettingsFileBytes found = settings_file_bytes(path);
  if (found.missing) return {};
  if (found.problem.empty() && !is_text(found.bytes)) found.problem = "not a text file";
  if (!found.problem.empty()) {
    problems.push_back(path + ": " + found.problem);
    return {};
  }
  return read_settings_text(found.bytes, path, problems);
}

}  // namespace platform
