#pragma once
// The index file on disk: read by the Read command, the start-up load and the reload of the
// default index, written by the Write command with its backup.

#include <string>

namespace store {

// browse_path becomes its directory part followed by "*.idx".
void set_browse_mask();

// The Read command (only while the store is empty).
void read_index();

// What Read does with the name its file selector gives, for a name given otherwise (a file
// dropped on the window): the same checks and alerts, the same current file.
void read_index_named(const std::string& chosen);

// The start directory's kelmar.idx, in any case of its letters.
std::string default_index_path();

// The load of kelmar.idx at start-up (only when it exists in the current directory, in any
// case of its letters: KELMAR.IDX when moved from DOS), from its path as default_index_path
// gives it.
void startup_load(const std::string& path);

// The start-up load of the index file the program was started on (kelmar FILE), in place of
// kelmar.idx, with the same rules and alerts; the file becomes the current file, as a Read of
// it makes it (Write's default name, the window's title).
void startup_load_given(const std::string& path);

// The store emptied and kelmar.idx (in any case) of the start directory loaded again.
void reload_default_index();

// The Write command (only while the store holds records).
void write_index();

}  // namespace store
