#pragma once
// The rescue journal: every change to the record store, appended to a file beside no file of
// the user's ($XDG_STATE_HOME/kelmar/) and on the disk before the program goes on, so that a
// crash or a killed session loses nothing that was typed; and the folder of rescue copies.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/files.h"

namespace runtime {

enum class JournalChangeKind { put, sort, clear };
enum class JournalOrder { ascending, descending };

// One change as the store took it: a slot's line written with the record count after it
// (a record accepted by Input, a field written by Modify, a deleted mark), a Sort on the key
// from key_offset, or a Clear.
struct JournalChange {
  JournalChangeKind kind = JournalChangeKind::put;
  std::int32_t slot = 0;
  std::int32_t record_count = 0;
  std::string line;
  std::uint32_t key_offset = 0;
  JournalOrder order = JournalOrder::ascending;
  bool operator==(const JournalChange&) const = default;
};

enum class JournalFound {
  none,           // no journal of that file (or one without changes)
  same_file,      // changes made to the file as it still is
  file_changed,   // changes made to the file before it changed (or to another file)
  newer_version,  // written by a newer program: left alone, nothing journaled
  in_use,         // held by another run of the program: left alone, nothing journaled
  unreadable,     // not a journal at all: moved to moved_to, the new journal begins
  unavailable,    // the state folder cannot hold a journal: nothing journaled
};

struct JournalLeftover {
  JournalFound found = JournalFound::none;
  // The time of its last change, as MM/DD/YYYY and HH:MM:SS.
  std::string date_text;
  std::string time_text;
  // The changes that could be read, in order; damaged when a bad entry stopped the reading
  // before the journal's end (a change cut short at its very end is dropped silently).
  std::vector<JournalChange> changes;
  bool damaged = false;
  std::string reason;    // in_use, newer_version, unavailable: why nothing is journaled
  std::string moved_to;  // unreadable: where the file went
};

// The index file as the load that read it found it when it opened it.
struct LoadedFile {
  std::int64_t size_bytes = -1;
  std::int64_t modified_ns = 0;
};

// Begins the journal of an index file that the store has just been loaded from, or saved to
// (a missing file standing for an empty store); `loaded`, when given, is that file as its load
// found it, so that it is not looked at again. The journal open until now goes, since the
// store it describes has been replaced or saved. A journal that an earlier run left for that
// file is held against other runs and given back; the caller answers with journal_start.
JournalLeftover journal_open(std::string_view index_path, const LoadedFile* loaded = nullptr);

enum class IndexOnDisk {
  as_read,   // as it was when the store was last loaded from it or written to it
  changed,   // changed since: another size or time, or, where those could hide it, other bytes
  not_read,  // the store holds no file of that path (another file, or none), or it is gone
};

// How the index file at the path stands against what the journal noted of it when it began
// (the load, or the Write, that the store last came from).
IndexOnDisk index_on_disk(std::string_view index_path);

// Starts the new journal with the changes carried over (those recovered, which are on the disk
// again before it returns); with none, the journal file is made only at the first change, so
// that a run without changes leaves nothing.
FileStatus journal_start(std::span<const JournalChange> carried);

// Appends one change and syncs it (fdatasync) before returning. After a failure the journal
// takes no more changes until the next journal_open; what reached it before stays recoverable.
FileStatus journal_append(const JournalChange& change);

// The journal's content is saved (a Write completed, or the run ends with nothing unsaved):
// its file is removed. A journal that another run holds is never touched.
void journal_close_saved();

// The journal's changes are not saved anywhere, but the store is about to be replaced: its file
// is let go as it is, for the next load of that index (or the next run) to offer back.
void journal_let_go();

// A new name for a rescue copy of the index `index_name` (its name part is used) in the
// rescue folder ($XDG_STATE_HOME/kelmar/rescued/), made when missing: the date and time, then
// the index's name ending in .idx, so that Read lists it.
FileStatus rescue_file_path(std::string_view index_name, std::string& path);

// Removes all but the newest `kept` files of the rescue folder, and fewer while those hold more
// than `most_bytes` together or more than a tenth of the space left on their file system: the
// oldest go first, the newest always stays.
void prune_rescue_files(int kept, std::int64_t most_bytes);

}  // namespace runtime
