// The menu bar and the event step of app/runtime/events.h on the machine of the run.

#include "app/runtime/events.h"

#include <string>
#include <utility>

#include "app/runtime/keys.h"
#include "platform/current_machine.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_loop.h"
#include "platform/service_state.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;

// A negative entry means that there is nothing to report, and the handler is not called.
void choose_from_menus(Machine& m, int first_menu) {
  int entry = platform::run_menus(m, first_menu);
  platform::EventHandlers& handlers = m.state().handlers;
  if (entry >= 0 && handlers.on_menu != nullptr) handlers.on_menu(entry);
}

}  // namespace

// The list is stored before the drawing because draw_menu_bar is given only the machine to find it
// in.
void install_menu_bar(const std::vector<std::string>& entries) {
  Machine& m = machine();
  m.state().menu_entries = entries;
  platform::draw_menu_bar(m);
}

// Replaces all three at once, a null one switching its event off; the drop handler is set apart
// and stays.
void set_event_handlers(MenuHandler on_menu, KeyHandler on_key, ButtonHandler on_button) {
  platform::EventHandlers& handlers = machine().state().handlers;
  handlers.on_menu = on_menu;
  handlers.on_key = on_key;
  handlers.on_button = on_button;
}

void set_drop_handler(DropHandler on_drop) {
  machine().state().handlers.on_drop = on_drop;
}

// Handles at most one event a call, a dropped file before a key and a key before a press.
void event_step() {
  Machine& m = machine();
  const platform::EventHandlers& handlers = m.state().handlers;
  if (!m.input.dropped_file.empty()) {
    // Emptied before the handler runs, so that a handler calling event_step itself does not meet
    // the same file again. Without a handler the file is dropped from the input all the same.
    std::string dropped = std::exchange(m.input.dropped_file, {});
    if (handlers.on_drop != nullptr) handlers.on_drop(dropped);
    return;
  }
  platform::dialog::DialogInput input = platform::dialog::next_input(m);
  if (input.key) {
    // F1 opens the first menu and does not reach on_key, unless no menu entries are installed.
    if (*input.key == key::f1 && !m.state().menu_entries.empty()) {
      choose_from_menus(m, 0);
    } else if (handlers.on_key != nullptr) {
      handlers.on_key(*input.key);
    }
  } else if (input.press) {
    // The text mode has no bar to hit, so there a press on the top rows goes to on_button.
    bool on_the_bar =
        input.press->y < platform::menu_bar_height_px && m.screen.mode() != ScreenMode::text_80x25;
    if (!on_the_bar) {
      if (handlers.on_button != nullptr) handlers.on_button();
      // Cleared after the handler, which can still read the latched buttons; for the bar they are
      // cleared before the menus run.
      m.input.buttons_latched = 0;
      return;
    }
    m.input.buttons_latched = 0;
    int menu = platform::menu_title_at(m, input.press->x);
    if (menu >= 0) choose_from_menus(m, menu);
  }
}

}  // namespace runtime
