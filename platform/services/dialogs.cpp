// The modal dialogs of app/runtime/dialogs.h on the machine of the run.

#include "app/runtime/dialogs.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/file_selector.h"
#include "platform/machine.h"

namespace runtime {

int alert(int icon, std::string_view text, int default_button, std::string_view buttons) {
  return platform::run_alert(platform::machine(), icon, text, default_button, buttons);
}

std::string select_file(std::string_view title, std::string_view path_with_mask,
                        std::string_view default_name) {
  return platform::run_file_selector(platform::machine(), title, path_with_mask, default_name);
}

}  // namespace runtime
