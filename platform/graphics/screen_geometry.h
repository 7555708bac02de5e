#pragma once
// The shape of each screen mode, in one place: its size, the height of automatic text, the rows
// of that text that fit, and the work area of output window 0 below the menu bar.

#include "app/runtime/screen.h"

namespace platform {

inline constexpr int screen_width_px = 640;
inline constexpr int menu_bar_height_px = 20;
inline constexpr int text_screen_columns = 80;
inline constexpr int text_screen_rows = 25;
inline constexpr int text_cell_width_px = 8;
inline constexpr int text_cell_height_px = 16;

struct ScreenGeometry {
  int width_px = screen_width_px;
  int height_px = 0;
  int char_height_px = 0;   // the automatic height of graphic text, and of the text screen's cells
  int rows = 0;             // lines of that height on the whole screen
  runtime::Rect work_area;  // output window 0, in screen pixels; empty on the text screen
};

constexpr ScreenGeometry geometry_of(runtime::ScreenMode mode) {
  switch (mode) {
    case runtime::ScreenMode::text_80x25:
      return {screen_width_px,
              text_screen_rows * text_cell_height_px,
              text_cell_height_px,
              text_screen_rows,
              {}};
    case runtime::ScreenMode::graphics_640x350:
      return {screen_width_px,
              350,
              14,
              350 / 14,
              {0, menu_bar_height_px, screen_width_px, 350 - menu_bar_height_px}};
    case runtime::ScreenMode::graphics_640x480:
      break;
  }
  return {screen_width_px,
          480,
          16,
          480 / 16,
          {0, menu_bar_height_px, screen_width_px, 480 - menu_bar_height_px}};
}

}  // namespace platform
