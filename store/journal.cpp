/*
 * Journals each change made to the store and, when an earlier journal is found, replays it to
 * bring its records back or keep them as a rescue copy. note_loaded_file has to come before
 * begin_journal, which uses up that note, opens the journal and branches on what was found. A
 * replay works on the shared records themselves, so the recovery functions first swap the slots
 * out and put them back wherever the result is not kept. A journal failure does not stop a
 * command: the first one is held as a warning until show_journal_warning is called.
 */
#include "store/journal.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace store {
namespace {

using app::settings;
using runtime::JournalChange;
using runtime::JournalChangeKind;

// Separate from channel 3, on which the index file itself is loaded and saved.
constexpr int rescue_channel = 9;
constexpr int rescue_copies_kept = 20;
// Counted in characters of the raw text, before alert_literal is applied to a piece.
constexpr std::size_t longest_alert_line = 60;

// Carries the file's state from note_loaded_file to begin_journal; an empty path means that
// nothing was noted.
struct LoadedIndex {
  std::string path;
  runtime::LoadedFile file;
} loaded_index;

// warned stays set after the pending text has been shown, so later failures are silent until
// reset_journal_notes.
struct JournalNotes {
  bool warned = false;
  std::string pending_warning;
} notes;

// A long text (a path, a reason) as alert lines, broken after a "/" or a blank where it can.
std::string alert_lines(std::string_view text) {
  std::string lines;
  while (text.size() > longest_alert_line) {
    // The break character stays at the end of its line: with 70 characters and the last "/" at
    // index 50, the lines get 51 and 19. Without a break, or with one only at index 0, the cut
    // falls at 60.
    std::size_t cut = text.find_last_of("/ ", longest_alert_line - 1);
    cut = cut == std::string_view::npos || cut == 0 ? longest_alert_line : cut + 1;
    lines += ui::alert_literal(text.substr(0, cut)) + "|";
    text.remove_prefix(cut);
  }
  return lines + ui::alert_literal(text);
}

// Only the first failure is kept; successes pass through, so callers can hand over every status
// unchecked.
void note_failure(const runtime::FileStatus& status) {
  if (status.ok() || notes.warned) return;
  notes.warned = true;
  notes.pending_warning = status.error_text;
}

// An empty path, or one ending in "/", falls back to the index name from the settings.
std::string index_name_of(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.empty() ? settings.index_file_name : std::string(name);
}

// The changes made again on the store, as the commands made them.
void apply_changes(const std::vector<JournalChange>& changes) {
  for (const JournalChange& change : changes) {
    switch (change.kind) {
      case JournalChangeKind::put:
        // record_capacity is itself a valid slot, as slots count from 0, so the count may be one
        // higher. A put outside these bounds is skipped and the replay goes on with the next
        // change.
        if (change.slot > records.record_capacity ||
            change.record_count > records.record_capacity + 1) {
          break;
        }
        set_record_line(change.slot, change.line);
        records.record_count = change.record_count;
        break;
      case JournalChangeKind::sort:
        sort_store(change.key_offset, change.order == runtime::JournalOrder::ascending
                                          ? SortOrder::ascending
                                          : SortOrder::descending);
        break;
      case JournalChangeKind::clear:
        empty_store();
        break;
    }
  }
}

// Copies only the slots below the record count; a negative count gives an empty copy.
RecordLines copy_of_records() {
  RecordLines copy;
  auto count = static_cast<std::size_t>(std::max(records.record_count, 0));
  copy.reserve(count, count * (record_length + 2));
  for (std::size_t slot = 0; slot < count; ++slot) copy.assign(slot, records.slots.line(slot));
  return copy;
}

// all keeps blank and deleted lines, so records keep their slot positions; typed_only leaves them
// out and closes the gaps.
enum class Lines { all, typed_only };

// Records 0 .. count - 1 (only those holding a live record: typed_only) written with the
// safe save as an index file in the rescue folder.
runtime::FileStatus write_rescue_copy(std::string_view index_path, Lines lines, std::string& path) {
  runtime::FileStatus status = runtime::rescue_file_path(index_name_of(index_path), path);
  if (!status.ok()) return status;
  status = runtime::open_file(rescue_channel, path, runtime::FileMode::output);
  if (!status.ok()) return status;
  for (std::int32_t slot = 0; slot < records.record_count && status.ok(); ++slot) {
    std::string_view line = record_line(slot);
    if (lines == Lines::typed_only && (line.empty() || line.front() == deleted_mark)) continue;
    status = runtime::write_line(rescue_channel, line);
  }
  // The file is closed even after a failed write, and the earlier error is the one reported.
  runtime::FileStatus closed = runtime::close_file(rescue_channel);
  if (status.ok()) status = closed;
  // Older copies are pruned only once the new one is complete, so a failed attempt does not cost
  // an earlier copy.
  if (status.ok()) runtime::prune_rescue_files(rescue_copies_kept);
  return status;
}

void show_rescue_failure(const runtime::FileStatus& status) {
  runtime::bell();
  runtime::alert(runtime::Icon::stop,
                 settings.program_title + "||No rescue copy could be written:|" +
                     alert_lines(status.error_text),
                 1, "_OK!");
}

std::string changes_from(const runtime::JournalLeftover& leftover) {
  return "Unsaved changes from " + leftover.date_text + " " + leftover.time_text;
}

// How many records differ between the store and the lines as loaded.
std::int32_t records_changed(const RecordLines& loaded, std::int32_t loaded_count) {
  std::int32_t changed = 0;
  std::int32_t longest = std::max(loaded_count, records.record_count);
  for (std::int32_t slot = 0; slot < longest; ++slot) {
    std::string_view before =
        slot < loaded_count ? loaded.line(static_cast<std::size_t>(slot)) : std::string_view();
    std::string_view after = slot < records.record_count ? record_line(slot) : std::string_view();
    // The second test catches a slot that exists on one side only but is blank, since both views
    // are then empty. With 3 lines loaded and a blank fourth in the store, the result is 1.
    if (before != after || (slot < loaded_count) != (slot < records.record_count)) ++changed;
  }
  return changed;
}

bool recovery_wanted(const runtime::JournalLeftover& leftover, std::int32_t changed) {
  std::string text = settings.program_title + "||" + changes_from(leftover) +
                     "|were found: " + std::to_string(changed) +
                     (changed == 1 ? " record" : " records") + " changed.|";
  if (leftover.damaged) {
    text += "The journal is damaged: only its first|" + std::to_string(leftover.changes.size()) +
            " changes could be recovered.|";
  }
  ui::sound_attention();
  return runtime::alert(runtime::Icon::question, text + "Recover them?", 1, "_Yes|_No") == 1;
}

// The journal's changes made on a copy of the store as loaded; Yes keeps the copy, No keeps
// it as a rescue copy and the store as loaded.
void offer_recovery(const std::string& index_path, const runtime::JournalLeftover& leftover) {
  // The copy is made before the exchange, so the replay changes the copy while loaded keeps the
  // lines as read from the file.
  RecordLines loaded = std::exchange(records.slots, copy_of_records());
  const std::int32_t loaded_count = records.record_count;
  apply_changes(leftover.changes);
  const std::int32_t changed = records_changed(loaded, loaded_count);
  // The replay ended where the load began, so there is nothing to ask and a fresh journal replaces
  // the old one.
  if (changed == 0) {
    records.slots = std::move(loaded);
    records.record_count = loaded_count;
    note_failure(runtime::journal_start({}));
    return;
  }
  if (recovery_wanted(leftover, changed)) {
    records.modified = true;
    // The new journal starts with the recovered changes, as they are still not in the index file
    // and another crash must not lose them.
    note_failure(runtime::journal_start(leftover.changes));
    return;
  }
  std::string path;
  // Has to run before the loaded lines are put back, because it writes whatever the store holds
  // now.
  runtime::FileStatus status = write_rescue_copy(index_path, Lines::all, path);
  records.slots = std::move(loaded);
  records.record_count = loaded_count;
  records.modified = false;
  if (!status.ok()) {
    // Without its copy the journal stays for a later run.
    show_rescue_failure(status);
    note_failure({1, "the earlier journal of this index is kept"});
    return;
  }
  note_failure(runtime::journal_start({}));
}

// A journal of the file as it was before it changed: its records, made on an empty store,
// kept as a rescue copy, and the user told where. After a Write, a journal whose records the
// file written holds every one of is saved: it goes without a word.
void keep_aside(const std::string& index_path, const runtime::JournalLeftover& leftover,
                Recovery recovery) {
  // The store is emptied for the replay; current holds the real records until they are put back
  // below.
  RecordLines current = std::exchange(records.slots, RecordLines());
  const std::int32_t current_count = std::exchange(records.record_count, 0);
  apply_changes(leftover.changes);
  std::vector<std::string_view> written;
  // After a load the list stays empty, so each live record of the journal counts as unwritten and
  // is kept. The views point into current, which must stay unchanged while they are used.
  if (recovery == Recovery::keep_aside) {
    for (std::int32_t slot = 0; slot < current_count; ++slot) {
      written.push_back(current.line(static_cast<std::size_t>(slot)));
    }
    std::sort(written.begin(), written.end());
  }
  std::vector<bool> taken(written.size());
  std::int32_t kept = 0;
  std::int32_t unwritten = 0;
  for (std::int32_t slot = 0; slot < records.record_count; ++slot) {
    std::string_view line = record_line(slot);
    if (line.empty() || line.front() == deleted_mark) continue;
    ++kept;
    // Each written line can match one journal record only. If the journal holds a line twice and
    // the file once, the first takes it and the second counts as unwritten.
    auto found = std::lower_bound(written.begin(), written.end(), line);
    while (found != written.end() && *found == line && taken[found - written.begin()]) ++found;
    if (found != written.end() && *found == line) {
      taken[found - written.begin()] = true;
    } else {
      ++unwritten;
    }
  }
  // One unwritten record is enough to keep them all: the copy and the number shown cover every
  // live record, not just the missing ones.
  if (recovery == Recovery::keep_aside && unwritten == 0) kept = 0;
  std::string path;
  runtime::FileStatus status =
      kept == 0 ? runtime::FileStatus{} : write_rescue_copy(index_path, Lines::typed_only, path);
  // The real records return before the status is looked at, so a failed copy leaves them in place
  // too.
  records.slots = std::move(current);
  records.record_count = current_count;
  if (!status.ok()) {
    show_rescue_failure(status);
    note_failure({1, "the earlier journal of this index is kept"});
    return;
  }
  if (kept > 0) {
    runtime::bell();
    runtime::alert(runtime::Icon::information,
                   settings.program_title + "||" + changes_from(leftover) + "|were made to " +
                       ui::alert_literal(runtime::to_upper(index_name_of(index_path))) +
                       " as it was before it changed.|" + std::to_string(kept) +
                       (kept == 1 ? " record was" : " records were") + " kept in|" +
                       alert_lines(path),
                   1, "_OK!");
  }
  note_failure(runtime::journal_start({}));
}

// The change is already in the store when this runs; a failure is noted for the warning and undoes
// nothing.
runtime::FileStatus append(const JournalChange& change) {
  runtime::FileStatus status = runtime::journal_append(change);
  note_failure(status);
  return status;
}

}  // namespace

