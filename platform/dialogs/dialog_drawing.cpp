/*
 * Turns marked-up texts and raw key words into the forms the dialogs work with, and paints the
 * parts they have in common. A raw text is split at its bars first and each piece is then parsed
 * into shown characters and mark positions; hot letters from texts and from keys are both put in
 * capitals, so they can be compared directly. Frames, fills and buttons come down to fill_area(),
 * which turns a position and size into the inclusive corners the framebuffer takes. Clipping is
 * left to the caller, who holds a ClipScope for as long as it draws.
 */
#include "platform/dialogs/dialog_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "platform/graphics/font.h"
#include "platform/graphics/screen_geometry.h"
#include "platform/service_state.h"

namespace platform::dialog {
namespace {

using runtime::DrawMode;
using runtime::Rect;

// Only a to z change; accented letters and other characters stay as they are, for labels and keys
// alike.
char in_capitals(char character) {
  if (character >= 'a' && character <= 'z') return static_cast<char>(character - 'a' + 'A');
  return character;
}

// What Alt gives with a letter or digit: character 0 and the key's scan code, so the letter
// comes back from the scan code.
char letter_of_alt_scan_code(int scan_code) {
  struct KeyRow {
    int first_scan_code;
    std::string_view letters;
  };
  constexpr std::array<KeyRow, 4> rows{{
      {0x10, "QWERTYUIOP"},
      {0x1E, "ASDFGHJKL"},
      {0x2C, "ZXCVBNM"},
      {0x78, "1234567890"},  // Alt with the digits of the top row
  }};
  for (const KeyRow& row : rows) {
    // Scan code 0x20 is 16 past the first row, which has only 10 letters, but 2 past the second,
    // which gives "D". Codes in the gaps between the rows match none and end as 0.
    int offset = scan_code - row.first_scan_code;
    if (offset >= 0 && offset < static_cast<int>(row.letters.size())) return row.letters[offset];
  }
  return 0;
}

// The row of a 32-pixel shape: from which column to which, both included; none when from > to.
struct RowSpan {
  int from = 0;
  int to = -1;
};

// Measures the circle at the middle of the pixel row. For size 32, row 0 lies 15.5 from the
// centre, the half width is sqrt(256 - 240.25), rounded to 4, and the span is 12 to 19; row 15
// spans 0 to 31.
RowSpan disc_row(int row, int size_px) {
  const double radius = size_px / 2.0;
  const double dy = row + 0.5 - radius;
  // Keeps the number under the square root from going negative.
  if (std::abs(dy) >= radius) return {};
  const int half = static_cast<int>(std::lround(std::sqrt(radius * radius - dy * dy)));
  const int centre = size_px / 2;
  return {centre - half, centre + half - 1};
}

// The inset shrinks by one pixel per row down to the straight sides and grows again at the bottom.
// For size 32 the corner is 9 pixels: row 0 spans 9 to 22, rows 9 to 22 span the full width, and
// row 31 is like row 0.
RowSpan octagon_row(int row, int size_px) {
  const int corner_px = size_px * 9 / 32;
  const int inset = std::max({0, corner_px - row, row - (size_px - 1 - corner_px)});
  return {inset, size_px - 1 - inset};
}

// Asks row_of for the span of each row, counted from the left edge of the shape, so one loop
// serves discs and octagons.
template <typename Shape>
void fill_shape(Framebuffer& screen, int left, int top, int size_px, int colour, Shape row_of) {
  for (int row = 0; row < size_px; ++row) {
    const RowSpan span = row_of(row, size_px);
    if (span.from > span.to) continue;
    screen.fill_rect(left + span.from, top + row, left + span.to, top + row, colour,
                     DrawMode::replace);
  }
}

// A glyph of the 16-pixel font at twice its size, its set pixels centred on (centre_x,
// centre_y); the rest is left alone.
void draw_large_glyph(Framebuffer& screen, int centre_x, int centre_y, char character, int colour) {
  constexpr int glyph_height_px = 16;
  constexpr int scale = 2;
  const std::span<const std::uint8_t> rows =
      glyph(glyph_height_px, static_cast<std::uint8_t>(character));
  // The bounds start the wrong way round, so the first set pixel found replaces all four; a blank
  // glyph leaves last_row at -1.
  int first_row = glyph_height_px, last_row = -1, first_column = 8, last_column = -1;
  for (int row = 0; row < glyph_height_px; ++row) {
    for (int column = 0; column < 8; ++column) {
      // Each byte is one row of the glyph, with the highest bit as its leftmost pixel.
      if ((rows[row] & (0x80 >> column)) == 0) continue;
      first_row = std::min(first_row, row);
      last_row = std::max(last_row, row);
      first_column = std::min(first_column, column);
      last_column = std::max(last_column, column);
    }
  }
  if (last_row < 0) return;
  // Centres the set pixels rather than the cell. With columns 2 to 5 set, left is centre_x - 8 and
  // the pixels cover centre_x - 4 to centre_x + 3. Columns are still counted from the cell's edge
  // when drawn.
  const int left = centre_x - (first_column + last_column + 1) * scale / 2;
  const int top = centre_y - (first_row + last_row + 1) * scale / 2;
  for (int row = first_row; row <= last_row; ++row) {
    for (int column = first_column; column <= last_column; ++column) {
      if ((rows[row] & (0x80 >> column)) == 0) continue;
      const int x = left + column * scale;
      const int y = top + row * scale;
      screen.fill_rect(x, y, x + scale - 1, y + scale - 1, colour, DrawMode::replace);
    }
  }
}

}  // namespace

// Counts on the marks being valid positions in `shown`, so code that shortens the text must drop
// the marks beyond its end.
char MarkedText::hot_letter() const {
  if (underlined.empty()) return 0;
  return in_capitals(shown[underlined.front()]);
}

// "_Save \_x" gives "Save _x" with a mark at position 0. A "_" or "\" at the very end has nothing
// to act on and disappears.
MarkedText parse_marked_text(std::string_view raw) {
  MarkedText text;
  bool marked = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char character = raw[i];
    if (marked) {
      // The marked character is taken as it is, even "_" or "\".
      text.underlined.push_back(text.shown.size());
      marked = false;
    } else if (character == '\\') {
      if (++i == raw.size()) break;
      character = raw[i];
    } else if (character == '_') {
      marked = true;
      continue;
    }
    text.shown += character;
  }
  return text;
}

