#pragma once
// The rescue journal as the store's commands use it: each change the user makes is journaled
// before the program goes on, a journal left by a crash is offered back after the load it
// belongs to, and unsaved records that are about to be thrown away are kept as a rescue copy.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/record_lines.h"

namespace store {

enum class Recovery {
  ask,         // a load: a journal left for the file is offered back
  keep_aside,  // a Write: the store is the file, so a journal left for it is kept as a copy
};

// A new run: no warning given yet.
void reset_journal_notes();

// A load of the store from `path` found the file so (before it began reading; a size of -1:
// there is no such file); the journal that begins next for that path takes it from here.
// Forgotten when path is "".
void note_loaded_file(const std::string& path, std::int64_t size_bytes, std::int64_t modified_ns);

// After a load that replaced the store, or a Write that the store now matches: the journal
// of that file begins (a missing file stands for an empty store).
void begin_journal(const std::string& index_path, Recovery recovery);

// The changes. A record's line is journaled whole, with the record count after the change.
void journal_record(std::int32_t slot);
void journal_sort(std::size_t key_offset, SortOrder order);
void journal_clear();

// Nothing is unsaved any more (a Write completed, the run ends after Quit): the journal goes.
void end_journal();

// Unsaved records about to be thrown away by the system ending the program or by the end of a
// script, where nobody can be asked: the store written as a complete index file to the rescue
// folder. True when there was nothing to keep or the copy is whole.
bool rescue_unsaved_records();

enum class Rescue {
  kept,       // a rescue copy holds them, or nothing was unsaved
  lost,       // no copy could be written, and the user chose to go on without one
  cancelled,  // no copy could be written, and the user chose to go back
};

// Unsaved records about to be thrown away by the user (Quit, a Clear): kept as a rescue copy
// as above. When none can be written the user is told why and chooses between the button
// `going_on` (such as "_Quit") and Cancel, the default.
Rescue rescue_or_ask(std::string_view going_on);

// The user agreed to lose the unsaved records (a utility or Help replaces the store): they are
// kept as a rescue copy, asked as by rescue_or_ask, and then their journal ends, so that a
// crash before the store comes back does not offer them again. Without the copy the journal
// stays, and the reload that gives the store back offers its changes again.
Rescue give_up_unsaved_records();

// Where the program waits for a command: the warning that changes are not being journaled,
// once, when a journal could not be begun or written.
void show_journal_warning();

}  // namespace store