void reset_journal_notes() {
  notes = JournalNotes{};
  loaded_index = LoadedIndex{};
}

void note_loaded_file(const std::string& path, std::int64_t size_bytes, std::int64_t modified_ns) {
  loaded_index = {path, {size_bytes, modified_ns}};
}

void begin_journal(const std::string& index_path, Recovery recovery) {
  // Taken out whatever happens next, so a note from one load cannot be applied to a later journal.
  LoadedIndex loaded = std::exchange(loaded_index, {});
  // The noted size and time count only for a load of the very same path; after a Write, or for
  // another path, journal_open gets a null pointer.
  bool known = recovery == Recovery::ask && !loaded.path.empty() && loaded.path == index_path;
  runtime::JournalLeftover leftover =
      runtime::journal_open(index_path, known ? &loaded.file : nullptr);
  switch (leftover.found) {
    case runtime::JournalFound::none:
      note_failure(runtime::journal_start({}));
      return;
    case runtime::JournalFound::same_file:
      if (recovery == Recovery::ask) {
        offer_recovery(index_path, leftover);
        return;
      }
      keep_aside(index_path, leftover, recovery);
      return;
    case runtime::JournalFound::file_changed:
      keep_aside(index_path, leftover, recovery);
      return;
    case runtime::JournalFound::unreadable:
      runtime::bell();
      runtime::alert(runtime::Icon::stop,
                     settings.program_title + "||The journal of " +
                         ui::alert_literal(runtime::to_upper(index_name_of(index_path))) +
                         " could not be read;|it was kept as|" + alert_lines(leftover.moved_to),
                     1, "_OK!");
      note_failure(runtime::journal_start({}));
      return;
    case runtime::JournalFound::newer_version:
    case runtime::JournalFound::in_use:
    case runtime::JournalFound::unavailable:
      // No journal is started here; the reason becomes the pending warning.
      note_failure({1, leftover.reason});
      return;
  }
}