// "Yes|No\|Maybe" gives "Yes" and "No\|Maybe": the "\" is left in for parse_marked_text(). A "_"
// does not shield a bar. Neighbouring bars give an empty piece, as does a bar at the end. The
// pieces are views into `raw`, which must outlive them.
std::vector<std::string_view> split_at_bars(std::string_view raw) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\') {
      // Steps over the character after the "\", so a bar there does not split.
      ++i;
    } else if (raw[i] == '|') {
      pieces.push_back(raw.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(raw.substr(std::min(start, raw.size())));
  return pieces;
}

KeyMeaning meaning_of(std::uint16_t key_word) {
  const int character = key_word & 0xFF;
  const int scan_code = key_word >> 8;
  // Enter, Esc and Tab are known by their character, whatever the scan code, so they are settled
  // before the scan code is looked at.
  if (character == '\r') return KeyMeaning::enter;
  if (character == 0x1B) return KeyMeaning::escape;
  if (character == '\t') return KeyMeaning::next;
  if (key_word == key::shift_tab) return KeyMeaning::previous;
  // Extended keys give character 0; an enhanced keyboard gives E0 for the grey ones.
  if (character != 0 && character != 0xE0) return KeyMeaning::other;
  switch (scan_code) {
    case key::up >> 8:
      return KeyMeaning::up;
    case key::down >> 8:
      return KeyMeaning::down;
    case key::left >> 8:
      return KeyMeaning::left;
    case key::right >> 8:
      return KeyMeaning::right;
    default:
      return KeyMeaning::other;
  }
}

// The character is held as a number from 0 to 255, so codes from 0x80 up pass the test for control
// characters and are returned unchanged.
char letter_of_key(std::uint16_t key_word) {
  const int character = key_word & 0xFF;
  if (character == 0) return letter_of_alt_scan_code(key_word >> 8);
  // Control characters and the space choose nothing.
  if (character <= ' ' || character == 0x7F) return 0;
  return in_capitals(static_cast<char>(character));
}

// The slot indexes the table directly and must be one that exists.
Colours slot_colours(const Machine& machine, int slot, Colours if_unset) {
  const GraphicState::ColourPair& pair = machine.state().graphics.slots[slot];
  if (pair.first == pair.second) return if_unset;
  return {pair.first, pair.second};
}

int char_height_px(const Framebuffer& screen) {
  return geometry_of(screen.mode()).char_height_px;
}

// The old clip is read in the initialiser list, before the body changes it. Scopes may be nested
// as long as they end in reverse order, as local variables do.
ClipScope::ClipScope(Framebuffer& screen) : screen_(screen), previous_(screen.clip()) {
  screen_.reset_clip();
}

ClipScope::ClipScope(Framebuffer& screen, Rect area) : screen_(screen), previous_(screen.clip()) {
  screen_.set_clip(area);
}

ClipScope::~ClipScope() {
  screen_.set_clip(previous_);
}

int draw_marked_text(Framebuffer& screen, int x, int y_bottom, const MarkedText& text,
                     Colours colours, int height_px) {
  TextStyle style;
  style.foreground = colours.text;
  style.background = colours.background;
  style.mode = DrawMode::replace;
  style.height_px = height_px;
  const int end_x = screen.draw_text(x, y_bottom, text.shown, style);
  for (std::size_t position : text.underlined) {
    // The mark at position 2 covers x + 16 to x + 23. This row lies outside the text cells, so
    // drawing another text over an old one does not remove its underlines; the caller fills the
    // area first.
    const int left = x + char_width_px * static_cast<int>(position);
    screen.fill_rect(left, y_bottom + 1, left + char_width_px - 1, y_bottom + 1, colours.text,
                     DrawMode::replace);
  }
  return end_x;
}

void fill_area(Framebuffer& screen, Rect area, int colour) {
  // An empty area has no inclusive corners: with width 0 the right edge would lie left of the left
  // one.
  if (area.width <= 0 || area.height <= 0) return;
  screen.fill_rect(area.left, area.top, area.left + area.width - 1, area.top + area.height - 1,
                   colour, DrawMode::replace);
}

void draw_frame(Framebuffer& screen, Rect area, int colour, int thickness_px) {
  // At most half the area, so that opposite sides do not overlap: a thickness of 3 in an area 4
  // pixels high becomes 2. An area one pixel wide or high gets no frame.
  const int thickness = std::min({thickness_px, area.width / 2, area.height / 2});
  if (thickness <= 0) return;
  fill_area(screen, {area.left, area.top, area.width, thickness}, colour);
  fill_area(screen, {area.left, area.top + area.height - thickness, area.width, thickness}, colour);
  fill_area(screen, {area.left, area.top, thickness, area.height}, colour);
  fill_area(screen, {area.left + area.width - thickness, area.top, thickness, area.height}, colour);
}

void draw_button(Framebuffer& screen, Rect area, const MarkedText& label, Colours colours,
                 ButtonLook look, int height_px) {
  constexpr int default_frame_px = 3;
  const Colours shown =
      look == ButtonLook::pressed ? Colours{colours.background, colours.text} : colours;
  // The whole area is filled again each time, which wipes out a thicker frame or the swapped
  // colours of the look before.
  fill_area(screen, area, shown.background);
  draw_frame(screen, area, shown.text, look == ButtonLook::default_choice ? default_frame_px : 1);
  const int x = area.left + (area.width - text_width_px(label.shown)) / 2;
  draw_marked_text(screen, x, text_bottom(area, height_px), label, shown, height_px);
}

void draw_icon(Framebuffer& screen, int left, int top, runtime::Icon icon, int outline) {
  using namespace runtime::colour;
  constexpr int border_px = 2;
  // The inner shape is 28 pixels and sits 2 pixels in from each side, which leaves a ring of the
  // outline colour around it.
  constexpr int inner_px = icon_size_px - 2 * border_px;
  const int centre_x = left + icon_size_px / 2;
  const int centre_y = top + icon_size_px / 2;
  switch (icon) {
    case runtime::Icon::none:
      return;
    case runtime::Icon::information:
      fill_shape(screen, left, top, icon_size_px, outline, disc_row);
      fill_shape(screen, left + border_px, top + border_px, inner_px, light_blue, disc_row);
      draw_large_glyph(screen, centre_x, centre_y, 'i', white);
      return;
    case runtime::Icon::question:
      fill_shape(screen, left, top, icon_size_px, outline, disc_row);
      fill_shape(screen, left + border_px, top + border_px, inner_px, green, disc_row);
      draw_large_glyph(screen, centre_x, centre_y, '?', white);
      return;
    case runtime::Icon::stop:
      fill_shape(screen, left, top, icon_size_px, outline, octagon_row);
      fill_shape(screen, left + border_px, top + border_px, inner_px, red, octagon_row);
      draw_large_glyph(screen, centre_x, centre_y, '!', white);
      return;
  }
}

}  // namespace platform::dialog
