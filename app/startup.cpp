#include "app/startup.h"

#include "app/commands.h"
#include "app/host_title.h"
#include "app/program_screen.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "edit/line_editor.h"
#include "store/index_file.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "ui/about.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace app {
namespace {

constexpr int config_channel = 2;

// Whether start-up got as far as the shared variables, which shutdown then puts back.
bool adapter_and_mouse_accepted() {
  if (runtime::display_adapter_class() != 3) {
    ui::refuse(settings.program_title + "|| requires at least EGA! ");
    return false;
  }
  if (!runtime::mouse_installed()) {
    runtime::bell();
    int answer =
        runtime::alert(runtime::Icon::question,
                       settings.program_title + "|| works best with a mouse! ", 2, "_Cont|_Abort");
    if (answer == 2) return false;
  }
  return true;
}

void save_palette() {
  for (int i = 0; i < 16; ++i) settings.saved_palette[i] = runtime::colour_register(i);
  settings.palette_saved = true;
}

void set_up_shared_variables() {
  save_palette();
  settings.start_directory = start_directory_of(runtime::current_directory());
  settings.browse_path = settings.start_directory;
  store::create_store(runtime::free_memory_bytes());
  store::reset_journal_notes();
  edit::reset_editor_settings();
}

void read_configuration() {
  settings.tools_directory = settings.start_directory;
  std::string config_path = runtime::file_ignoring_case(settings.config_file_name);
  if (!runtime::file_exists(config_path)) return;
  if (!runtime::open_file(config_channel, config_path, runtime::FileMode::input).ok()) {
    return;
  }
  std::string field = runtime::read_field(config_channel);
  runtime::close_file(config_channel);
  settings.tools_directory = tools_directory_from(field, settings.start_directory);
  settings.tools_directory_configured = true;
}

// The session ends or the program is stopped: what is unsaved is kept as a rescue copy, and
// its journal stays for the next run to offer back.
void end_on_request() {
  store::rescue_unsaved_records();
}

// A script is done: the run ends as Quit answered Yes ends it, so that the next run in the
// folder finds no question to swallow its first key. Without the copy the journal stays.
void end_after_script() {
  if (store::rescue_unsaved_records()) store::end_journal();
}

int shutdown() {
  if (settings.palette_saved) {
    for (int i = 0; i < 16; ++i) runtime::set_colour_register(i, settings.saved_palette[i]);
  }
  runtime::set_pointer_shape(runtime::PointerShape::arrow);
  runtime::set_screen_mode(runtime::ScreenMode::text_80x25);
  if (!settings.start_directory.empty()) runtime::change_directory(settings.start_directory);
  return 0;
}

}  // namespace

std::string start_directory_of(std::string_view current_directory) {
  std::string directory(current_directory);
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

std::string tools_directory_from(std::string_view field, std::string_view start_directory) {
  if (field.empty()) return std::string(start_directory);
  return std::string(field);
}

int run_kelmar() {
  reset_settings();
  if (!adapter_and_mouse_accepted()) return shutdown();
  build_program_screen(runtime::ScreenMode::graphics_640x480);
  set_up_shared_variables();
  read_configuration();
  // One name for the load and its journal: the journal looks for no file but its own.
  const std::string given = runtime::index_file_given();
  const std::string index_path = given.empty() ? store::default_index_path() : given;
  if (!given.empty()) {
    store::startup_load_given(given);
  } else if (runtime::file_exists(runtime::file_ignoring_case(settings.index_file_name))) {
    store::startup_load(index_path);
  } else {
    // A file made after this look is not the one the journal begins from: kept aside later.
    store::note_loaded_file(index_path, -1, 0);
    // The journal's question stands on the work area as a load leaves it.
    ui::reset_work_area();
  }
  // Set, not followed: while it asks, the store holds the journal's changes on trial.
  runtime::set_host_window_title(host_title_now());
  store::begin_journal(index_path, store::Recovery::ask);
  show_host_title();
  ui::reset_work_area();
  register_handlers();
  runtime::set_end_request_handler(end_on_request);
  runtime::set_script_end_handler(end_after_script);
  settings.work_area = runtime::work_area();
  ui::reset_work_area();
  ui::show_about();
  do {
    show_host_title();
    store::show_journal_warning();
    runtime::event_step();
  } while (!settings.quit);
  if (!settings.journal_kept) store::end_journal();
  return shutdown();
}

}  // namespace app
