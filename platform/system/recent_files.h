#pragma once
// The desktop's list of recent files, recently-used.xbel in the user's data folder, kept
// through GLib's bookmark file: the list file managers and file choosers show. GLib is loaded
// when the first file is noted, not at the start of every run.

#include <string>

namespace platform::system {

// Adds `path` (absolute) to the list in `list_file`, with its MIME type, and Kelmar as the
// program that opens it: its entry is made, or its count and time brought up to date. A list
// that is there but cannot be read as one is left as it is. False when nothing was written.
bool note_recent_file(const std::string& list_file, const std::string& path);

}  // namespace platform::system
