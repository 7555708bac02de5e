#pragma once
// Draws a terminal's cells on the screen. On the text screen the cells are the screen's own;
// in a graphics mode they are 8 x 16 pixel cells in the VGA font over the picture, which stays
// wherever the program has written nothing.

#include <vector>

#include "platform/graphics/framebuffer.h"
#include "platform/terminal/terminal_state.h"

namespace platform::terminal {

// The rows of 16-pixel cells a screen mode has room for: 25 on the text screen, 30 on
// 640 x 480, 21 on 640 x 350.
int terminal_rows_of(runtime::ScreenMode mode);

class TerminalView {
 public:
  TerminalView(Framebuffer& screen, const TerminalState& state);

  // Draws the cells again from the terminal's state.
  void draw(CellRect cells);
  // Puts the cursor where the terminal has it (an underline in the cell's colour).
  void place_cursor();

 private:
  bool text_screen() const;
  void draw_row(int row, int left, int right);
  void draw_cell(int row, int column, const Cell& cell);
  void draw_cursor(const Cursor& cursor);

  Framebuffer& screen_;
  const TerminalState& state_;
  SavedArea picture_;  // the graphics picture as it was, for cells the program has not written
  std::vector<bool> written_;
  Cursor cursor_shown_{-1, -1, false};
};

}  // namespace platform::terminal
