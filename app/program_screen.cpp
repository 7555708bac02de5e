/*
 * Builds the program's screen in a given mode: colours, menu bar, output window and pointer.
 * Start-up and the return from another program share build_program_screen; restore_program_screen
 * adds the work area, which it stores in settings before resetting it.
 */
#include "app/program_screen.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "ui/screen.h"

namespace app {
namespace {

using namespace runtime::colour;

// clang-format off
constexpr std::array<std::string_view, 33> menu_definition = {
    " File ",      "<_R>ead",        "<_W>rite",        "<_V>iew",          "<_P>rint",
    "si<_Z>e",     "<_C>lear",       "~",               "<_Q>uit",          "",
    " Data ",      "<_I>nput",       "<_M>odify",       "<_F>ind",          "<_S>ort",
    "",            " Utilities ",    "Free <_B>ytes",   "Re<_N>ame File",   "<_E>rase File",
    "<_K>opy File", "crea<_T>e folder", "de<_L>ete folder", "<_D>irectory",   "",
    "   Help ",    "<_A>bout",       "D<_O>S",          "<_H>elp",          "~",
    "e<_X>it",     "",               "***"};
// clang-format on

constexpr int menu_entry_slots = 61;

}  // namespace

void set_interface_colour_slots() {
  runtime::set_interface_colours(0, yellow, blue);
  runtime::set_interface_colours(1, yellow, blue);
  runtime::set_interface_colours(3, dark_grey, light_blue);
  runtime::set_interface_colours(4, white, black);
  runtime::set_interface_colours(5, yellow, red);
  runtime::set_interface_colours(6, black, dark_grey);
  runtime::set_interface_colours(8, yellow, red);
}

// An item's position, counted from 0 with titles, separators and empty entries included, is the
// number the command table lists: Quit is 8 and Exit is 30. Inserting an item shifts those after
// it, so both tables must change together.
void build_menu() {
  std::vector<std::string> entries(menu_entry_slots);
  std::size_t i = 0;
  for (std::string_view item : menu_definition) {
    if (item == "***") break;
    entries[i++] = item;
  }
  // Follows the empty entry that closes the last menu; this second one ends the bar.
  entries[i] = "";
  runtime::install_menu_bar(entries);
}

void build_program_screen(runtime::ScreenMode mode) {
  runtime::hide_pointer();
  runtime::set_screen_mode(mode);
  runtime::show_pointer();
  // Must precede build_menu, which draws the bar at once in these colours.
  set_interface_colour_slots();
  build_menu();
  runtime::select_output_window_0();
  runtime::set_pointer_shape(runtime::PointerShape::pointing_hand);
}

void restore_program_screen(runtime::ScreenMode mode) {
  build_program_screen(mode);
  // Read after the mode is set, since its height depends on the mode.
  settings.work_area = runtime::work_area();
  ui::reset_work_area();
}

}  // namespace app
