#include "store/journal.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "store/journal_replay.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace store {
namespace {

using app::settings;
using runtime::JournalChange;
using runtime::JournalChangeKind;

constexpr int rescue_channel = 9;
constexpr int rescue_copies_kept = 20;
constexpr std::int64_t rescue_bytes_kept = std::int64_t{1} << 30;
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

runtime::FileStatus last_rescue_failure;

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

// Copies only the slots below the record count; a negative count gives an empty copy.
RecordLines copy_of_records() {
  RecordLines copy;
  auto count = static_cast<std::size_t>(std::max(records.record_count, 0));
  copy.reserve(count, count * (record_length + 2));
  for (std::size_t slot = 0; slot < count; ++slot) copy.assign(slot, records.slots.line(slot));
  return copy;
}

// The lines 0 .. count - 1 that line_at gives, written with the safe save as an index file in
// the rescue folder.
template <typename LineAt>
runtime::FileStatus write_rescue_copy(std::string_view index_path, std::size_t count,
                                      LineAt line_at, std::string& path) {
  runtime::FileStatus status = runtime::rescue_file_path(index_name_of(index_path), path);
  if (!status.ok()) return status;
  status = runtime::open_file(rescue_channel, path, runtime::FileMode::output);
  if (!status.ok()) return status;
  for (std::size_t index = 0; index < count && status.ok(); ++index) {
    status = runtime::write_line(rescue_channel, line_at(index));
  }
  runtime::FileStatus closed = runtime::close_file(rescue_channel);
  if (status.ok()) status = closed;
  if (status.ok()) runtime::prune_rescue_files(rescue_copies_kept, rescue_bytes_kept);
  return status;
}

runtime::FileStatus write_store_rescue_copy(std::string_view index_path, std::string& path) {
  return write_rescue_copy(
      index_path, static_cast<std::size_t>(std::max(records.record_count, 0)),
      [](std::size_t slot) { return record_line(static_cast<std::int32_t>(slot)); }, path);
}

// The alert that no rescue copy could be written, and why; the answer.
int show_rescue_failure(const runtime::FileStatus& status, const std::string& buttons = "_OK!",
                        int default_button = 1) {
  runtime::bell();
  return runtime::alert(runtime::Icon::stop,
                        settings.program_title + "||No rescue copy could be written:|" +
                            alert_lines(status.error_text),
                        default_button, buttons);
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
// it as a rescue copy and the store as loaded. A change no command could have made ends the
// replay as damage does.
void offer_recovery(const std::string& index_path, runtime::JournalLeftover leftover) {
  RecordLines loaded = std::exchange(records.slots, copy_of_records());
  const std::int32_t loaded_count = records.record_count;
  const std::string loaded_cut = records.cut_file;
  auto give_back_the_loaded_store = [&] {
    records.slots = std::move(loaded);
    records.record_count = loaded_count;
    records.cut_file = loaded_cut;
  };
  std::size_t made = replay_changes(leftover.changes);
  if (made < leftover.changes.size()) {
    leftover.changes.resize(made);
    leftover.damaged = true;
  }
  const std::int32_t changed = records_changed(loaded, loaded_count);
  if (changed == 0) {
    give_back_the_loaded_store();
    note_failure(runtime::journal_start({}));
    return;
  }
  if (recovery_wanted(leftover, changed)) {
    records.modified = true;
    note_failure(runtime::journal_start(leftover.changes));
    return;
  }
  std::string path;
  runtime::FileStatus status = write_store_rescue_copy(index_path, path);
  give_back_the_loaded_store();
  records.modified = false;
  if (!status.ok()) {
    // Without its copy the journal stays for a later run.
    show_rescue_failure(status);
    note_failure({1, "the earlier journal of this index is kept"});
    return;
  }
  runtime::bell();
  runtime::alert(
      runtime::Icon::information,
      settings.program_title + "||" + changes_from(leftover) + "|were kept in|" + alert_lines(path),
      1, "_OK!");
  note_failure(runtime::journal_start({}));
}

// Whether the store holds every one of the lines (each line as often as it comes).
bool store_holds(std::vector<std::string> lines) {
  std::vector<std::string_view> held;
  held.reserve(static_cast<std::size_t>(std::max(records.record_count, 0)));
  for (std::int32_t slot = 0; slot < records.record_count; ++slot) {
    held.push_back(record_line(slot));
  }
  std::sort(held.begin(), held.end());
  std::sort(lines.begin(), lines.end());
  return std::includes(held.begin(), held.end(), lines.begin(), lines.end());
}

// A journal of the file as it was before it changed (or of the file as a Write just left it):
// the records it wrote are kept as a rescue copy, and the user told where. A journal whose
// records the file now holds, every one of them, was saved: it goes without a word.
void keep_aside(const std::string& index_path, const runtime::JournalLeftover& leftover) {
  WrittenLines written = lines_written(leftover.changes);
  if (store_holds(written.lines)) {
    note_failure(runtime::journal_start({}));
    return;
  }
  std::string path;
  runtime::FileStatus status = write_rescue_copy(
      index_path, written.lines.size(),
      [&](std::size_t index) { return std::string_view(written.lines[index]); }, path);
  if (!status.ok()) {
    show_rescue_failure(status);
    note_failure({1, "the earlier journal of this index is kept"});
    return;
  }
  const std::size_t kept = written.lines.size();
  runtime::bell();
  runtime::alert(runtime::Icon::information,
                 settings.program_title + "||" + changes_from(leftover) + "|were made to " +
                     ui::alert_literal(runtime::to_upper(index_name_of(index_path))) +
                     " as it was before it changed.|" + std::to_string(kept) +
                     (kept == 1 ? " record was" : " records were") + " kept in|" +
                     alert_lines(path),
                 1, "_OK!");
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
  LoadedIndex loaded = std::exchange(loaded_index, {});
  bool known = recovery == Recovery::ask && !loaded.path.empty() && loaded.path == index_path;
  runtime::JournalLeftover leftover =
      runtime::journal_open(index_path, known ? &loaded.file : nullptr);
  switch (leftover.found) {
    case runtime::JournalFound::none:
      note_failure(runtime::journal_start({}));
      return;
    case runtime::JournalFound::same_file:
      if (recovery == Recovery::ask) {
        offer_recovery(index_path, std::move(leftover));
        return;
      }
      keep_aside(index_path, leftover);
      return;
    case runtime::JournalFound::file_changed:
      keep_aside(index_path, leftover);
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

bool rescue_unsaved_records() {
  if (!records.modified || records.record_count <= 0) return true;
  // While a utility runs the slots are given up (their copy was made before it started).
  if (records.slots.size() < static_cast<std::size_t>(records.record_count)) return true;
  std::string path;
  last_rescue_failure = write_store_rescue_copy(records.current_file_name, path);
  return last_rescue_failure.ok();
}

Rescue rescue_or_ask(std::string_view going_on) {
  if (rescue_unsaved_records()) return Rescue::kept;
  // Enter and Esc go back: the records stay in memory for a Write elsewhere.
  int answer = show_rescue_failure(last_rescue_failure, std::string(going_on) + "|_Cancel", 2);
  return answer == 1 ? Rescue::lost : Rescue::cancelled;
}

Rescue give_up_unsaved_records() {
  // With no records there is nothing to copy, and no reload follows to begin a new journal.
  bool copied = records.modified && records.record_count > 0 &&
                records.slots.size() >= static_cast<std::size_t>(records.record_count);
  if (!copied) return Rescue::kept;
  Rescue rescue = rescue_or_ask("_Continue");
  if (rescue == Rescue::kept) end_journal();
  // Without the copy the changes stay in their journal, which the reload offers back.
  if (rescue == Rescue::lost) runtime::journal_let_go();
  return rescue;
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
