// Printing on the text screen, for app/runtime/text_screen.h, on the machine of the run.

#include "app/runtime/text_screen.h"

#include <algorithm>

#include "platform/current_machine.h"
#include "platform/graphics/screen_geometry.h"
#include "platform/service_state.h"

namespace runtime {

void set_text_screen_colour(int attribute) {
  // Only the low eight bits are kept, so that the value fits the byte a cell takes: 0x1F0 becomes
  // 0xF0.
  platform::machine().state().text_cursor.attribute = attribute & 0xFF;
}

void set_text_cursor(int row, int column) {
  platform::TextCursor& cursor = platform::machine().state().text_cursor;
  // Rows and columns count from 1 here, and a value outside the screen moves to the nearest edge:
  // row 0 becomes row 1.
  cursor.row = std::clamp(row, 1, platform::text_screen_rows);
  cursor.column = std::clamp(column, 1, platform::text_screen_columns);
}

void print_line(std::string_view text) {
  platform::Machine& m = platform::machine();
  platform::TextCursor& cursor = m.state().text_cursor;
  // In a graphics mode no cell is written or scrolled, yet the cursor still moves to the start of
  // the next row.
  if (m.screen.mode() == ScreenMode::text_80x25) {
    for (char character : text) {
      // Text past the last column is cut off, not wrapped.
      if (cursor.column > platform::text_screen_columns) break;
      m.screen.put_cell(cursor.row - 1, cursor.column - 1, static_cast<std::uint8_t>(character),
                        static_cast<std::uint8_t>(cursor.attribute));
      ++cursor.column;
    }
  }
  cursor.column = 1;
  if (cursor.row < platform::text_screen_rows) {
    ++cursor.row;
  } else if (m.screen.mode() == ScreenMode::text_80x25) {
    // A line end on the bottom row scrolls the screen up a row, as the BIOS's output does.
    for (int row = 1; row < platform::text_screen_rows; ++row) {
      // Rows are copied from the top down, so each is read before it is overwritten; the other way
      // round, the bottom row would fill the screen.
      for (int column = 0; column < platform::text_screen_columns; ++column) {
        m.screen.put_cell(row - 1, column, m.screen.cell_character(row, column),
                          m.screen.cell_attribute(row, column));
      }
    }
    // The freed row is blanked in a fixed attribute, not the cursor's, and the cursor stays on it.
    for (int column = 0; column < platform::text_screen_columns; ++column) {
      m.screen.put_cell(platform::text_screen_rows - 1, column, ' ', 0x07);
    }
  }
  m.drawn();
}

}  // namespace runtime
