/*
 * Shows the common stop alerts and escapes text from elsewhere so that it cannot act as alert
 * layout.
 */
#include "ui/alerts.h"

#include "app/runtime.h"

namespace ui {

std::string alert_literal(std::string_view text) {
  std::string shown;
  for (char character : text) {
    // The backslash is escaped too, or one in the text would act on the character after it.
    if (character == '|' || character == '_' || character == '\\') shown += '\\';
    shown += character;
  }
  return shown;
}

// The text is passed on unescaped, so callers apply alert_literal to foreign parts first.
void refuse(std::string_view text) {
  runtime::bell();
  runtime::alert(runtime::Icon::stop, text, 1, "_Cancel");
}

void show_error(std::string_view title, const runtime::FileStatus& status) {
  runtime::alert(runtime::Icon::stop,
                 std::string(title) + "||Error #" + std::to_string(status.error_number) + "|" +
                     alert_literal(status.error_text),
                 1, "_Cancel");
}

}  // namespace ui
