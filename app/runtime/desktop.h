#pragma once
// What passes between the program and the desktop around its window: the clipboard, and the
// desktop's list of recent files. A run without a window keeps a clipboard of its own.

#include <string>

namespace runtime {

// The text on the clipboard, in UTF-8; "" when it holds no text.
std::string clipboard_text();

// Puts text (UTF-8) on the clipboard, where other programs paste it from.
void set_clipboard_text(const std::string& utf8);

// Adds an index file that was read or written to the desktop's list of recent files
// ($XDG_DATA_HOME/recently-used.xbel, the list that file managers and file choosers show),
// with Kelmar as the program that opens it. Nothing happens where the list cannot be kept.
void note_recent_file(const std::string& path);

}  // namespace runtime
