#include "tools/command_shell.h"

#include "app/program_screen.h"
#include "app/runtime.h"
#include "ui/screen.h"

namespace tools {

void run_shell() {
  ui::sound_attention();
  runtime::set_screen_mode(runtime::ScreenMode::text_80x25);
  runtime::set_text_screen_colour(runtime::colour::white);
  runtime::set_text_cursor(25, 1);
  runtime::print_line("Type EXIT to return to program!");
  // An interpreter that cannot start is not reported: the program comes straight back.
  runtime::run_command_interpreter();
  // Deliberately the 640 x 350 mode, not the 640 x 480 one of start-up: the program goes on
  // in the smaller screen, and the viewer and the boxes fit themselves to it.
  app::restore_program_screen(runtime::ScreenMode::graphics_640x350);
  ui::sound_attention();
}

}  // namespace tools
