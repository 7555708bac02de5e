/*
 * Draws the About box and a general push button. show_about paints a panel, lays the text and the
 * button on it, waits for a key or click, flashes the button and clears the work area. Bold,
 * character height and draw mode are runtime state that outlasts a call, so they are set back
 * after use.
 */
#include "ui/about.h"

#include <string>

#include "app/runtime.h"
#include "app/settings.h"
#include "store/record_store.h"
#include "ui/screen.h"

namespace ui {

using namespace runtime::colour;

namespace {

constexpr std::string_view author_and_date_line = "Kelmar team, Dec. 2026";
constexpr std::string_view distribution_line = "free to copy and to share";

}  // namespace

void push_button(std::string_view label, int x1, int y1, int x2, int y2, int face) {
  runtime::set_text_colours(black, face);
  button_panel(x1, y1, x2, y2, face);
  runtime::set_packed_text_colours(face);
  bool marked = !label.empty() && label.front() == '&';
  if (marked) label.remove_prefix(1);
  // Centres at 8 pixels a character, without the mark: "&OK!" between 290 and 350 leaves three
  // characters, so x is 320 - 12 = 308.
  int x = (x1 + x2) / 2 - 4 * static_cast<int>(label.size());
  int y = (y1 + y2) / 2 + 8;
  runtime::draw_text(x, y, label);
  if (marked) {
    // Graphic text paints whole cells, so in replace mode the underscore would wipe out the letter
    // it marks.
    runtime::set_draw_mode(runtime::DrawMode::reverse);
    runtime::draw_text(x, y, "_");
    runtime::set_draw_mode(runtime::DrawMode::replace);
  }
  runtime::set_packed_text_colours(7);
}

void wait_any_input() {
  sound_attention();
  runtime::wait_for_key_or_click();
}

void show_about() {
  raised_panel(200, 60, 440, 200, light_blue);
  runtime::set_text_bold(true);
  runtime::set_text_colours(red, light_blue);
  centre_text(80, app::settings.program_title);
  runtime::set_text_bold(false);
  runtime::set_text_colour(blue);
  centre_text(128, author_and_date_line);
  runtime::set_char_height(runtime::CharHeight::eight_pixels);
  runtime::set_text_colour(black);
  centre_text(100, "[max. files: " + std::to_string(store::records.record_capacity) + "]");
  centre_text(154, distribution_line);
  runtime::set_char_height(runtime::CharHeight::automatic);
  push_button("&OK!", 290, 170, 350, 194, light_grey);
  wait_any_input();
  // Follows a key as well as a click. The rectangle repeats the one given to push_button and must
  // change with it.
  press_feedback(290, 170, 350, 194);
  reset_work_area();
}

}  // namespace ui
