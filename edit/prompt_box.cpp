#include "edit/prompt_box.h"

#include <algorithm>
#include <string_view>

#include "app/runtime.h"
#include "edit/line_editor.h"
#include "ui/screen.h"

namespace edit {

using namespace runtime::colour;

namespace {

std::string_view cut_to_box(const std::string& line) {
  return std::string_view(line).substr(0, ui::widest_box_line);
}

}  // namespace

std::string prompt_input() {
  const std::string_view line1 = cut_to_box(ui::texts.status_line1);
  const std::string_view line2 = cut_to_box(ui::texts.status_line2);
  const std::string_view line3 = cut_to_box(ui::texts.prompt_line3);
  int w = std::max({static_cast<int>(editor.edit_prefix.size()) + editor.max_len,
                    static_cast<int>(line1.size()), static_cast<int>(line2.size()),
                    static_cast<int>(line3.size())});
  ui::raised_panel(312 - 4 * w, 110, 328 + 4 * w, 196, light_grey);
  runtime::set_text_colours(red, light_grey);
  ui::centre_text(130, line1);
  runtime::set_text_colour(black);
  ui::centre_text(150, line2);
  ui::centre_text(170, line3);
  runtime::set_text_colour(blue);
  // The field begins 8 pixels inside the panel's left edge.
  editor.edit_x = 320 - 4 * w;
  editor.edit_y = 190;
  return edit_line();
}

}  // namespace edit
