#pragma once
// The rescue journal as the store's commands use it: each change the user makes is journaled
// before the program goes on, a journal left by a crash is offered back after the load it
// belongs to, and unsaved records that are about to be thrown away are kept as a rescue copy.

#include <cstdint>
#include <string>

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

// Unsaved records about to be thrown away (Quit, a Clear, a utility or Help after the user
// agreed, the system ending the program): the store written as a complete index file to the
// rescue folder. True when there was nothing to keep or the copy is whole.
bool rescue_unsaved_records();

// The user agreed to lose the unsaved records (a utility or Help replaces the store): they are
// kept as a rescue copy, and then their journal ends, so that a crash before the store comes
// back does not offer them again. Without the copy the journal stays, and the reload that gives
// the store back offers its changes again.
void give_up_unsaved_records();

// Where the program waits for a command: the warning that changes are not being journaled,
// once, when a journal could not be begun or written.
void show_journal_warning();

}  // namespace store
