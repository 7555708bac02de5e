#include "platform/terminal/terminal_state.h"

#include <vterm.h>

#include <array>
#include <limits>

#include "app/runtime/keys.h"
#include "charset/conversion.h"
#include "charset/cp437.h"
#include "platform/graphics/palette.h"
#include "platform/terminal/control_sequence_guard.h"

namespace platform::terminal {

namespace {

struct Parts {
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  TerminalClient* client = nullptr;
  bool cursor_visible = true;
};

// ANSI colour numbers run in RGB bit order, the PC's palette in BGR order.
constexpr std::array<int, 16> palette_of_ansi = {0, 4,  2,  6,  1, 5,  3,  7,
                                                 8, 12, 10, 14, 9, 13, 11, 15};

// Takes the smallest sum of squared differences in red, green and blue. On a tie the lower palette
// index stays, since only a strictly smaller distance replaces it.
int nearest_palette_colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  static const std::array<runtime::Rgb, 16> palette = standard_palette();
  int best = 0;
  long best_distance = std::numeric_limits<long>::max();
  for (int i = 0; i < 16; ++i) {
    long dr = long{red} - palette[i].red;
    long dg = long{green} - palette[i].green;
    long db = long{blue} - palette[i].blue;
    long distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

int palette_colour(const VTermScreen* screen, VTermColor colour, bool foreground, bool bold) {
  // The default colours are tested before anything else. They are stored as RGB values, so default
  // text would otherwise go to the nearest-colour search below, where bold has no effect, and bold
  // text would come out as 7 instead of 15.
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return bold ? 15 : 7;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    int index = colour.indexed.idx;
    // Bold brightens the eight dark colours, in ANSI numbering and so before the table is applied:
    // bold red is 1, then 9, then palette colour 12.
    if (foreground && bold && index < 8) index += 8;
    return palette_of_ansi[index];
  }
  // Indexes from 16 up and direct RGB colours end here. The conversion rewrites `colour`, which is
  // this function's own copy.
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return nearest_palette_colour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

std::uint8_t cp437_character(std::uint32_t code_point) {
  if (code_point == 0 || code_point == std::numeric_limits<std::uint32_t>::max()) return ' ';
  // Control code points never stand in a cell; the display forms (U+263A for 01) do.
  if (code_point < 0x20 || code_point == 0x7F) return '?';
  int byte = charset::cp437_of_unicode(static_cast<char32_t>(code_point));
  return byte > 0 ? static_cast<std::uint8_t>(byte) : '?';
}

int on_damage(VTermRect rect, void* user) {
  auto* parts = static_cast<Parts*>(user);
  if (parts->client != nullptr)
    parts->client->damaged({rect.start_row, rect.start_col, rect.end_row, rect.end_col});
  return 1;
}

int on_bell(void* user) {
  auto* parts = static_cast<Parts*>(user);
  if (parts->client != nullptr) parts->client->bell();
  return 1;
}

int on_property(VTermProp property, VTermValue* value, void* user) {
  if (property == VTERM_PROP_CURSORVISIBLE) {
    static_cast<Parts*>(user)->cursor_visible = value->boolean != 0;
  }
  return 1;
}

int on_cursor_move(VTermPos, VTermPos, int, void*) {
  return 1;
}

void on_output(const char* bytes, std::size_t length, void* user) {
  auto* parts = static_cast<Parts*>(user);
  if (parts->client != nullptr) parts->client->send_to_program({bytes, length});
}

const VTermScreenCallbacks screen_callbacks = {
    .damage = on_damage,
    .moverect = nullptr,
    .movecursor = on_cursor_move,
    .settermprop = on_property,
    .bell = on_bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

constexpr VTermKey function_key(int number) {
  return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + number);
}

struct KeyOfScan {
  std::uint8_t scan;
  VTermKey key;
  int modifiers;
};

// The extended keys (character 0) by their scan codes.
// Shift+Insert reaches a program in the terminal as the Insert key, as it always did.
constexpr std::array<KeyOfScan, 23> extended_keys = {{
    {0x48, VTERM_KEY_UP, VTERM_MOD_NONE},
    {0x50, VTERM_KEY_DOWN, VTERM_MOD_NONE},
    {0x4B, VTERM_KEY_LEFT, VTERM_MOD_NONE},
    {0x4D, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
    {0x47, VTERM_KEY_HOME, VTERM_MOD_NONE},
    {0x4F, VTERM_KEY_END, VTERM_MOD_NONE},
    {0x49, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
    {0x51, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {0x52, VTERM_KEY_INS, VTERM_MOD_NONE},
    {0x53, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {0x73, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {0x74, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
    {0x75, VTERM_KEY_END, VTERM_MOD_CTRL},
    {0x76, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL},
    {0x77, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {0x84, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},
    {0x0F, VTERM_KEY_TAB, VTERM_MOD_SHIFT},
    {0x85, function_key(11), VTERM_MOD_NONE},
    {0x86, function_key(12), VTERM_MOD_NONE},
    {0x8D, VTERM_KEY_UP, VTERM_MOD_CTRL},
    {0x91, VTERM_KEY_DOWN, VTERM_MOD_CTRL},
    {0x01, VTERM_KEY_ESCAPE, VTERM_MOD_ALT},
    {runtime::key::shift_insert >> 8, VTERM_KEY_INS, VTERM_MOD_NONE},
}};

// The letter of an Alt+letter key word, by the US layout's scan codes; 0 when none.
char alt_letter(std::uint8_t scan) {
  constexpr std::string_view top = "qwertyuiop";    // 10-19
  constexpr std::string_view middle = "asdfghjkl";  // 1E-26
  constexpr std::string_view bottom = "zxcvbnm";    // 2C-32
  if (scan >= 0x10 && scan < 0x10 + top.size()) return top[scan - 0x10];
  if (scan >= 0x1E && scan < 0x1E + middle.size()) return middle[scan - 0x1E];
  if (scan >= 0x2C && scan < 0x2C + bottom.size()) return bottom[scan - 0x2C];
  if (scan >= 0x78 && scan <= 0x80) return static_cast<char>('1' + (scan - 0x78));
  if (scan == 0x81) return '0';
  return 0;
}

// The three groups of scan codes don't overlap, so the order of the searches doesn't change the
// result. A scan code found in none of them sends nothing.
void press_extended_key(VTerm* vterm, std::uint8_t scan) {
  for (const KeyOfScan& entry : extended_keys) {
    if (entry.scan == scan) {
      vterm_keyboard_key(vterm, entry.key, static_cast<VTermModifier>(entry.modifiers));
      return;
    }
  }
  // F1-F10 alone and with Shift, Ctrl and Alt.
  struct FunctionRow {
    std::uint8_t first;
    int modifiers;
  };
  for (FunctionRow row : {FunctionRow{0x3B, VTERM_MOD_NONE}, FunctionRow{0x54, VTERM_MOD_SHIFT},
                          FunctionRow{0x5E, VTERM_MOD_CTRL}, FunctionRow{0x68, VTERM_MOD_ALT}}) {
    // Each row covers ten codes in a sequence: 62 lies 4 past 5E, so it is Ctrl with function key
    // 1 + 4 = 5.
    if (scan >= row.first && scan < row.first + 10) {
      vterm_keyboard_key(vterm, function_key(1 + scan - row.first),
                         static_cast<VTermModifier>(row.modifiers));
      return;
    }
  }
  if (char letter = alt_letter(scan); letter != 0) {
    vterm_keyboard_unichar(vterm, static_cast<std::uint32_t>(letter), VTERM_MOD_ALT);
  }
}

class VtermState final : public TerminalState {
 public:
  VtermState(int rows, int columns, TerminalClient& client, Skipping skipping);
  ~VtermState() override;

  void take_output(std::string_view bytes) override;
  void take_text_screen(const std::vector<std::uint16_t>& cells, int cursor_row,
                        int cursor_column) override;
  void press_key(std::uint16_t key_word) override;
  Cell cell(int row, int column) const override;
  Cursor cursor() const override;

 private:
  std::string_view without_lines_scrolled_off(std::string_view bytes);

  std::unique_ptr<Parts> parts_;
  // Until a program sends an escape sequence the terminal keeps its plain settings (the whole
  // screen scrolls, no modes), on which skipping lines that scroll off relies.
  bool plain_so_far_ = true;
  Skipping skipping_;
  ControlSequenceGuard guard_;
  std::string guarded_;
};

VtermState::VtermState(int rows, int columns, TerminalClient& client, Skipping skipping)
    : TerminalState(rows, columns), parts_(std::make_unique<Parts>()), skipping_(skipping) {
  parts_->vterm = vterm_new(rows, columns);
  vterm_set_utf8(parts_->vterm, 1);
  vterm_output_set_callback(parts_->vterm, on_output, parts_.get());
  VTermState* state = vterm_obtain_state(parts_->vterm);
  // The 16 colours the screen has, before the reset gives every cell its colours.
  const std::array<runtime::Rgb, 16> palette = standard_palette();
  for (int ansi = 0; ansi < 16; ++ansi) {
    VTermColor colour;
    const runtime::Rgb& rgb = palette[palette_of_ansi[ansi]];
    vterm_color_rgb(&colour, rgb.red, rgb.green, rgb.blue);
    vterm_state_set_palette_color(state, ansi, &colour);
  }
  VTermColor grey;
  VTermColor black;
  vterm_color_rgb(&grey, palette[7].red, palette[7].green, palette[7].blue);
  vterm_color_rgb(&black, 0, 0, 0);
  vterm_state_set_default_colors(state, &grey, &black);
  parts_->screen = vterm_obtain_screen(parts_->vterm);
  vterm_screen_set_callbacks(parts_->screen, &screen_callbacks, parts_.get());
  // Damage is gathered and told once a batch of output is in: a scroll then costs one
  // redraw, not one for every line.
  vterm_screen_set_damage_merge(parts_->screen, VTERM_DAMAGE_SCROLL);
  vterm_screen_reset(parts_->screen, 1);
  vterm_screen_flush_damage(parts_->screen);
  // The reset's damage is no news to the client: a fresh terminal is blank.
  parts_->client = &client;
}

VtermState::~VtermState() {
  vterm_free(parts_->vterm);
}

// Bytes that only print or move to the start of a line, a line down or the next tab stop.
bool plain_text(std::string_view bytes) {
  for (char byte : bytes) {
    auto code = static_cast<unsigned char>(byte);
    // 0xC2 starts the UTF-8 forms of the C1 controls; other bytes of 0x80 and up are text.
    bool control = (code < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || code == 0x7F ||
                   code == 0xC2;
    if (control) return false;
  }
  return true;
}

// C2 also begins the ordinary characters U+00A0 to U+00BF, so these end the skipping as well; the
// output is then merely written in full.
bool holds_escapes(std::string_view bytes) {
  return bytes.find('\x1b') != std::string_view::npos ||
         bytes.find('\xc2') != std::string_view::npos;
}

// A long run of plain lines: of everything but the last screenful only the scrolling shows,
// which as many line ends give as well. The cut comes after a CR LF, where the column is 0.
std::string_view VtermState::without_lines_scrolled_off(std::string_view bytes) {
  if (!plain_so_far_ || skipping_ == Skipping::nothing) return bytes;
  std::size_t cut = bytes.size();
  int line_ends = 0;
  while (line_ends < rows() && cut >= 2) {
    std::size_t found = bytes.rfind("\r\n", cut - 2);
    if (found == std::string_view::npos) return bytes;
    cut = found;
    ++line_ends;
  }
  if (line_ends < rows()) return bytes;
  // The cut is where the kept screenful's first line begins, after a CR LF of its own.
  std::size_t kept_from = bytes.rfind("\r\n", cut == 0 ? 0 : cut - 1);
  if (kept_from == std::string_view::npos || cut == 0) return bytes;
  kept_from += 2;
  std::string_view skipped = bytes.substr(0, kept_from);
  std::size_t skipped_line_ends = 0;
  for (std::size_t at = skipped.find("\r\n"); at != std::string_view::npos;
       at = skipped.find("\r\n", at + 2)) {
    ++skipped_line_ends;
  }
  if (skipped_line_ends < static_cast<std::size_t>(rows()) || !plain_text(skipped)) return bytes;
  std::string scroll;
  for (int row = 0; row < rows(); ++row) scroll += "\r\n";
  vterm_input_write(parts_->vterm, scroll.data(), scroll.size());
  return bytes.substr(kept_from);
}

void VtermState::take_output(std::string_view bytes) {
  std::string_view kept = without_lines_scrolled_off(guard_.pass(bytes, guarded_));
  if (plain_so_far_ && holds_escapes(kept)) plain_so_far_ = false;
  vterm_input_write(parts_->vterm, kept.data(), kept.size());
  vterm_screen_flush_damage(parts_->screen);
}

void VtermState::take_text_screen(const std::vector<std::uint16_t>& cells, int cursor_row,
                                  int cursor_column) {
  constexpr std::uint16_t blank = ' ' | 0x07 << 8;
  std::string bytes;
  for (int row = 0; row < rows(); ++row) {
    bool placed = false;
    for (int column = 0; column < columns(); ++column) {
      std::size_t index = static_cast<std::size_t>(row) * columns() + column;
      std::uint16_t cell = index < cells.size() ? cells[index] : blank;
      if (cell == blank || (cell & 0xFF) == 0) {
        placed = false;
        continue;
      }
      if (!placed)
        bytes += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
      placed = true;
      // Grey on black are the terminal's own colours, which a cleared cell keeps.
      int foreground = (cell >> 8) & 0x0F;
      int background = (cell >> 12) & 0x07;
      bytes += "\x1b[0";
      if (foreground != 7) bytes += ";38;5;" + std::to_string(palette_of_ansi[foreground]);
      if (background != 0) bytes += ";48;5;" + std::to_string(palette_of_ansi[background]);
      bytes += 'm';
      const char character = static_cast<char>(cell & 0xFF);
      charset::append_utf8_of_cp437(bytes, {&character, 1});
    }
  }
  bytes += "\x1b[0m\x1b[" + std::to_string(cursor_row + 1) + ";" +
           std::to_string(cursor_column + 1) + "H";
  // Plain settings still: nothing here changes a mode or the scrolling.
  vterm_input_write(parts_->vterm, bytes.data(), bytes.size());
  vterm_screen_flush_damage(parts_->screen);
}

void VtermState::press_key(std::uint16_t key_word) {
  auto character = static_cast<std::uint8_t>(key_word & 0xFF);
  auto scan = static_cast<std::uint8_t>(key_word >> 8);
  VTerm* vterm = parts_->vterm;
  if (character == 0 || character == 0xE0) {
    press_extended_key(vterm, scan);
  } else if (character == 0x0D) {
    vterm_keyboard_key(vterm, VTERM_KEY_ENTER, VTERM_MOD_NONE);
  } else if (character == 0x08 && scan == 0x0E) {
    vterm_keyboard_key(vterm, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
  } else if (character == 0x09) {
    vterm_keyboard_key(vterm, VTERM_KEY_TAB, VTERM_MOD_NONE);
  } else if (character == 0x1B) {
    vterm_keyboard_key(vterm, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
  } else if (character < 0x20 || character == 0x7F) {
    // Ctrl+letter and the other control characters go as they are.
    char control = static_cast<char>(character);
    parts_->client->send_to_program({&control, 1});
  } else {
    vterm_keyboard_unichar(vterm, static_cast<std::uint32_t>(charset::unicode_of_cp437(character)),
                           VTERM_MOD_NONE);
  }
}

Cell VtermState::cell(int row, int column) const {
  VTermScreenCell found{};
  Cell cell;
  if (vterm_screen_get_cell(parts_->screen, {row, column}, &found) == 0) return cell;
  bool bold = found.attrs.bold != 0;
  cell.character = cp437_character(found.chars[0]);
  cell.foreground = palette_colour(parts_->screen, found.fg, true, bold);
  cell.background = palette_colour(parts_->screen, found.bg, false, false);
  if (found.attrs.reverse != 0) std::swap(cell.foreground, cell.background);
  cell.untouched =
      cell.character == ' ' && VTERM_COLOR_IS_DEFAULT_BG(&found.bg) && found.attrs.reverse == 0;
  return cell;
}

Cursor VtermState::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(parts_->vterm), &position);
  return {position.row, position.col, parts_->cursor_visible};
}

}  // namespace

std::unique_ptr<TerminalState> make_terminal_state(int rows, int columns, TerminalClient& client,
                                                   Skipping skipping) {
  return std::make_unique<VtermState>(rows, columns, client, skipping);
}

}  // namespace platform::terminal
