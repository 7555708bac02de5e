#pragma once
// The alerts that many commands show alike.

#include <string>
#include <string_view>

#include "app/runtime/files.h"

namespace ui {

// Text as an alert shows it character for character: its "|", "_" and "\" made literal.
std::string alert_literal(std::string_view text);

// The bell, then the stop alert with the text and the single button "_Cancel".
void refuse(std::string_view text);

// The stop alert title + "||Error #" + the error number + "|" + the system's reason, shown as
// it is, with the single button "_Cancel".
void show_error(std::string_view title, const runtime::FileStatus& status);

}  // namespace ui
