#include "output/find.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/runtime.h"
#include "app/settings.h"
#include "edit/record_form.h"
#include "edit/search.h"
#include "output/printout.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace output {
namespace {

using runtime::PointerShape;

constexpr std::array<edit::FormButton, 2> card_buttons = {{
    {160, 316, 222, "Next"},
    {324, 480, 386, "Cancel"},
}};

// What a click takes as a button, which is not quite its panel: the two areas meet.
struct ClickArea {
  int left;
  int right;
};
constexpr ClickArea next_area{160, 315};
constexpr ClickArea cancel_area{325, 480};

// The items of the Output popup, from 1.
constexpr int screen_item = 1;
constexpr int printer_item = 2;

bool clicked(const runtime::MouseState& mouse, const ClickArea& area) {
  return mouse.buttons == runtime::mouse_button::left && mouse.y >= edit::form_button_top &&
         mouse.y <= edit::form_button_bottom && mouse.x >= area.left && mouse.x <= area.right;
}

void show_feedback(const ClickArea& area) {
  ui::press_feedback(area.left, edit::form_button_top, area.right, edit::form_button_bottom);
}

enum class OutputTo { screen, printer };

// Where the matches go: the screen, or the printer with the answer to All or Pick.
struct FindOutput {
  OutputTo to = OutputTo::screen;
  PrintMode print_mode = PrintMode::pick;
};

// Each record whose field holds the text, on the card or printed, in slot order, until the
// last record or Cancel. Returns the number of matches.
std::int32_t walk_records(const edit::SearchField& field, const std::string& text,
                          const FindOutput& output) {
  edit::WalkStatus status("Searching ...");
  edit::show_walk_status(status);
  std::int32_t matches = 0;
  store::FieldSearch search = edit::field_search(field, text);
  for (std::int32_t slot = edit::next_match(search, 0, status); slot < store::records.record_count;
       slot = edit::next_match(search, slot + 1, status)) {
    ++matches;
    if (output.to == OutputTo::printer && output.print_mode == PrintMode::all) {
      // Printed without a question, a match changes nothing on the screen: the work area
      // cleared and the same status box drawn again would give the picture it shows now.
      bool go_on = print_or_pick(slot + 1, output.print_mode, RecordBell::speaker);
      runtime::set_pointer_shape(PointerShape::busy);
      if (!go_on) break;
      continue;
    }
    ui::reset_work_area();
    runtime::set_pointer_shape(PointerShape::pointing_hand);
    bool go_on = true;
    if (output.to == OutputTo::screen) {
      show_find_card(slot);
      go_on = await_find_action() != FindAction::cancel;
    } else {
      go_on = print_or_pick(slot + 1, output.print_mode, RecordBell::speaker);
    }
    runtime::set_pointer_shape(PointerShape::busy);
    ui::reset_work_area();
    status.show_box();
    // Cancel ends the search after this record.
    if (!go_on) break;
  }
  return matches;
}

// Nothing when the search ended before it began.
void report(std::optional<std::int32_t> matches) {
  if (matches) edit::report_matches(app::settings.program_title, *matches);
}

// The number of matches; nothing when the popup was dismissed or the text left empty.
std::optional<std::int32_t> search(const FindOutput& output) {
  ui::sound_attention();
  std::optional<edit::SearchField> field = edit::choose_search_field();
  std::string text;
  if (field) text = edit::ask_search_text(app::settings.program_title + " - FIND", *field);
  if (text.empty()) return std::nullopt;
  ui::reset_work_area();
  return walk_records(*field, text, output);
}

}  // namespace

void find_records() {
  ui::sound_attention();
  int answer =
      runtime::popup_menu("Output to|_Screen|_Printer", 0, 0, runtime::PopupPlace::centred);
  if (answer >= screen_item) {
    FindOutput output{answer == printer_item ? OutputTo::printer : OutputTo::screen};
    if (output.to == OutputTo::screen) {
      report(search(output));
    } else if (!printer_ready()) {
      refuse_printer_not_ready();
    } else {
      output.print_mode = ask_all_or_pick();
      // The printout is ended whenever the search ends, before it began too, and before the
      // count is reported.
      std::optional<std::int32_t> matches;
      run_printout([&] { matches = search(output); });
      report(matches);
    }
  }
  runtime::set_pointer_shape(PointerShape::pointing_hand);
  ui::reset_work_area();
}

void show_find_card(std::int32_t slot) {
  edit::draw_record_form("FIND", slot + 1);
  edit::draw_form_buttons(card_buttons);
  edit::draw_record_values(store::record_line(slot), edit::PageShown::without_blanks);
}

FindAction await_find_action() {
  for (;;) {
    const runtime::KeyOrClick input = runtime::wait_for_key_or_click();
    const runtime::MouseState& mouse = input.mouse;
    if (clicked(mouse, next_area)) break;
    if (clicked(mouse, cancel_area) || mouse.buttons == runtime::mouse_button::right) {
      show_feedback(cancel_area);
      return FindAction::cancel;
    }
    std::string key = runtime::to_upper(input.key);
    if (key == "N") break;
    if (key == "C") {
      show_feedback(cancel_area);
      return FindAction::cancel;
    }
  }
  show_feedback(next_area);
  return FindAction::next;
}

}  // namespace output
