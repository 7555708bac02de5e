#pragma once
// The file-name rules of the index file commands, apart from the commands.

#include <string>
#include <string_view>

namespace store {

// The part after the last "/" (the whole path when it has none).
std::string_view file_name_part(std::string_view path);

// The path with ".idx" added when its file-name part has no "."; a dot in a directory name
// does not count.
std::string with_index_extension(std::string_view path);

// The path with its file-name part cut after its first "." and "bak" added: the old index
// kept by a Write with a backup.
std::string backup_name(std::string_view path);

}  // namespace store
