#include "app/commands.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "browse/sort.h"
#include "browse/view.h"
#include "edit/modify.h"
#include "edit/record_form.h"
#include "output/find.h"
#include "output/print.h"
#include "store/index_file.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "tools/command_shell.h"
#include "tools/tool_runner.h"
#include "ui/about.h"
#include "ui/alerts.h"
#include "ui/screen.h"
#include "viewer/help.h"

namespace app {
namespace {

// What a command needs of the store before it runs; without it the command is refused.
enum class Guard {
  none,
  no_data,      // an empty store: with records held, "Data already in memory! CLEAR first!"
  data_needed,  // records: on an empty store, "No data in memory!"
};

// One row of the table. Unused places hold 0 in menu_indices and no_key in key_codes, and
// find_command skips both values.
struct Command {
  std::array<int, 2> menu_indices;
  std::array<std::int32_t, 4> key_codes;
  // Copied to settings.command_name for the refusals to show. An empty name leaves the previous
  // one there, so a row with a guard needs its own.
  std::string_view name;
  Guard guard;
  void (*body)();
};

void refuse_data_in_memory() {
  runtime::bell();
  runtime::alert(runtime::Icon::question,
                 settings.program_title + " - " + settings.command_name +
                     "||Data already in memory!|CLEAR first!",
                 1, "_Cancel");
}

void refuse_no_data() {
  ui::refuse(settings.program_title + " - " + settings.command_name + "||No data in memory!");
}

// The guard in its row keeps this from running on an empty store. With 120 records and a capacity
// of 1000 it shows 120 and 880.
void size_command() {
  ui::sound_attention();
  const store::RecordStore& records = store::records;
  runtime::alert(
      runtime::Icon::information,
      settings.program_title + " - Size||Files in memory: " + std::to_string(records.record_count) +
          " |      Room left: " + std::to_string(records.record_capacity - records.record_count),
      1, "_OK!");
}

void clear_command() {
  ui::sound_attention();
  int answer =
      runtime::alert(runtime::Icon::question,
                     settings.program_title + " - Clear||Clear file in memory?", 1, "_Yes|_No");
  if (answer != 1) return;
  if (store::rescue_or_ask("_Clear") == store::Rescue::cancelled) return;
  store::name_current_file("");
  store::empty_store();
  store::journal_clear();
}

void quit_command() {
  settings.quit = true;
  if (!store::records.modified) return;
  ui::sound_attention();
  int answer = runtime::alert(runtime::Icon::question,
                              settings.program_title +
                                  "||You have modified the file|in memory without saving it!|"
                                  "Quit anyways?",
                              1, "_Yes|_No");
  if (answer == 2) {
    settings.quit = false;
    return;
  }
  // Quit throws the changes away as it always did; a copy is kept all the same. Without it
  // the user may go back, and else the journal stays for the next run to offer back.
  store::Rescue rescue = store::rescue_or_ask("_Quit");
  if (rescue == store::Rescue::cancelled) {
    settings.quit = false;
    return;
  }
  settings.journal_kept = rescue == store::Rescue::lost;
}

// Its row has Guard::none because it works in both states: with records present it goes straight
// to enter_record, while an empty store asks first, and No or Esc leaves it empty.
void input_command() {
  if (store::records.record_count != 0) {
    edit::enter_record();
    return;
  }
  ui::sound_attention();
  int answer = runtime::alert(
      runtime::Icon::question,
      settings.program_title + " - Input||No data in memory;|start new file?", 1, "_Yes|_No");
  if (answer == 1) edit::enter_record();
}

namespace key = runtime::key;

// A cleared key code has a zero low byte and -1 does not, so this filler can never equal a key
// that on_key passes.
constexpr std::int32_t no_key = -1;
constexpr std::int32_t escape_position = key::position_of(key::escape);

// clang-format off
const std::array<Command, 21> commands = {{
    {{1, 0},   {key::letter_r, no_key, no_key, no_key}, "Read",   Guard::no_data,     store::read_index},
    {{2, 0},   {key::letter_w, no_key, no_key, no_key}, "Write",  Guard::data_needed, store::write_index},
    {{3, 0},   {key::letter_v, no_key, no_key, no_key}, "View",   Guard::data_needed, browse::view_records},
    {{4, 0},   {key::letter_p, no_key, no_key, no_key}, "print",  Guard::data_needed, output::print_records},
    {{5, 0},   {key::letter_z, no_key, no_key, no_key}, "Size",   Guard::data_needed, size_command},
    {{6, 0},   {key::letter_c, no_key, no_key, no_key}, "Clear",  Guard::data_needed, clear_command},
    {{8, 30},  {key::letter_q, key::letter_x, escape_position, key::alt_f4}, "",       Guard::none,        quit_command},
    {{11, 0},  {key::letter_i, no_key, no_key, no_key}, "Input",  Guard::none,        input_command},
    {{12, 0},  {key::letter_m, no_key, no_key, no_key}, "Modify", Guard::data_needed, edit::modify_records},
    {{13, 0},  {key::letter_f, no_key, no_key, no_key}, "Find",   Guard::data_needed, output::find_records},
    {{14, 0},  {key::letter_s, no_key, no_key, no_key}, "Sort",   Guard::data_needed, browse::sort_records},
    {{17, 0},  {key::letter_b, no_key, no_key, no_key}, "",       Guard::none,        tools::free_bytes},
    {{18, 0},  {key::letter_n, no_key, no_key, no_key}, "",       Guard::none,        tools::rename_file},
    {{19, 0},  {key::letter_e, no_key, no_key, no_key}, "",       Guard::none,        tools::erase_file},
    {{20, 0},  {key::letter_k, no_key, no_key, no_key}, "",       Guard::none,        tools::copy_file},
    {{21, 0},  {key::letter_t, no_key, no_key, no_key}, "",       Guard::none,        tools::create_folder},
    {{22, 0},  {key::letter_l, no_key, no_key, no_key}, "",       Guard::none,        tools::delete_folder},
    {{23, 0},  {key::letter_d, no_key, no_key, no_key}, "",       Guard::none,        tools::directory},
    {{26, 0},  {key::letter_a, no_key, no_key, no_key}, "",       Guard::none,        ui::show_about},
    {{27, 0},  {key::letter_o, no_key, no_key, no_key}, "",       Guard::none,        tools::run_shell},
    {{28, 0},  {key::letter_h, no_key, no_key, no_key}, "Help",   Guard::none,        viewer::help_command},
}};
// clang-format on

const Command* find_command(std::int32_t choice) {
  // Menu numbers and key codes share one search without clashing: the menu numbers in the table
  // end at 30, while a cleared key code is a multiple of 256. The result points into the constant
  // table, or is null when no row matches.
  for (const Command& command : commands) {
    for (int index : command.menu_indices) {
      if (index != 0 && index == choice) return &command;
    }
    for (std::int32_t code : command.key_codes) {
      if (code != no_key && code == choice) return &command;
    }
  }
  return nullptr;
}

// The command's name for the alerts, and its guard on the store: false when it refused.
bool guard_allows(const Command& command) {
  if (!command.name.empty()) settings.command_name = command.name;
  bool has_data = store::records.record_count != 0;
  if (command.guard == Guard::no_data && has_data) {
    refuse_data_in_memory();
    return false;
  }
  if (command.guard == Guard::data_needed && !has_data) {
    refuse_no_data();
    return false;
  }
  return true;
}

}  // namespace

void register_handlers() {
  runtime::set_event_handlers(on_menu, on_key, on_button);
  runtime::set_drop_handler(on_drop);
}

void on_menu(int entry_index) {
  dispatch_command(entry_index);
}

void on_key(int key_code) {
  // Dropping the character makes a key match in either case: 0x1372 and 0x1352 both become 0x1300.
  dispatch_command(key_code & ~0xFF);
}

// The right button alone quits, but like Quit it asks first when there are unsaved changes,
// so that a stray click cannot throw records away.
void on_button() {
  // This path does not pass through dispatch_command, so it clears the flag itself.
  settings.quit = false;
  if (runtime::mouse_state().buttons == 2) quit_command();
}

// A file dropped on the window is read as Read reads the file its selector gives, behind
// Read's own guard: refused while records are held.
void on_drop(const std::string& path) {
  settings.quit = false;
  if (guard_allows(*find_command(key::letter_r))) store::read_index_named(path);
}

void dispatch_command(std::int32_t command_choice) {
  settings.quit = false;
  const Command* command = find_command(command_choice);
  if (command == nullptr || command_choice == 0) {
    runtime::bell();
    return;
  }
  if (guard_allows(*command)) command->body();
}

}  // namespace app
