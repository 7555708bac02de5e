#include "browse/view.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "app/runtime.h"
#include "app/settings.h"
#include "edit/line_editor.h"
#include "edit/numeric_entry.h"
#include "edit/prompt_box.h"
#include "edit/record_form.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"
#include "ui/screen.h"
#include "viewer/text_viewer.h"

namespace browse {
namespace {

using namespace runtime::colour;

constexpr int viewer_window = 1;
constexpr std::int32_t view_ended = -1;

constexpr int button_top = 196;
constexpr int button_bottom = 220;
constexpr int label_y = 214;
constexpr int value_x = 248;
constexpr int left_button = 1;
constexpr int right_button = 2;

enum class CardAction { none, next, previous, cancel };

struct CardButton {
  int left;
  int right;
  std::string_view label;
  int label_x;
  char hot_key;
  CardAction action;
};

constexpr std::array<CardButton, 3> card_buttons = {{
    {160, 260, "Next", 194, 'N', CardAction::next},
    {270, 370, "Previous", 288, 'P', CardAction::previous},
    {380, 480, "Cancel", 406, 'C', CardAction::cancel},
}};

struct CardValue {
  store::Field field;
  int y;
};

constexpr std::array<CardValue, 3> card_values = {{
    {store::recipe_field, 130},
    {store::category_field, 150},
    {store::source_field, 170},
}};
constexpr int page_y = 190;

std::string count_text() {
  return std::to_string(store::records.record_count);
}

std::string_view without_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void view_index() {
  const std::string_view name = store::file_name_part(store::records.current_file_name);
  viewer::settings.viewer_title = std::string(name) + " (" + count_text() + " files)" + "    " +
                                  runtime::date_text() + "    " + runtime::time_text();
  viewer::settings.viewer_info_line = std::string(11, ' ') + "Recipe" + std::string(16, ' ') +
                                      "Category" + std::string(9, ' ') + "Source" +
                                      std::string(16, ' ') + "Pg #";
  viewer::run_text_viewer(viewer_window);
  runtime::select_output_window_0();
  ui::reset_work_area();
}

std::int32_t starting_number() {
  ui::texts.status_line1 = app::settings.program_title + " - VIEW";
  ui::texts.status_line2 = "[between 1 & " + count_text() + "]";
  ui::texts.prompt_line3.clear();
  edit::editor.edit_prefix = "Enter starting file #";
  edit::editor.edit_text = "1";
  edit::editor.max_len = static_cast<std::int32_t>(count_text().size());
  edit::editor.char_filter = edit::filter_digits;
  std::string typed = edit::prompt_input();
  ui::reset_work_area();
  return edit::check_number(typed, 1, store::records.record_count);
}

void view_cards() {
  std::int32_t file_number = starting_number();
  while (file_number != view_ended) {
    file_number = std::clamp(file_number, 1, store::records.record_count);
    show_record_card(file_number);
    file_number = await_card_action(file_number);
  }
  ui::reset_work_area();
}

CardAction clicked_action(const runtime::MouseState& mouse) {
  if (mouse.buttons == right_button) return CardAction::cancel;
  if (mouse.buttons != left_button || mouse.y < button_top || mouse.y > button_bottom) {
    return CardAction::none;
  }
  for (const CardButton& button : card_buttons) {
    if (mouse.x >= button.left && mouse.x <= button.right) return button.action;
  }
  return CardAction::none;
}

CardAction key_action(const std::string& key) {
  const std::string upper = runtime::to_upper(key);
  for (const CardButton& button : card_buttons) {
    if (upper.size() == 1 && upper[0] == button.hot_key) return button.action;
  }
  return CardAction::none;
}

const CardButton& button_of(CardAction action) {
  return *std::find_if(card_buttons.begin(), card_buttons.end(),
                       [action](const CardButton& button) { return button.action == action; });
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

// Keys typed while the buttons are let go are thrown away.
void wait_until_let_go() {
  while (runtime::mouse_state().buttons != 0 || !runtime::read_key().empty()) {
  }
}

}  // namespace

void view_records() {
  ui::sound_attention();
  const int answer =
      runtime::alert(2, app::settings.program_title + "||VIEW as ...", 1, "_Index|_File|_Cancel");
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

void show_record_card(std::int32_t file_number) {
  edit::draw_record_form("VIEW", file_number);
  for (const CardButton& button : card_buttons) {
    ui::raised_panel(button.left, button_top, button.right, button_bottom, light_grey);
  }
  runtime::set_text_colour(white);
  for (const CardButton& button : card_buttons) {
    runtime::draw_text(button.label_x, label_y, button.label);
  }
  runtime::set_text_colours(dark_grey, black);
  runtime::set_draw_mode(runtime::DrawMode::exclusive_or);
  for (const CardButton& button : card_buttons) runtime::draw_text(button.label_x, label_y, "_");
  runtime::set_draw_mode(runtime::DrawMode::replace);

  const std::string_view line = store::record_line(file_number - 1);
  runtime::set_text_colours(black, light_grey);
  for (const CardValue& value : card_values) {
    runtime::draw_text(value_x, value.y, store::field_text(line, value.field));
  }
  runtime::draw_text(value_x, page_y, without_blanks(store::field_text(line, store::page_field)));
}

std::int32_t await_card_action(std::int32_t file_number) {
  CardAction action = CardAction::none;
  while (action == CardAction::none) {
    action = clicked_action(runtime::mouse_state());
    if (action == CardAction::none) action = key_action(runtime::read_key());
  }
  const CardButton& button = button_of(action);
  ui::press_feedback(button.left, button_top, button.right, button_bottom);
  wait_until_let_go();
  return number_after(action, file_number);
}

}  // namespace browse
