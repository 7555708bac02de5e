#include "edit/modify.h"

#include <string>

#include "app/runtime.h"
#include "app/settings.h"
#include "edit/line_editor.h"
#include "edit/record_form.h"
#include "edit/search.h"
#include "store/journal.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace edit {
namespace {

using runtime::PointerShape;

struct FormField {
  FormLine line;
  CharFilter filter;
};

constexpr FormField recipe{recipe_line, filter_any};
constexpr FormField category{category_line, filter_any};
constexpr FormField source{source_line, filter_any};
constexpr FormField page{page_line, filter_digits};

enum class Walk { finished, left };

std::string title() {
  return app::settings.program_title + " - MODIFY";
}

// The field's text filled out with blanks to its width.
std::string padded(std::string text, const store::Field& field) {
  text.resize(static_cast<std::size_t>(field.width), ' ');
  return text;
}

// The field's stored text, filled out to the field's width (fewer characters stored on a short
// line).
std::string field_shown(const std::string& line, const store::Field& field) {
  return padded(std::string(store::field_text(line, field)), field);
}

// The line editor on the field's text, at its place in the form.
std::string edited(const std::string& line, const FormField& form_field) {
  return edit_line({.edit_x = form_value_x,
                    .edit_y = form_field.line.y,
                    .max_len = form_field.line.field.width,
                    .char_filter = form_field.filter,
                    .edit_text = field_shown(line, form_field.line.field)});
}

// The edited text over the field's columns; a field given back as it was leaves the line as it
// was, byte for byte. A line loaded shorter than a record is lengthened only as far as the
// typed text reaches, so that what the user types is kept and nothing is added.
void put_field(std::string& line, const store::Field& field, const std::string& text) {
  const std::string whole = padded(text, field);
  if (whole == field_shown(line, field)) return;
  const std::size_t typed = whole.find_last_not_of(' ') + 1;  // 0 for a blank field
  const std::size_t reach = static_cast<std::size_t>(field.first_column - 1) + typed;
  if (typed > 0 && line.size() < reach) line.resize(reach, ' ');
  store::write_field(line, field.first_column, whole);
}

// The record in the form, its four fields edited in turn and written back as each edit ends;
// an emptied Recipe marks the record deleted and offers no other field.
void edit_record(std::int32_t slot) {
  draw_record_form(title(), slot + 1);
  std::string line(store::record_line(slot));
  draw_record_values(line, PageShown::as_stored);
  std::string recipe_text = edited(line, recipe);
  if (recipe_text.empty()) {
    if (line.empty()) line.push_back(' ');
    line[0] = store::deleted_mark;
    store::set_record_line(slot, line);
    store::records.modified = true;
    store::journal_record(slot);
    return;
  }
  put_field(line, recipe.line.field, recipe_text);
  store::set_record_line(slot, line);
  store::journal_record(slot);
  for (const FormField* form_field : {&category, &source, &page}) {
    put_field(line, form_field->line.field, edited(line, *form_field));
    store::set_record_line(slot, line);
    store::journal_record(slot);
  }
}

bool another_match_wanted() {
  ui::reset_work_area();
  ui::sound_attention();
  // Esc gives 0, which goes on like Yes.
  return runtime::alert(runtime::Icon::question,
                        app::settings.program_title + "||Find another match?", 1, "_Yes|_No") != 2;
}

// Every record whose field holds the text, in store order, until the user says No.
Walk walk_records(const SearchField& field, const std::string& text, std::int32_t& matches) {
  ui::reset_work_area();
  WalkStatus status("Checking ...");
  show_walk_status(status);
  store::FieldSearch search = field_search(field, text);
  for (std::int32_t slot = next_match(search, 0, status); slot < store::records.record_count;
       slot = next_match(search, slot + 1, status)) {
    ++matches;
    ui::reset_work_area();
    runtime::set_pointer_shape(PointerShape::pointing_hand);
    edit_record(slot);
    if (!another_match_wanted()) return Walk::left;
    status.show_box();
  }
  return Walk::finished;
}

void report(Walk walk, std::int32_t matches) {
  if (walk == Walk::finished) {
    report_matches(title(), matches);
  } else {
    runtime::set_pointer_shape(PointerShape::pointing_hand);
  }
  // A match shown counts as a change, whether or not a field was edited.
  if (matches > 0) store::records.modified = true;
}

}  // namespace

void modify_records() {
  ui::sound_attention();
  if (std::optional<SearchField> field = choose_search_field()) {
    std::string text = ask_search_text(title(), *field);
    if (!text.empty()) {
      std::int32_t matches = 0;
      Walk walk = walk_records(*field, text, matches);
      report(walk, matches);
    }
  }
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::reset_work_area();
}

}  // namespace edit
