#include "store/index_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "app/runtime.h"
#include "app/runtime/block_load.h"
#include "app/settings.h"
#include "store/index_file_parts.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "store/store_filler.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace store {
namespace {

using app::settings;
using runtime::FileMode;
using runtime::FileStatus;

constexpr int index_channel = 3;
constexpr int startup_pause_ticks = 35;
constexpr std::string_view index_mask = "*.idx";

enum class KeepBackup { no, yes };

// A file name for an alert line: cut when it would run past the box.
std::string shown_name(std::string_view name) {
  constexpr std::size_t longest = 48;
  if (name.size() <= longest) return ui::alert_literal(name);
  return ui::alert_literal(name.substr(0, longest - 3)) + "...";
}

// Counts the lines of a file as the loader would store them, keeping none.
class LineCounter : public runtime::LineSink {
 public:
  void add_line(std::string_view) override { ++count; }
  std::int64_t count = 0;
};

bool passes_file_type_check() {
  return records.record_count > 0 &&
         record_line(0).size() == static_cast<std::size_t>(record_length);
}

void show_incorrect_file_type() {
  ui::refuse(settings.program_title + "||Incorrect file type!");
}

void show_error(const FileStatus& status) {
  ui::show_error(settings.program_title, status);
}

// Once after a load that the slots cut short: the records past them are not in memory.
void tell_of_cut_file() {
  if (records.cut_file.empty()) return;
  runtime::alert(runtime::Icon::information,
                 settings.program_title + "||Only " + std::to_string(records.record_count) +
                     " of the file's records|fit in memory.",
                 1, "_OK!");
}

// The records of a file as the loader counts them; -1 when it cannot be read.
std::int64_t records_in_file(const std::string& path) {
  if (!runtime::open_file(index_channel, path, FileMode::input).ok()) return -1;
  LineCounter counter;
  runtime::LineLoad load =
      runtime::load_lines(index_channel, std::numeric_limits<std::int64_t>::max(), counter);
  runtime::close_file(index_channel);
  return load.status.ok() ? load.count : -1;
}

// Before a Write over the file that a load cut short: whether the user lets it lose the
// records that never came into memory.
bool drop_of_the_rest_agreed(const std::string& path) {
  std::int64_t in_file = records_in_file(path);
  std::string of_the_file =
      in_file > records.record_count ? "the file's " + std::to_string(in_file) : "the file's";
  runtime::bell();
  int answer =
      runtime::alert(runtime::Icon::question,
                     settings.program_title + "||Only " + std::to_string(records.record_count) +
                         " of " + of_the_file + " records|are in memory.|Writing drops the rest.",
                     2, "_Write|_Cancel");
  return answer == 1;
}

// Before a Write over the file the store was read from, when something else changed it since
// (a copy that a sync tool brought, another program): whether the user lets the Write replace
// it. Enter and Esc keep it.
bool write_over_changed_file_agreed(std::string_view name) {
  runtime::bell();
  int answer = runtime::alert(runtime::Icon::question,
                              settings.program_title + "||" + shown_name(runtime::to_upper(name)) +
                                  " was changed on disk|since it was read. Write over it?",
                              2, "_Write|_Cancel");
  return answer == 1;
}

void show_status_box(std::string line1, std::string line2) {
  ui::show_status({std::move(line1), std::move(line2)}, ui::Panel::drawn);
}

void end_command() {
  ui::reset_work_area();
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
}

// The journal of the file just loaded begins once the status box is gone, so that its question
// or its alert, if it has one, stands on the cleared work area; the command's end clears the
// work area again after it.
void begin_journal_after_load(const std::string& path) {
  end_command();
  begin_journal(path, Recovery::ask);
}

// Read of a name that is not there as a file: missing, or there but not readable as one (a
// directory, say), which is an error of its own.
void refuse_missing_file(const std::string& path) {
  FileStatus opened = runtime::open_file(index_channel, path, FileMode::input);
  runtime::close_file(index_channel);
  if (opened.ok() || opened.error_number == ENOENT || opened.error_number == ENOTDIR) {
    ui::refuse(settings.program_title + "||File does not exist!");
  } else {
    runtime::bell();
    show_error(opened);
  }
}

void load_at_startup(const std::string& path, std::string_view shown_name) {
  ui::reset_work_area();
  show_status_box("READing ... ", " " + std::string(shown_name));
  runtime::set_pointer_shape(runtime::PointerShape::busy);
  FileStatus status = load_index(path);
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
  if (!status.ok()) {
    // The error part of the protected block: report, and let start-up go on.
    show_error(status);
    return;
  }
  if (passes_file_type_check()) {
    runtime::note_recent_file(path);
  } else {
    show_incorrect_file_type();
    empty_store();
  }
  records.modified = false;
  tell_of_cut_file();
  runtime::pause(startup_pause_ticks);
  ui::reset_work_area();
}

}  // namespace

