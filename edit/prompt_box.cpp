/*
 * Draws a panel centred on x 320 and sized to its contents, then hands the input line to the line
 * editor. The panel and the field take their place from the same box_width, so they stay aligned.
 */
#include "edit/prompt_box.h"

#include <algorithm>
#include <string_view>

#include "app/runtime.h"
#include "edit/line_editor.h"
#include "ui/screen.h"

namespace edit {

using namespace runtime::colour;

namespace {

// The view points into `line`, which must outlive it.
std::string_view cut_to_box(const std::string& line) {
  return std::string_view(line).substr(0, ui::widest_box_line);
}

// The panel's width in characters: the widest of the lines and the field.
int box_width(const Prompt& prompt) {
  return std::max({static_cast<int>(prompt.edit_prefix.size()) + prompt.max_len,
                   static_cast<int>(cut_to_box(prompt.status_line1).size()),
                   static_cast<int>(cut_to_box(prompt.status_line2).size()),
                   static_cast<int>(cut_to_box(prompt.prompt_line3).size())});
}

}  // namespace

LineField prompt_field(const Prompt& prompt) {
  // The field begins 8 pixels inside the panel's left edge.
  return {prompt.edit_prefix, 320 - 4 * box_width(prompt), 190,
          prompt.max_len,     prompt.char_filter,          prompt.edit_text};
}

std::string prompt_input(const Prompt& prompt) {
  const int w = box_width(prompt);
  // For w = 20 the panel spans x 232 to 408 and the text cells 240 to 399, leaving one 8-pixel
  // cell for the cursor after a full field.
  ui::raised_panel(312 - 4 * w, 110, 328 + 4 * w, 196, light_grey);
  runtime::set_text_colours(red, light_grey);
  ui::centre_text(130, cut_to_box(prompt.status_line1));
  runtime::set_text_colour(black);
  ui::centre_text(150, cut_to_box(prompt.status_line2));
  ui::centre_text(170, cut_to_box(prompt.prompt_line3));
  // edit_line draws in the current colours, so this sets the colour of the typed text.
  runtime::set_text_colour(blue);
  return edit_line(prompt_field(prompt));
}

}  // namespace edit
