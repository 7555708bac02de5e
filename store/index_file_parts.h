#pragma once
// The parts of the index file commands that stand without them: the file-name rules, and the
// load and the save of the records on channel 3.

#include <string>
#include <string_view>

#include "app/runtime.h"

namespace store {

// The part after the last "/" (the whole path when it has none).
std::string_view file_name_part(std::string_view path);

// The path with ".idx" added when its file-name part has no "."; a dot in a directory name
// does not count.
std::string with_index_extension(std::string_view path);

// The path with its file-name part cut after its first "." and "bak" added: the old index
// kept by a Write with a backup.
std::string backup_name(std::string_view path);

// Reads an index file into the slots from 0, as many lines as there are slots. The record
// count is set only when the whole file has been read, so a failed read leaves it as it was.
runtime::FileStatus load_index(const std::string& path);

// Writes the records to the file, each line followed by CR LF; with a backup path the file it
// replaces is kept under that name.
runtime::FileStatus save_index(const std::string& path, const std::string& backup_path);

}  // namespace store
