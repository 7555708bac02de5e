#include "output/find.h"

#include <string>
#include <string_view>

#include "app/runtime.h"
#include "app/settings.h"
#include "edit/record_form.h"
#include "edit/search.h"
#include "output/print.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace output {
namespace {

using namespace runtime::colour;
using runtime::PointerShape;

constexpr int form_value_x = 248;

struct CardButton {
  int panel_left;
  int panel_right;
  int click_left;
  int click_right;
  int label_x;
  std::string_view label;
};

constexpr int button_top = 196;
constexpr int button_bottom = 220;
constexpr int label_y = 214;
constexpr CardButton next_button{160, 316, 160, 315, 222, "Next"};
constexpr CardButton cancel_button{324, 480, 325, 480, 386, "Cancel"};

constexpr int output_to_screen = 1;
constexpr int output_to_printer = 2;

constexpr int print_all = 1;

constexpr int left_button = 1;
constexpr int right_button = 2;

std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool clicked(const runtime::MouseState& mouse, const CardButton& button) {
  return mouse.x >= button.click_left && mouse.x <= button.click_right;
}

void show_feedback(const CardButton& button) {
  ui::press_feedback(button.click_left, button_top, button.click_right, button_bottom);
}

// Where the matches go: the screen, or the printer with the answer to All or Pick.
struct FindOutput {
  bool to_screen = true;
  int print_mode = 0;
};

// Prints a match, all of them or those the user picks; Esc in the All or Pick question was
// taken as Pick. False when the search is to end after this record.
bool print_match(std::int32_t slot, int print_mode) {
  bool go_on = true;
  if (print_mode == print_all) {
    print_record_block(slot + 1);
  } else {
    int answer = ask_print_this_one(slot + 1);
    if (answer == 1) print_record_block(slot + 1);
    go_on = answer != 3;
  }
  runtime::bell();
  return go_on && !printout_failed();
}

// Each record whose field holds the text, on the card or printed, in slot order, until the
// last record or Cancel. Returns the number of matches.
std::int32_t walk_records(const edit::SearchField& field, const std::string& text,
                          const FindOutput& output) {
  edit::show_walk_status("Searching ...");
  std::int32_t matches = 0;
  edit::WalkStatus status;
  for (std::int32_t slot = edit::next_match(field, text, 0, status);
       slot < store::records.record_count; slot = edit::next_match(field, text, slot + 1, status)) {
    ++matches;
    ui::reset_work_area();
    runtime::set_pointer_shape(PointerShape::pointing_hand);
    bool go_on = true;
    if (output.to_screen) {
      show_find_card(slot);
      go_on = await_find_action() != FindAction::cancel;
    } else {
      go_on = print_match(slot, output.print_mode);
    }
    runtime::set_pointer_shape(PointerShape::busy);
    ui::reset_work_area();
    ui::show_status(true);
    // Cancel ends the search after this record.
    if (!go_on) break;
  }
  return matches;
}

void report(std::int32_t matches) {
  const std::string& title = app::settings.program_title;
  if (matches == 0) {
    runtime::bell();
    runtime::alert(1, title + "||No matches found!", 1, "_OK!");
    return;
  }
  ui::sound_attention();
  runtime::alert(1, title + "||" + std::to_string(matches) + " matches found!", 1, "_OK!");
}

// A printout already opened is ended whenever the search ends, before it began too.
void search(const FindOutput& output) {
  ui::sound_attention();
  std::optional<edit::SearchField> field = edit::choose_search_field();
  std::string text;
  if (field) text = edit::ask_search_text(app::settings.program_title + " - FIND", *field);
  if (text.empty()) {
    if (!output.to_screen) end_printout();
    return;
  }
  ui::reset_work_area();
  std::int32_t matches = walk_records(*field, text, output);
  if (!output.to_screen) end_printout();
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  report(matches);
}

}  // namespace

void find_records() {
  ui::sound_attention();
  int answer = runtime::popup_menu("Output to|_Screen|_Printer", 0, 0, 2);
  if (answer >= output_to_screen) {
    FindOutput output{answer != output_to_printer};
    if (!output.to_screen && !printer_ready()) {
      refuse_printer_not_ready();
    } else {
      if (!output.to_screen) {
        ui::sound_attention();
        output.print_mode = runtime::alert(
            2, app::settings.program_title + " - PRINT||Print ALL or PICK?", 1, "_All|_Pick");
        open_printer();
        print_header();
      }
      if (printout_failed()) {
        end_printout();
      } else {
        search(output);
      }
    }
  }
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::reset_work_area();
}

void show_find_card(std::int32_t slot) {
  edit::draw_record_form("FIND", slot + 1);
  for (const CardButton* button : {&next_button, &cancel_button}) {
    ui::raised_panel(button->panel_left, button_top, button->panel_right, button_bottom,
                     light_grey);
  }
  runtime::set_text_colours(white, light_grey);
  for (const CardButton* button : {&next_button, &cancel_button}) {
    runtime::draw_text(button->label_x, label_y, button->label);
  }
  // The hot letters underlined: the first letter of each label.
  runtime::set_text_colours(dark_grey, black);
  runtime::set_draw_mode(runtime::DrawMode::exclusive_or);
  for (const CardButton* button : {&next_button, &cancel_button}) {
    runtime::draw_text(button->label_x, label_y, "_");
  }
  runtime::set_draw_mode(runtime::DrawMode::replace);

  std::string_view line = store::record_line(slot);
  runtime::set_text_colours(black, light_grey);
  runtime::draw_text(form_value_x, 130, store::field_text(line, store::recipe_field));
  runtime::draw_text(form_value_x, 150, store::field_text(line, store::category_field));
  runtime::draw_text(form_value_x, 170, store::field_text(line, store::source_field));
  runtime::draw_text(form_value_x, 190, trimmed(store::field_text(line, store::page_field)));
}

FindAction await_find_action() {
  for (;;) {
    runtime::MouseState mouse = runtime::mouse_state();
    bool on_buttons = mouse.y >= button_top && mouse.y <= button_bottom;
    if (mouse.buttons == left_button && on_buttons && clicked(mouse, next_button)) break;
    if ((mouse.buttons == left_button && on_buttons && clicked(mouse, cancel_button)) ||
        mouse.buttons == right_button) {
      show_feedback(cancel_button);
      return FindAction::cancel;
    }
    std::string key = runtime::to_upper(runtime::read_key());
    if (key == "N") break;
    if (key == "C") {
      show_feedback(cancel_button);
      return FindAction::cancel;
    }
  }
  show_feedback(next_button);
  return FindAction::next;
}

}  // namespace output