std::string_view file_name_part(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string with_index_extension(std::string_view path) {
  std::string result(path);
  if (file_name_part(path).find('.') == std::string_view::npos) result += ".idx";
  return result;
}

std::string backup_name(std::string_view path) {
  std::string_view name = file_name_part(path);
  std::string_view directory = path.substr(0, path.size() - name.size());
  std::size_t dot = name.find('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot + 1);
  return std::string(directory) + std::string(stem) + "bak";
}

FileStatus load_index(const std::string& path) {
  note_loaded_file({}, -1, 0);
  FileStatus status = runtime::open_file(index_channel, path, FileMode::input);
  if (!status.ok()) return status;
  StoreFiller filler(records);
  std::int64_t slot_count = static_cast<std::int64_t>(records.record_capacity) + 1;
  // One line more than the slots take, kept nowhere: it says whether the file goes on.
  runtime::LineLoad load = runtime::load_lines_into_block(index_channel, slot_count + 1, filler);
  runtime::close_file(index_channel);
  if (!load.status.ok()) return load.status;
  note_loaded_file(path, load.file_size_bytes, load.file_modified_ns);
  records.record_count = static_cast<std::int32_t>(std::min(load.count, slot_count));
  records.cut_file.clear();
  if (load.count > slot_count) {
    records.cut_file = path.starts_with('/') ? path : runtime::current_directory() + "/" + path;
  }
  return {};
}

FileStatus save_index(const std::string& path, const std::string& backup_path) {
  FileStatus status = backup_path.empty()
                          ? runtime::open_regular_file(index_channel, path)
                          : runtime::open_file_keeping_backup(index_channel, path, backup_path);
  if (!status.ok()) return status;
  for (std::int32_t slot = 0; slot < records.record_count && status.ok(); ++slot) {
    status = runtime::write_line(index_channel, record_line(slot));
  }
  // After a failed write the close throws the new file away and reports the failure again.
  FileStatus closed = runtime::close_file(index_channel);
  return status.ok() ? closed : status;
}

std::string default_index_path() {
  return runtime::file_ignoring_case(settings.start_directory + settings.index_file_name);
}

void set_browse_mask() {
  std::string& path = settings.browse_path;
  std::size_t slash = path.rfind('/');
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
         std::string(index_mask);
}

void read_index() {
  set_browse_mask();
  read_index_named(runtime::select_file(settings.program_title + " - READ", settings.browse_path,
                                        settings.browse_default));
}

void read_index_named(const std::string& chosen) {
  name_current_file(chosen);
  if (chosen.empty() || chosen.back() == '/') {
    end_command();
    return;
  }
  settings.browse_default = std::string(file_name_part(chosen));
  settings.browse_path = chosen;
  if (!runtime::file_exists(chosen)) {
    refuse_missing_file(chosen);
    end_command();
    return;
  }
  runtime::set_pointer_shape(runtime::PointerShape::busy);
  show_status_box("READing ... ", settings.browse_default);
  FileStatus status = load_index(chosen);
  records.modified = false;
  if (!status.ok()) {
    runtime::bell();
    show_error(status);
    empty_store();
  } else if (!passes_file_type_check()) {
    show_incorrect_file_type();
    empty_store();
  } else {
    runtime::note_recent_file(chosen);
    tell_of_cut_file();
    begin_journal_after_load(chosen);
  }
  end_command();
}

void startup_load(const std::string& path) {
  load_at_startup(path, settings.index_file_name);
}

void startup_load_given(const std::string& path) {
  name_current_file(path);
  settings.browse_default = std::string(file_name_part(path));
  settings.browse_path = path;
  load_at_startup(path, settings.browse_default);
}

void reload_default_index() {
  std::string cut_before = records.cut_file;
  records.record_count = 0;
  records.modified = false;
  empty_store();
  show_status_box("RELOADing ... ", settings.index_file_name);
  std::string path =
      runtime::file_ignoring_case(settings.start_directory + settings.index_file_name);
  if (runtime::file_exists(path)) {
    FileStatus status = load_index(path);
    if (!status.ok()) {
      runtime::bell();
      show_error(status);
      empty_store();
    } else if (records.cut_file != cut_before) {
      // Told once: not again each time Help or a utility gives the store back.
      tell_of_cut_file();
    }
  }
  begin_journal_after_load(path);
  end_command();
}

void write_index() {
  ui::sound_attention();
  set_browse_mask();
  std::string chosen = runtime::select_file(settings.program_title + " - WRITE",
                                            settings.browse_path, settings.browse_default);
  name_current_file(chosen);
  if (chosen.empty() || chosen.back() == '/') {
    end_command();
    return;
  }
  chosen = with_index_extension(chosen);
  name_current_file(chosen);
  std::string_view name = file_name_part(chosen);
  if (runtime::index_on_disk(chosen) == runtime::IndexOnDisk::changed &&
      !write_over_changed_file_agreed(name)) {
    end_command();
    return;
  }

  KeepBackup keep_backup = KeepBackup::no;
  if (runtime::file_exists(chosen)) {
    runtime::bell();
    int answer =
        runtime::alert(runtime::Icon::question, settings.program_title + "||File already exists!",
                       1, "_Backup|_Replace|_Cancel");
    // Esc (0) ends the command as Cancel does.
    if (answer != 1 && answer != 2) {
      end_command();
      return;
    }
    if (answer == 1) keep_backup = KeepBackup::yes;
  }
  std::string backup_path = keep_backup == KeepBackup::yes ? backup_name(chosen) : "";
  if (keep_backup == KeepBackup::yes && backup_path == chosen) {
    // The old file would be its own backup and the new file would take both places.
    ui::refuse(settings.program_title + "||No backup can be made|under the name " +
               shown_name(name) + "!");
    end_command();
    return;
  }

  bool over_cut_file = !records.cut_file.empty() && runtime::same_file(chosen, records.cut_file);
  if (over_cut_file && !drop_of_the_rest_agreed(chosen)) {
    end_command();
    return;
  }

  bool was_modified = records.modified;
  records.modified = false;
  settings.browse_default = std::string(name);
  settings.browse_path = chosen;
  runtime::set_pointer_shape(runtime::PointerShape::busy);
  show_status_box("WRITing ... ", settings.browse_default);
  FileStatus status = save_index(chosen, backup_path);
  if (status.ok()) {
    // The file written holds every record now: none is left out of memory.
    if (over_cut_file) records.cut_file.clear();
    // One backup generation, as on DOS, where RECIPES.BAK and RECIPES.bak are one name. The
    // save is done either way; a former backup that cannot go stays beside the new one. The
    // new file may itself be such a variant (RECIPES.BAK backed up as RECIPES.bak): it stays.
    if (!backup_path.empty()) runtime::delete_case_variants(backup_path, chosen);
    // The store is now the file written: the journal of what it was goes, and that of the new
    // file begins.
    begin_journal(chosen, Recovery::keep_aside);
    runtime::note_recent_file(chosen);
  } else {
    // Nothing was saved, so the records in memory still differ from the disk as before.
    records.modified = was_modified;
    runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
    ui::refuse(settings.program_title + "||Writing " + shown_name(settings.browse_default) +
               " failed:|" + ui::alert_literal(status.error_text) +
               "||Nothing on disk was changed.");
  }
  end_command();
}

}  // namespace store
