#include "edit/prompt_box.h"

#include <algorithm>

#include "app/runtime.h"
#include "edit/line_editor.h"
#include "ui/screen.h"

namespace edit {

using namespace runtime::colour;

std::string prompt_input() {
  const ui::ScreenTexts& texts = ui::texts;
  int w = std::max({static_cast<int>(editor.edit_prefix.size()) + editor.max_len,
                    static_cast<int>(texts.status_line1.size()),
                    static_cast<int>(texts.status_line2.size()),
                    static_cast<int>(texts.prompt_line3.size())});
  ui::raised_panel(312 - 4 * w, 110, 328 + 4 * w, 196, light_grey);
  runtime::set_text_colours(red, light_grey);
  ui::centre_text(130, texts.status_line1);
  runtime::set_text_colour(black);
  ui::centre_text(150, texts.status_line2);
  ui::centre_text(170, texts.prompt_line3);
  runtime::set_text_colour(blue);
  // The field begins 8 pixels inside the panel's left edge.
  editor.edit_x = 320 - 4 * w;
  editor.edit_y = 190;
  return edit_line();
}

}  // namespace edit
