// The modal dialogs of app/runtime/dialogs.h on the machine of the run.

#include "app/runtime/dialogs.h"

#include "platform/current_machine.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_selector.h"
#include "platform/dialogs/popup_menu.h"

namespace runtime {

// The machine is looked up at the call and the answer goes back unchanged, as in the two functions
// below.
int alert(Icon icon, std::string_view text, int default_button, std::string_view buttons) {
  return platform::run_alert(platform::machine(), icon, text, default_button, buttons);
}

int popup_menu(std::string_view title_and_items, int x, int y, PopupPlace place) {
  return platform::run_popup_menu(platform::machine(), title_and_items, x, y, place);
}

// Both the title and the other texts are passed on as views, so their characters must stay alive
// until the selector returns; the result is a string of its own.
std::string select_file(std::string_view title, std::string_view path_with_mask,
                        std::string_view default_name) {
  return platform::run_file_selector(platform::machine(), title, path_with_mask, default_name);
}

}  // namespace runtime
