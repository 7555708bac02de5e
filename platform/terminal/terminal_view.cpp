/*
 * Draws the terminal's cells, read afresh from its state, and an underline cursor onto the
 * framebuffer. In a graphics mode a copy of the picture, taken at construction, is put back
 * wherever no text has been written; written_ remembers for each cell which of the two applies.
 * Damage goes from draw through draw_row, which updates written_, to draw_cell, which acts on it.
 * The cursor lies over the cells, so draw puts it back over what it has redrawn, and place_cursor
 * moves it.
 */
#include "platform/terminal/terminal_view.h"

#include <algorithm>

#include "platform/graphics/screen_geometry.h"

namespace platform::terminal {
namespace {

constexpr int cursor_height_px = 2;

// The terminal covers the whole screen, the menu bar's rows too; the clip of the program's
// drawing comes back afterwards.
class WholeScreen {
 public:
  // The clip is read before it is reset. Scopes may nest, as when place_cursor calls draw: the
  // inner one gives back the clip already reset.
  explicit WholeScreen(Framebuffer& screen) : screen_(screen), clip_(screen.clip()) {
    screen_.reset_clip();
  }
  ~WholeScreen() { screen_.set_clip(clip_); }
  WholeScreen(const WholeScreen&) = delete;
  WholeScreen& operator=(const WholeScreen&) = delete;

 private:
  Framebuffer& screen_;
  runtime::Rect clip_;
};

}  // namespace

int terminal_rows_of(runtime::ScreenMode mode) {
  if (mode == runtime::ScreenMode::text_80x25) return text_screen_rows;
  return geometry_of(mode).height_px / text_cell_height_px;
}

TerminalView::TerminalView(Framebuffer& screen, const TerminalState& state)
    : screen_(screen),
      state_(state),
      written_(static_cast<std::size_t>(state.rows() * state.columns()), false) {
  // Must happen before the terminal draws anything, or its text would be kept as picture. On the
  // text screen picture_ stays empty.
  if (!text_screen()) picture_ = screen.save({0, 0, screen.width(), screen.height()});
}

bool TerminalView::text_screen() const {
  return screen_.mode() == runtime::ScreenMode::text_80x25;
}

void TerminalView::draw(CellRect cells) {
  WholeScreen whole(screen_);
  int bottom = std::min(cells.bottom, state_.rows());
  int left = std::max(cells.left, 0);
  int right = std::min(cells.right, state_.columns());
  for (int row = std::max(cells.top, 0); row < bottom; ++row) draw_row(row, left, right);
  // Drawing the cells has wiped the underline within them, so it goes on again.
  if (cursor_shown_.visible && cursor_shown_.row >= cells.top && cursor_shown_.row < bottom &&
      cursor_shown_.column >= left && cursor_shown_.column < right) {
    draw_cursor(cursor_shown_);
  }
}

// A row's text counts as written up to its last character, the blanks between words
// included: a line of output is one band, and the picture shows only beyond it.
void TerminalView::draw_row(int row, int left, int right) {
  // The whole row is read even when one column changed, since text_end depends on all of it.
  std::vector<Cell> cells(static_cast<std::size_t>(state_.columns()));
  int text_end = 0;
  for (int column = 0; column < state_.columns(); ++column) {
    cells[column] = state_.cell(row, column);
    if (!cells[column].untouched) text_end = column + 1;
  }
  for (int column = 0; column < state_.columns(); ++column) {
    std::size_t index = static_cast<std::size_t>(row) * state_.columns() + column;
    bool damaged = column >= left && column < right;
    // With text in columns 0 and 1 and a new character in column 5, text_end is 6, so the blanks 2
    // to 4 are drawn too, though the damage does not name them.
    bool newly_written = column < text_end && !written_[index];
    if (!damaged && !newly_written) continue;
    // Set before draw_cell, which chooses by it. The mark is not taken back, so text erased later
    // leaves a blank cell, not the picture.
    if (column < text_end) written_[index] = true;
    draw_cell(row, column, cells[column]);
  }
}

void TerminalView::draw_cell(int row, int column, const Cell& cell) {
  std::size_t index = static_cast<std::size_t>(row) * state_.columns() + column;
  if (text_screen()) {
    screen_.put_cell(row, column, cell.character,
                     static_cast<std::uint8_t>((cell.background << 4) | cell.foreground));
    return;
  }
  if (!written_[index]) {
    // The picture shows through; a cursor drawn over it is taken away.
    runtime::Rect area{column * text_cell_width_px, row * text_cell_height_px, text_cell_width_px,
                       text_cell_height_px};
    SavedArea piece{area, {}};
    piece.pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = area.top; y < area.top + area.height; ++y) {
      const std::uint8_t* from =
          &picture_.pixels[static_cast<std::size_t>(y) * picture_.area.width];
      piece.pixels.insert(piece.pixels.end(), from + area.left, from + area.left + area.width);
    }
    screen_.restore(piece);
    return;
  }
  TextStyle style;
  style.foreground = cell.foreground;
  style.background = cell.background;
  style.height_px = text_cell_height_px;
  char character = static_cast<char>(cell.character);
  screen_.draw_text(column * text_cell_width_px, (row + 1) * text_cell_height_px - 1,
                    std::string_view(&character, 1), style);
}

void TerminalView::draw_cursor(const Cursor& cursor) {
  if (cursor.row < 0 || cursor.row >= state_.rows() || cursor.column < 0 ||
      cursor.column >= state_.columns()) {
    return;
  }
  Cell cell = state_.cell(cursor.row, cursor.column);
  int left = cursor.column * text_cell_width_px;
  int bottom = (cursor.row + 1) * text_cell_height_px - 1;
  std::size_t index = static_cast<std::size_t>(cursor.row) * state_.columns() + cursor.column;
  // Over the picture the cursor turns what is under it to its opposite colour, to be seen
  // on any picture.
  bool over_picture = !text_screen() && !written_[index];
  screen_.fill_rect(left, bottom - cursor_height_px + 1, left + text_cell_width_px - 1, bottom,
                    cell.foreground,
                    over_picture ? runtime::DrawMode::exclusive_or : runtime::DrawMode::replace);
}

void TerminalView::place_cursor() {
  Cursor cursor = state_.cursor();
  if (cursor.row == cursor_shown_.row && cursor.column == cursor_shown_.column &&
      cursor.visible == cursor_shown_.visible) {
    return;
  }
  WholeScreen whole(screen_);
  Cursor old = cursor_shown_;
  // Recorded before the old cell is drawn: draw puts the cursor at cursor_shown_, so a cell the
  // cursor has left would otherwise get its underline back.
  cursor_shown_ = cursor;
  if (old.row >= 0) draw({old.row, old.column, old.row + 1, old.column + 1});
  if (cursor.visible) draw_cursor(cursor);
}

}  // namespace platform::terminal
