/*
 * Asks for a field and a search text, then finds the matching records one call at a time while a
 * status box follows the file numbers. The text is lower-cased once, as it is entered;
 * field_search passes it on unchanged. next_match searches first and only then has the WalkStatus
 * show the slots it passed, so the box catches up after each search.
 */
#include "edit/search.h"

#include <algorithm>
#include <array>

#include "app/runtime.h"
#include "edit/prompt_box.h"
#include "store/record_match.h"
#include "ui/screen.h"

namespace edit {
namespace {

// By their item in the popup, from 1.
constexpr std::array<SearchField, 3> search_fields = {{
    {store::recipe_field, "Recipe"},
    {store::category_field, "Category"},
    {store::source_field, "Source"},
}};

constexpr std::size_t shown_digits = 4;

}  // namespace

std::optional<SearchField> choose_search_field() {
  int choice = runtime::popup_menu("Search for|_Recipe|_Category|_Source", 0, 0,
                                   runtime::PopupPlace::centred);
  // The menu counts its items from 1, so 0 or less means no choice and 3 is the last valid one.
  if (choice < 1 || choice > static_cast<int>(search_fields.size())) return std::nullopt;
  return search_fields[static_cast<std::size_t>(choice - 1)];
}

std::string ask_search_text(std::string_view title_line, const SearchField& field) {
  return runtime::to_lower(prompt_input({
      .status_line1 = std::string(title_line),
      .status_line2 = "(will find each match in order)",
      .prompt_line3 = "[max. " + std::to_string(field.field.width) + " CHR$]",
      .edit_prefix = "Enter " + std::string(field.name) + ": ",
      .max_len = field.field.width,
      .char_filter = filter_any,
  }));
}

std::string file_number_status(std::int32_t slot) {
  // Widened before adding 1, so that the highest slot cannot overflow. Slot 6 gives "7" and three
  // blanks, slot 12344 gives "1234".
  std::string number = std::to_string(static_cast<std::int64_t>(slot) + 1);
  number.resize(shown_digits, ' ');
  return " File #" + number;
}

void show_file_number(ui::StatusLines& shown, std::int32_t slot) {
  ui::show_status_line2(shown, file_number_status(slot));
}

WalkStatus::WalkStatus(std::string_view first_line)
    : lines_{std::string(first_line), " File #    "} {}

void WalkStatus::show_box() const {
  ui::show_status(lines_, ui::Panel::drawn);
}

void WalkStatus::show(std::int32_t slot) {
  // Both bounds start at 0, an empty range, so the first call draws whatever its slot.
  if (slot >= group_start_ && slot < next_change_) return;
  show_file_number(lines_, slot);
  // The file numbers that share the first four digits of this one.
  const std::int64_t number = std::int64_t{slot} + 1;
  // For slot 12344 the number is 12345 and place becomes 10; the group is then slots 12339 to
  // 12348, file numbers 12340 to 12349.
  std::int64_t place = 1;
  while (number / place >= 10000) place *= 10;
  group_start_ = number / place * place - 1;
  next_change_ = group_start_ + place;
}

void WalkStatus::show_through(std::int32_t first, std::int32_t last) {
  for (std::int64_t slot = first; slot <= last;) {
    show(static_cast<std::int32_t>(slot));
    // Jumps to the next group; the 64-bit counter can step past the largest `last` without
    // overflow.
    slot = std::max(slot + 1, next_change_);
  }
}

void show_walk_status(const WalkStatus& status) {
  status.show_box();
  runtime::set_pointer_shape(runtime::PointerShape::busy);
}

void report_matches(const std::string& title, std::int32_t matches) {
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
  if (matches == 0) {
    runtime::bell();
    runtime::alert(runtime::Icon::information, title + "||No matches found!", 1, "_OK!");
    return;
  }
  ui::sound_attention();
  runtime::alert(runtime::Icon::information,
                 title + "||" + std::to_string(matches) + " matches found!", 1, "_OK!");
}

store::FieldSearch field_search(const SearchField& field, const std::string& text) {
  return store::FieldSearch(field.field.first_column, field.field.width, text);
}

std::int32_t next_match(store::FieldSearch& search, std::int32_t slot, WalkStatus& status) {
  const std::int32_t count = store::records.record_count;
  // Reached when the previous match was the last record.
  if (slot >= count) return count;
  const auto match = static_cast<std::int32_t>(search.next_match(
      store::records.slots, static_cast<std::size_t>(slot), static_cast<std::size_t>(count)));
  // Without a match the result is the count itself, which has no record, so the display stops at
  // the last slot.
  status.show_through(slot, std::min(match, count - 1));
  return match;
}

}  // namespace edit
