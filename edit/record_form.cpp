/*
 * Draws the record form shared by data entry, View and Modify, and runs data entry itself. A new
 * record is typed into the slot just past the last one and stored there field by field, but it
 * joins the store only when enter_record raises the record count. Until then an abandoned entry
 * leaves the count and the modified flag alone. The drawing functions build on each other: the
 * form comes first, then the values or the typing on top of it.
 */
#include "edit/record_form.h"

#include <string>

#include "app/runtime.h"
#include "app/settings.h"
#include "edit/line_editor.h"
#include "edit/numeric_entry.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "ui/alerts.h"
#include "ui/screen.h"

namespace edit {
namespace {

using namespace runtime::colour;

constexpr int form_label_x = 168;
constexpr int form_button_label_y = 214;

constexpr std::int32_t lowest_page = 1;
constexpr std::int32_t highest_page = 999;

// An entry is abandoned by an empty field or by a page that check_number refuses.
enum class Entry { accepted, abandoned };

// The typed text of one field, "" when the user gave none.
std::string typed_field(const FormLine& line, CharFilter filter) {
  return edit_line({.edit_x = form_value_x,
                    .edit_y = line.y,
                    .max_len = line.field.width,
                    .char_filter = filter});
}

// The page right-aligned in its columns: page 7 is two blanks and the 7.
std::string page_text(std::int32_t page) {
  // The page must not have more digits than the field is wide, or the unsigned subtraction wraps;
  // highest_page keeps to this.
  std::string digits = std::to_string(page);
  auto width = static_cast<std::size_t>(store::page_field.width);
  return std::string(width - digits.size(), ' ') + digits;
}

// The four fields typed into the form, into the first free slot as they are given.
Entry type_fields(std::int32_t slot) {
  // Starting from a full line of blanks clears what an earlier attempt left in the slot, and a
  // text shorter than its field needs no padding.
  std::string line(store::record_length, ' ');
  store::set_record_line(slot, line);
  // Only the text colour changes here; the light grey behind it was set by draw_record_form.
  runtime::set_text_colour(black);
  for (const FormLine* text_line : {&recipe_line, &category_line, &source_line}) {
    std::string text = typed_field(*text_line, filter_any);
    // Text of blanks alone is not empty and is accepted; only a field with no characters ends the
    // entry.
    if (text.empty()) return Entry::abandoned;
    store::write_field(line, text_line->field.first_column, text);
    store::set_record_line(slot, line);
  }
  std::int32_t page =
      check_number(typed_field(page_line, filter_digits), lowest_page, highest_page);
  if (page == no_number) return Entry::abandoned;
  store::write_field(line, page_line.field.first_column, page_text(page));
  store::set_record_line(slot, line);
  return Entry::accepted;
}

enum class Answer { keep, again };

Answer ask_whether_data_is_ok() {
  ui::raised_panel(160, form_button_top, 480, form_button_bottom, light_grey);
  runtime::set_text_colour(white);
  ui::centre_text(form_button_label_y, "Is this data OK? <Y/N>");
  const std::string key = runtime::wait_for_key_or_click(runtime::Clicks::left_alone).key;
  // Both n and N ask again, since the key is put in upper case first.
  return runtime::to_upper(key) == "N" ? Answer::again : Answer::keep;
}

bool store_is_full() {
  const store::RecordStore& records = store::records;
  return records.record_count > records.record_capacity;
}

}  // namespace

// `number` is the record number as the user sees it, counted from 1, so callers holding a slot
// pass slot + 1.
void draw_record_form(std::string_view title, std::int32_t number) {
  ui::raised_panel(160, 80, 480, 194, light_grey);
  runtime::set_text_colours(red, light_grey);
  runtime::set_text_bold(true);
  ui::centre_text(110, title);
  runtime::set_text_bold(false);
  runtime::set_text_colour(yellow);
  runtime::draw_text(form_label_x, 96, "#" + std::to_string(number));
  runtime::set_text_colour(blue);
  for (const FormLine* line : {&recipe_line, &category_line, &source_line, &page_line}) {
    runtime::draw_text(form_label_x, line->y, line->label);
  }
}

void draw_form_buttons(std::span<const FormButton> buttons) {
  for (const FormButton& button : buttons) {
    ui::raised_panel(button.left, form_button_top, button.right, form_button_bottom, light_grey);
  }
  runtime::set_text_colours(white, light_grey);
  for (const FormButton& button : buttons) {
    runtime::draw_text(button.label_x, form_button_label_y, button.label);
  }
  // The underline in exclusive-or over the first letter of each label.
  runtime::set_text_colours(dark_grey, black);
  runtime::set_draw_mode(runtime::DrawMode::exclusive_or);
  for (const FormButton& button : buttons) {
    runtime::draw_text(button.label_x, form_button_label_y, "_");
  }
  // The draw mode outlives this call, so it is put back; otherwise later text would be combined
  // with what is already on the screen.
  runtime::set_draw_mode(runtime::DrawMode::replace);
}

// Draws over a form already on the screen and sets its own colours, so it does not depend on those
// the buttons left behind.
void draw_record_values(std::string_view line, PageShown page) {
  runtime::set_text_colours(black, light_grey);
  for (const FormLine* form_line : {&recipe_line, &category_line, &source_line}) {
    runtime::draw_text(form_value_x, form_line->y, store::field_text(line, form_line->field));
  }
  std::string_view page_text = store::field_text(line, page_line.field);
  // The local page_text hides the function of that name. Modify asks for the page as stored, so
  // that it stands where the line editor then draws the same columns.
  if (page == PageShown::without_blanks) page_text = store::without_blanks(page_text);
  runtime::draw_text(form_value_x, page_line.y, page_text);
}

void enter_record() {
  // Every slot holds a record: the form would have nowhere to put another.
  if (store_is_full()) {
    ui::refuse(app::settings.program_title + "||Memory is full:|no room for another record!");
    return;
  }
  // With 12 records this is slot 12, shown on the form as #13.
  std::int32_t slot = store::records.record_count;
  for (;;) {
    // Answering N comes back here: the form is redrawn and all four fields are typed afresh into
    // the same slot.
    draw_record_form("DATA ENTRY", slot + 1);
    if (type_fields(slot) == Entry::abandoned) break;
    // Any answer but N keeps the record, Esc and Enter included.
    if (ask_whether_data_is_ok() == Answer::again) continue;
    // Raising the count is what makes the slot a record; type_fields has already stored its text.
    store::records.record_count = slot + 1;
    store::records.modified = true;
    store::journal_record(slot);
    break;
  }
  ui::reset_work_area();
}

}  // namespace edit
