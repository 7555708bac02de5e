/*
 * Checks a typed number against bounds and tells the user why it was refused. An empty text only
 * rings the bell, while the other refusals show an alert.
 */
#include "edit/numeric_entry.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/runtime.h"
#include "app/settings.h"
#include "ui/alerts.h"

namespace edit {
namespace {

void refuse(std::string_view message) {
  ui::refuse(app::settings.program_title + "||" + std::string(message));
}

// Truncated toward zero; values beyond the 32-bit range stay beyond any bounds a caller gives.
std::int64_t whole_part(double value) {
  // Clamped before the cast, because converting a double outside the 64-bit range is undefined.
  // 3.9 gives 3, and 1e20 gives 1e12, which the 64-bit comparison in check_number still finds too
  // high.
  constexpr double limit = 1e12;
  return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

}  // namespace

std::int32_t check_number(std::string_view text, std::int32_t low, std::int32_t high) {
  if (text.empty()) {
    runtime::bell();
    return no_number;
  }
  runtime::NumberRead number = runtime::read_number(text);
  if (number.length == 0) {
    refuse("Input Error, not numeric!");
    return no_number;
  }
  std::int64_t value = whole_part(number.value);
  if (value < low || value > high) {
    refuse("Out of range ...");
    return no_number;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace edit
