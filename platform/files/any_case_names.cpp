// Names in any case: files moved from DOS often carry their names in capitals, where one name
// stood for one file whatever the case of its letters.

#include "platform/files/any_case_names.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/channel_basics.h"
#include "platform/files/channels.h"
#include "platform/files/file_service.h"

namespace platform::files {
namespace {

using runtime::FileStatus;

FileService& service() {
  return file_service();
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t index = 0; index < a.size(); ++index) {
    if (lower(a[index]) != lower(b[index])) return false;
  }
  return true;
}

// The other files beside `path` whose names differ from its own only in the case of their
// letters, as full paths.
std::vector<std::string> case_variants(const std::string& path) {
  std::string directory = directory_of(path);
  std::string name = path.substr(directory.size());
  std::vector<DirectoryEntry> entries;
  std::vector<std::string> variants;
  if (service().list_directory(directory.empty() ? "." : directory, entries) != 0) {
    return variants;
  }
  for (const DirectoryEntry& entry : entries) {
    if (entry.kind == FileKind::directory || entry.name == name) continue;
    if (same_ignoring_case(entry.name, name)) variants.push_back(directory + entry.name);
  }
  return variants;
}

}  // namespace

std::string file_ignoring_case(std::string_view path) {
  std::string exact(path);
  if (file_exists(exact)) return exact;
  std::vector<std::string> variants = case_variants(exact);
  return variants.size() == 1 && file_exists(variants.front()) ? variants.front() : exact;
}

FileStatus delete_case_variants(std::string_view path, std::string_view spared) {
  std::string exact(path);
  std::string spared_path(spared);
  for (const std::string& variant : case_variants(exact)) {
    // Where the file system ignores case, the variant is the file itself.
    if (same_file(variant, exact, FollowLinks::no)) continue;
    if (!spared_path.empty() &&
        (variant == spared_path || same_file(variant, spared_path, FollowLinks::no))) {
      continue;
    }
    if (int error = service().remove(variant)) return status_of(error);
  }
  return {};
}

}  // namespace platform::files
