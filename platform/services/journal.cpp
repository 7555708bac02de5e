// The rescue journal of app/runtime/journal.h: the journal of the machine of the run, and the
// rescue folder.

#include "app/runtime/journal.h"

#include "platform/current_machine.h"
#include "platform/journal/journal_writer.h"
#include "platform/service_state.h"

namespace runtime {

// The journal is part of the machine's state, so this and the calls down to journal_let_go share
// one object and whatever it remembers between them.
JournalLeftover journal_open(std::string_view index_path, const LoadedFile* loaded) {
  return platform::machine().state().journal.open(std::string(index_path), loaded);
}

IndexOnDisk index_on_disk(std::string_view index_path) {
  return platform::machine().state().journal.index_on_disk(std::string(index_path));
}

FileStatus journal_start(std::span<const JournalChange> carried) {
  return platform::machine().state().journal.start(carried);
}

FileStatus journal_append(const JournalChange& change) {
  return platform::machine().state().journal.append(change);
}

// One of two ways to end: this one is for saved work, journal_let_go for unsaved. The caller must
// know which applies.
void journal_close_saved() {
  platform::machine().state().journal.close_saved();
}

void journal_let_go() {
  platform::machine().state().journal.let_go_unsaved();
}

// The result is only the status; the path itself comes back through the second argument.
FileStatus rescue_file_path(std::string_view index_name, std::string& path) {
  return platform::journal::rescue_file_path(index_name, path);
}

void prune_rescue_files(int kept, std::int64_t most_bytes) {
  platform::journal::prune_rescue_files(kept, most_bytes);
}

}  // namespace runtime