// Line and count are read from the store, so call this after the record has been set and the count
// updated.
void journal_record(std::int32_t slot) {
  JournalChange change;
  change.kind = JournalChangeKind::put;
  change.slot = slot;
  change.record_count = records.record_count;
  change.line = std::string(record_line(slot));
  append(change);
}

// Only the key offset and the order are journaled; a replay runs sort_store again on the records
// rebuilt so far, so the changes must be journaled in the order they were made.
void journal_sort(std::size_t key_offset, SortOrder order) {
  JournalChange change;
  change.kind = JournalChangeKind::sort;
  change.key_offset = static_cast<std::uint32_t>(key_offset);
  change.order = order == SortOrder::ascending ? runtime::JournalOrder::ascending
                                               : runtime::JournalOrder::descending;
  append(change);
}

void journal_clear() {
  JournalChange change;
  change.kind = JournalChangeKind::clear;
  append(change);
}

void end_journal() {
  runtime::journal_close_saved();
}

// False means only that the copy failed. The journal and the modified flag are left alone; ending
// the journal is up to the caller.
bool rescue_unsaved_records() {
  if (!records.modified || records.record_count <= 0) return true;
  // While a utility runs the slots are given up (their copy was made before it started).
  if (records.slots.size() < static_cast<std::size_t>(records.record_count)) return true;
  std::string path;
  runtime::FileStatus status = write_rescue_copy(records.current_file_name, Lines::all, path);
  return status.ok();
}

void give_up_unsaved_records() {
  // With no records there is nothing to copy, and no reload follows to begin a new journal.
  bool copied = records.modified && records.record_count > 0 &&
                records.slots.size() >= static_cast<std::size_t>(records.record_count);
  if (!copied) return;
  // The copy must be complete before the journal ends, so that the changes exist in at least one
  // place throughout.
  if (rescue_unsaved_records()) {
    end_journal();
  } else {
    // Without the copy the changes stay in their journal, which the reload offers back.
    runtime::journal_let_go();
  }
}

void show_journal_warning() {
  if (notes.pending_warning.empty()) return;
  // Emptied before the alert is shown, so the next call finds nothing to report.
  std::string reason = std::exchange(notes.pending_warning, {});
  runtime::bell();
  runtime::alert(
      runtime::Icon::stop,
      settings.program_title + "||Changes are not being journaled:|" + alert_lines(reason), 1,
      "_OK!");
}

}  // namespace store
