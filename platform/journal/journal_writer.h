#pragma once
// The journal of one run, on the file service (see app/runtime/journal.h for the contract of
// each call). It holds the journal file open and locked from its first change on, so that a
// second run on the same index finds it in use and leaves it alone.

#include <cstdint>
#include <span>
#include <string>

#include "app/runtime/journal.h"
#include "platform/journal/journal_format.h"

namespace platform::journal {

// $XDG_STATE_HOME/kelmar, or ~/.local/state/kelmar; "" when neither can be known.
std::string state_directory();

class JournalWriter {
 public:
  JournalWriter() = default;
  // Lets the journal go as it is: a run that ends without saving leaves it to be recovered.
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  runtime::JournalLeftover open(const std::string& index_path,
                                const runtime::LoadedFile* loaded = nullptr);
  runtime::IndexOnDisk index_on_disk(const std::string& index_path) const;
  runtime::FileStatus start(std::span<const runtime::JournalChange> carried);
  runtime::FileStatus append(const runtime::JournalChange& change);
  void close_saved();
  void let_go_unsaved();

 private:
  enum class State {
    closed,    // nothing journaled (none begun, or refused)
    leftover,  // an earlier run's journal held open, waiting for start
    pending,   // begun; the file is made at the first change
    writing,   // the file is ours, open and locked
    broken,    // a write failed: no more changes until the next open
  };

  // An earlier run's journal file, held open and locked, with its bytes.
  struct LeftoverFile {
    runtime::FileStatus status;  // the look or the read failed
    bool in_use = false;         // another run holds its lock
    int handle = -1;             // -1: none there (or not taken)
    std::string bytes;
    std::int64_t modified_s = 0;
    bool missing() const { return handle < 0 && !in_use && status.ok(); }
  };

  // Whether a change of the index after identity_ was taken could have left its size and time
  // as they were: one within the same tick of a coarse clock.
  bool may_change_unseen() const;

  // The steps of open, after the look at the index.
  LeftoverFile read_leftover(const std::string& path);
  // A journal of this index under the name it had before names escaped their "%", which then
  // takes the journal's name.
  LeftoverFile take_former_journal();
  // A journal under this index's name that another path's journal left there when the two
  // shared a name: given back to that path's own name.
  bool belongs_elsewhere(const FileIdentity& found) const;
  bool give_back(const FileIdentity& found);
  // Not a journal at all: kept in the rescue folder, and the new journal takes its name.
  runtime::JournalLeftover move_aside_unreadable(std::int64_t modified_s);
  // Its changes, and whether they were made to the index as it still is.
  runtime::JournalLeftover leftover_of(ParsedJournal parsed, std::int64_t modified_s);

  enum class Replace { no, yes };
  runtime::FileStatus create(std::span<const runtime::JournalChange> carried, Replace replace);
  runtime::FileStatus write_and_sync(const std::string& bytes);
  void let_go();
  void remove_own_file();

  State state_ = State::closed;
  std::string journal_path_;
  std::string directory_;
  FileIdentity identity_;         // path, size and time as loaded; the hash at the first change
  bool hashed_ = false;           // identity_.hash is the loaded file's
  std::int64_t noted_at_ns_ = 0;  // when identity_ was taken
  int handle_ = -1;
  bool own_file_ = false;  // the journal file is this run's, locked by handle_
};

// The rescue folder's services (see app/runtime/journal.h).
runtime::FileStatus rescue_file_path(std::string_view index_name, std::string& path);
void prune_rescue_files(int kept, std::int64_t most_bytes);

}  // namespace platform::journal
