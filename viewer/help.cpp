#include "viewer/help.h"

#include <string>

#include "app/runtime.h"
#include "app/settings.h"
#include "store/index_file.h"
#include "store/index_file_parts.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"
#include "viewer/text_viewer.h"

namespace viewer {
namespace {

constexpr int help_channel = 3;
constexpr int viewer_window = 1;

enum class Answer { go_on, stop };

void refuse_missing_help_file() {
  ui::refuse(app::settings.program_title + " - " + app::settings.command_name + "||" +
             runtime::to_upper(app::settings.help_file_name) + " must be|in same directory!");
}

void show_reason(const runtime::FileStatus& status) {
  runtime::bell();
  ui::show_error(app::settings.program_title + " - " + app::settings.command_name, status);
}

// A help file that is there but cannot be opened is reported before anything is given up.
Answer help_file_opens(const std::string& path) {
  runtime::FileStatus opened = runtime::open_file(help_channel, path, runtime::FileMode::input);
  runtime::close_file(help_channel);
  if (opened.ok()) return Answer::go_on;
  show_reason(opened);
  return Answer::stop;
}

Answer changes_may_be_lost() {
  if (!store::records.modified) return Answer::go_on;
  runtime::bell();
  int answer = runtime::alert(runtime::Icon::question,
                              app::settings.program_title +
                                  "||You have modified your index|file; data will be lost.|"
                                  "Continue anyways?",
                              2, "_Yes|_No");
  return answer == 2 ? Answer::stop : Answer::go_on;
}

enum class Loaded { yes, no };

Loaded load_help_text(const std::string& path) {
  store::records.modified = false;
  store::empty_store();
  runtime::set_pointer_shape(runtime::PointerShape::busy);
  ui::show_status({"READing ... ", " " + app::settings.help_file_name}, ui::Panel::drawn);
  runtime::FileStatus status = store::load_index(path);
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
  ui::reset_work_area();
  if (status.ok()) return Loaded::yes;
  show_reason(status);
  return Loaded::no;
}

void show_help_text() {
  viewer::ViewerTexts texts;
  texts.viewer_title = app::settings.help_file_name + std::string(16, ' ') + runtime::date_text() +
                       "    " + runtime::time_text();
  run_text_viewer(viewer_window, texts);
  runtime::select_output_window_0();
}

// The cut left by the help text is forgotten, so that the reload tells of a cut index only
// when it was not cut before Help.
void give_store_back(std::int32_t remembered_count, const std::string& remembered_cut) {
  if (remembered_count != 0) {
    store::records.cut_file = remembered_cut;
    store::reload_default_index();
    return;
  }
  store::empty_store();
}

void end_command() {
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
  ui::reset_work_area();
}

}  // namespace

void help_command() {
  app::settings.command_name = "Help";
  const std::int32_t remembered_count = store::records.record_count;
  const std::string remembered_cut = store::records.cut_file;
  // A help file moved from DOS may be KELMAR.DOC. Without one in the start directory, the one
  // that came with the program.
  std::string path = runtime::file_ignoring_case(app::settings.help_file_name);
  if (!runtime::file_exists(path) && !runtime::brought_help_file().empty()) {
    path = runtime::brought_help_file();
  }
  if (!runtime::file_exists(path)) {
    refuse_missing_help_file();
  } else if (help_file_opens(path) == Answer::go_on && changes_may_be_lost() == Answer::go_on &&
             store::give_up_unsaved_records() != store::Rescue::cancelled) {
    // The title keeps telling of the records lent, not of the help text's lines.
    runtime::set_host_window_title_source(nullptr);
    if (load_help_text(path) == Loaded::yes) show_help_text();
    give_store_back(remembered_count, remembered_cut);
  }
  end_command();
}

}  // namespace viewer
