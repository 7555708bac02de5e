/*
 * Runs the companion utilities as separate programs. Each menu entry passes a fixed file name to
 * run_utility, which finds the path, asks about unsaved changes and checks that the file can run.
 * Only then are the shared store's records dropped, the program run and the screen rebuilt. The
 * default index is reloaded if records were held before.
 */
#include "tools/tool_runner.h"

#include <string>

#include "app/program_screen.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "store/index_file.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace tools {
namespace {

using app::settings;

bool continue_despite_changes() {
  if (!store::records.modified) return true;
  ui::sound_attention();
  int answer = runtime::alert(runtime::Icon::question,
                              settings.program_title +
                                  "||You have modified your index|file; data will be lost.|"
                                  "Continue anyways?",
                              2, "_Yes|_No");
  // Only answer 2 stops the run; every other value counts as consent.
  return answer != 2;
}

void refuse_missing(std::string_view file_name) {
  runtime::bell();
  runtime::alert(runtime::Icon::question,
                 settings.program_title + "||can't find " + runtime::to_upper(file_name) +
                     "|must be in same directory!",
                 1, "_Cancel");
}

void refuse_not_runnable(std::string_view file_name, const std::string& reason) {
  ui::refuse(settings.program_title + "||can't run " + runtime::to_upper(file_name) + "|" +
             ui::alert_literal(reason));
}

// Utilities moved from DOS may be AVAIL.EXE and the like.
std::string utility_path(std::string_view file_name) {
  std::string path = runtime::file_ignoring_case(settings.tools_directory + std::string(file_name));
  // A configured directory is final: its path is returned even when the file is missing, so
  // run_utility refuses instead of searching elsewhere.
  if (settings.tools_directory_configured || runtime::file_exists(path)) return path;
  // Where the program's own directory held them on DOS.
  std::string brought = runtime::brought_tools_directory();
  if (brought.empty()) return path;
  std::string there = runtime::file_ignoring_case(brought + std::string(file_name));
  // With the file in neither place, the first path goes back and fails the caller's existence
  // check.
  return runtime::file_exists(there) ? there : path;
}

}  // namespace

void run_utility(std::string_view file_name) {
  std::string path = utility_path(file_name);
  if (!continue_despite_changes()) return;
  if (!runtime::file_exists(path)) {
    refuse_missing(file_name);
    return;
  }
  // A file that is there but cannot run (not executable, a folder) is refused before anything
  // is given up.
  if (std::string reason = runtime::reason_not_runnable(path); !reason.empty()) {
    refuse_not_runnable(file_name, reason);
    return;
  }
  // Last point where the run can be called off, as the slots are cleared next.
  if (store::give_up_unsaved_records() == store::Rescue::cancelled) return;
  // Read before the store is emptied, because it decides below whether to reload; a count of 0
  // leaves the store empty.
  std::int32_t count_before = store::records.record_count;
  store::records.slots.clear();
  runtime::ProgramEnd end = runtime::run_program(path);
  app::restore_program_screen(runtime::ScreenMode::graphics_640x480);
  store::empty_store();
  if (count_before != 0) store::reload_default_index();
  // A failed start is reported last, over the restored screen and after any reload.
  if (!end.started) refuse_not_runnable(file_name, end.reason);
}

void free_bytes() {
  run_utility("avail.exe");
}
void rename_file() {
  run_utility("chname.exe");
}
void erase_file() {
  run_utility("erase.exe");
}
void copy_file() {
  run_utility("dupe.exe");
}
void create_folder() {
  run_utility("newfold.exe");
}
void delete_folder() {
  run_utility("dropfold.exe");
}
void directory() {
  run_utility("listing.exe");
}

}  // namespace tools
