/*
 * Shows the records in memory either as one list or card by card, whichever the user picks. The
 * list is handed whole to the text viewer. The cards are a loop: a file number goes to
 * show_record_card, then to await_card_action, and comes back as the next number until it is
 * view_ended. Buttons, hot keys and clicks all meet in a CardAction, found through two arrays that
 * share their indexes. File numbers count from 1 and store slots from 0, so each look-up of a
 * record subtracts 1.
 */
#include "browse/view.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/runtime.h"
#include "app/settings.h"
#include "charset/conversion.h"
#include "edit/numeric_entry.h"
#include "edit/prompt_box.h"
#include "edit/record_form.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"
#include "ui/screen.h"
#include "viewer/text_viewer.h"

namespace browse {
namespace {

constexpr int viewer_window = 1;
// Previous on card 1 gives 0, which the clamp in view_cards turns back into 1, so -1 is free to
// mean the end.
constexpr std::int32_t view_ended = -1;

// `none` means that the input chose nothing and the wait goes on.
enum class CardAction { none, next, previous, cancel };

// The buttons and what each does; a button's hot key is the first letter of its label.
constexpr std::array<edit::FormButton, 3> card_buttons = {{
    {160, 260, 194, "Next"},
    {270, 370, 288, "Previous"},
    {380, 480, 406, "Cancel"},
}};
// In the order of card_buttons: a button's index picks its action here, and button_of goes the
// other way. A button added or moved in one array must be added or moved in the other.
constexpr std::array<CardAction, 3> card_actions = {CardAction::next, CardAction::previous,
                                                    CardAction::cancel};

std::string count_text() {
  return std::to_string(store::records.record_count);
}

void view_index() {
  const std::string_view name = store::file_name_part(store::records.current_file_name);
  viewer::ViewerTexts texts;
  texts.viewer_title = std::string(name) + " (" + count_text() + " files)" + "    " +
                       runtime::date_text() + "    " + runtime::time_text();
  // The blanks set the headings over the list's columns: counted from 0, Recipe starts at 11,
  // Category at 33, Source at 50 and Pg # at 72.
  texts.viewer_info_line = std::string(11, ' ') + "Recipe" + std::string(16, ' ') + "Category" +
                           std::string(9, ' ') + "Source" + std::string(16, ' ') + "Pg #";
  viewer::run_text_viewer(viewer_window, texts);
  runtime::select_output_window_0();
  ui::reset_work_area();
}

std::int32_t starting_number() {
  std::string typed = edit::prompt_input({
      .status_line1 = app::settings.program_title + " - VIEW",
      .status_line2 = "[between 1 & " + count_text() + "]",
      .edit_prefix = "Enter starting file #",
      .max_len = static_cast<std::int32_t>(count_text().size()),
      .char_filter = edit::filter_digits,
      .edit_text = "1",
  });
  ui::reset_work_area();
  return edit::check_number(typed, 1, store::records.record_count);
}

void view_cards() {
  std::int32_t file_number = starting_number();
  while (file_number != view_ended) {
    // With n records, Next on the last card gives n + 1 and shows card n again. std::clamp needs
    // an upper bound of at least 1, so the store must not be empty here.
    file_number = std::clamp(file_number, 1, store::records.record_count);
    show_record_card(file_number);
    file_number = await_card_action(file_number);
  }
  ui::reset_work_area();
}

CardAction clicked_action(const runtime::MouseState& mouse) {
  if (mouse.buttons == runtime::mouse_button::right) return CardAction::cancel;
  // The buttons share one row, so the height is tested once for all of them. Edges belong to a
  // button; the gaps between them, such as x = 265, choose nothing.
  if (mouse.buttons != runtime::mouse_button::left || mouse.y < edit::form_button_top ||
      mouse.y > edit::form_button_bottom) {
    return CardAction::none;
  }
  for (std::size_t i = 0; i < card_buttons.size(); ++i) {
    if (mouse.x >= card_buttons[i].left && mouse.x <= card_buttons[i].right) {
      return card_actions[i];
    }
  }
  return CardAction::none;
}

CardAction key_action(const std::string& key) {
  const std::string upper = runtime::to_upper(key);
  for (std::size_t i = 0; i < card_buttons.size(); ++i) {
    // Only a key of one character can match: "n" becomes "N" and gives Next, while an empty key or
    // a two-character one such as copy_key gives none.
    if (upper.size() == 1 && upper[0] == card_buttons[i].label.front()) return card_actions[i];
  }
  return CardAction::none;
}

// The action must be one that card_actions holds. For `none` the search would end at index 3, past
// the last button.
const edit::FormButton& button_of(CardAction action) {
  auto found = std::find(card_actions.begin(), card_actions.end(), action);
  return card_buttons[static_cast<std::size_t>(found - card_actions.begin())];
}

std::int32_t number_after(CardAction action, std::int32_t file_number) {
  switch (action) {
    case CardAction::next:
      return file_number + 1;
    case CardAction::previous:
      return file_number - 1;
    default:
      return view_ended;
  }
}

// Ctrl+Insert, as the key reader gives it.
const std::string copy_key{'\0', static_cast<char>(runtime::key::ctrl_insert >> 8)};

// Blanks at the front stay; a text of blanks alone gives an empty view.
std::string_view without_trailing_blanks(std::string_view text) {
  std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// The record on the clipboard as one line of UTF-8: recipe, category, source and page as the
// card shows them, separated by tabs, without the blanks that fill their columns.
void copy_record(std::int32_t file_number) {
  const std::string_view line = store::record_line(file_number - 1);
  std::string text;
  for (store::Field field : {store::recipe_field, store::category_field, store::source_field}) {
    charset::append_utf8_of_cp437(text, without_trailing_blanks(store::field_text(line, field)));
    // The tab follows an empty field too, so the page is the fourth column in every copied record.
    text += '\t';
  }
  charset::append_utf8_of_cp437(text,
                                store::without_blanks(store::field_text(line, store::page_field)));
  runtime::set_clipboard_text(text);
}

// Keys typed while the buttons are let go are thrown away; a new press is kept for the next card.
void wait_until_let_go() {
  // Each key found starts the wait again, so this ends only when the buttons are up and no key is
  // left to read.
  do {
    runtime::wait_for_buttons_released();
  } while (!runtime::read_key().empty());
}

}  // namespace

void view_records() {
  ui::sound_attention();
  const int answer =
      runtime::alert(runtime::Icon::question, app::settings.program_title + "||VIEW as ...", 1,
                     "_Index|_File|_Cancel");
  if (answer == 3) {
    ui::reset_work_area();
    return;
  }
  // Esc (0) starts File mode as File does.
  if (answer == 1) {
    view_index();
  } else {
    view_cards();
  }
}

// The number must already lie within 1 to n, since the slot is worked out from it unchecked.
void show_record_card(std::int32_t file_number) {
  edit::draw_record_form("VIEW", file_number);
  edit::draw_form_buttons(card_buttons);
  edit::draw_record_values(store::record_line(file_number - 1), edit::PageShown::without_blanks);
}

std::int32_t await_card_action(std::int32_t file_number) {
  CardAction action = CardAction::none;
  while (action == CardAction::none) {
    const runtime::KeyOrClick input = runtime::wait_for_key_or_click();
    if (input.key == copy_key) {
      copy_record(file_number);
      // Copying is no choice: the same card stays up and the wait goes on.
      continue;
    }
    action = clicked_action(input.mouse);
    if (action == CardAction::none) action = key_action(input.key);
  }
  // The button is shown pressed however it was chosen, so a right click presses Cancel.
  const edit::FormButton& button = button_of(action);
  ui::press_feedback(button.left, edit::form_button_top, button.right, edit::form_button_bottom);
  wait_until_let_go();
  return number_after(action, file_number);
}

}  // namespace browse
