#include "platform/keyboard.h"

#include <array>
#include <cctype>
#include <string>

#include "app/runtime/keys.h"

namespace platform {
namespace {

// The words of one key: alone, with Shift, with Ctrl, with Alt. 0 where the BIOS gives nothing.
struct KeyWords {
  std::uint16_t plain = 0;
  std::uint16_t shift = 0;
  std::uint16_t ctrl = 0;
  std::uint16_t alt = 0;
};

constexpr int highest_scan_code = 0x58;
using KeyTable = std::array<KeyWords, highest_scan_code + 1>;

constexpr std::uint16_t word(int scan_code, int character) {
  return static_cast<std::uint16_t>(scan_code << 8 | character);
}

constexpr bool is_letter_key(int scan_code) {
  return (scan_code >= 0x10 && scan_code <= 0x19) || (scan_code >= 0x1E && scan_code <= 0x26) ||
         (scan_code >= 0x2C && scan_code <= 0x32);
}

// The keys whose words do not depend on the keypad: the main block, the F-keys and the keypad's
// operator keys. Words of the enhanced keyboard (F11, Alt+Backspace, Ctrl+Tab) are included;
// where an enhanced BIOS gives E0 as the character of a grey key, 0 stands instead.
constexpr KeyTable make_key_table() {
  KeyTable table{};
  constexpr const char* letter_rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int letter_row_starts[] = {0x10, 0x1E, 0x2C};
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; letter_rows[row][i] != '\0'; ++i) {
      int scan = letter_row_starts[row] + i;
      int letter = static_cast<unsigned char>(letter_rows[row][i]);
      table[scan] = {word(scan, letter), word(scan, letter - 'a' + 'A'),
                     word(scan, letter - 'a' + 1), word(scan, 0)};
    }
  }
  constexpr char digits[] = "1234567890";
  constexpr char shifted_digits[] = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    int scan = 0x02 + i;
    table[scan] = {word(scan, digits[i]), word(scan, shifted_digits[i]), 0, word(0x78 + i, 0)};
  }
  table[0x03].ctrl = word(0x03, 0x00);  // Ctrl+2 gives NUL
  table[0x07].ctrl = word(0x07, 0x1E);  // Ctrl+6 gives RS
  for (int i = 0; i < 10; ++i) {
    int scan = 0x3B + i;
    table[scan] = {word(scan, 0), word(0x54 + i, 0), word(0x5E + i, 0), word(0x68 + i, 0)};
  }
  table[0x01] = {0x011B, 0x011B, 0x011B, 0x0100};  // Esc
  table[0x0C] = {0x0C2D, 0x0C5F, 0x0C1F, 0x8200};  // - _
  table[0x0D] = {0x0D3D, 0x0D2B, 0, 0x8300};       // = +
  table[0x0E] = {0x0E08, 0x0E08, 0x0E7F, 0x0E00};  // Backspace
  table[0x0F] = {0x0F09, 0x0F00, 0x9400, 0xA500};  // Tab
  table[0x1A] = {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00};  // [ {
  table[0x1B] = {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00};  // ] }
  table[0x1C] = {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00};  // Enter
  table[0x27] = {0x273B, 0x273A, 0, 0x2700};       // ; :
  table[0x28] = {0x2827, 0x2822, 0, 0x2800};       // ' "
  table[0x29] = {0x2960, 0x297E, 0, 0x2900};       // ` ~
  table[0x2B] = {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00};  // \ |
  table[0x33] = {0x332C, 0x333C, 0, 0x3300};       // , <
  table[0x34] = {0x342E, 0x343E, 0, 0x3400};       // . >
  table[0x35] = {0x352F, 0x353F, 0, 0x3500};       // / ?
  table[0x37] = {0x372A, 0x372A, 0x9600, 0x3700};  // keypad *
  table[0x39] = {0x3920, 0x3920, 0x3920, 0x3920};  // Space
  table[0x4A] = {0x4A2D, 0x4A2D, 0x8E00, 0x4A00};  // keypad -
  table[0x4E] = {0x4E2B, 0x4E2B, 0x9000, 0x4E00};  // keypad +
  table[0x57] = {0x8500, 0x8700, 0x8900, 0x8B00};  // F11
  table[0x58] = {0x8600, 0x8800, 0x8A00, 0x8C00};  // F12
  return table;
}

constexpr KeyTable key_table = make_key_table();

// The keypad's digit keys, which are also the cursor keys, and their grey duplicates.
struct CursorKey {
  int scan_code;
  char digit;              // with Num Lock
  std::uint16_t ctrl;      // Ctrl, Num Lock or not
  std::uint16_t grey_alt;  // Alt with the grey key (Alt with the keypad key composes a code)
};

constexpr CursorKey cursor_keys[] = {
    {0x47, '7', 0x7700, 0x9700}, {0x48, '8', 0x8D00, 0x9800}, {0x49, '9', 0x8400, 0x9900},
    {0x4B, '4', 0x7300, 0x9B00}, {0x4C, '5', 0x8F00, 0},      {0x4D, '6', 0x7400, 0x9D00},
    {0x4F, '1', 0x7500, 0x9F00}, {0x50, '2', 0x9100, 0xA000}, {0x51, '3', 0x7600, 0xA100},
    {0x52, '0', 0x9200, 0xA200}, {0x53, '.', 0x9300, 0xA300},
};

constexpr int insert_scan_code = 0x52;

const CursorKey* cursor_key(int scan_code) {
  for (const CursorKey& key : cursor_keys) {
    if (key.scan_code == scan_code) return &key;
  }
  return nullptr;
}

std::uint16_t cursor_key_word(const CursorKey& key, KeyModifiers modifiers, KeyBlock block) {
  // The 5 of the keypad has no grey duplicate.
  bool grey = block == KeyBlock::main && key.grey_alt != 0;
  if (modifiers.alt) return grey ? key.grey_alt : 0;
  if (modifiers.ctrl) return key.ctrl;
  if (grey && modifiers.shift && key.scan_code == insert_scan_code)
    return runtime::key::shift_insert;
  // Shift turns the keypad the other way from Num Lock; the grey keys ignore both.
  bool digits = !grey && modifiers.num_lock != modifiers.shift;
  return word(key.scan_code, digits ? key.digit : 0);
}

std::uint16_t table_word(const KeyWords& words, KeyModifiers modifiers, bool letter) {
  if (modifiers.alt) return words.alt;
  if (modifiers.ctrl) return words.ctrl;
  bool shifted = letter ? modifiers.shift != modifiers.caps_lock : modifiers.shift;
  return shifted ? words.shift : words.plain;
}

// Where a printable ASCII character sits on a US keyboard.
struct KeyPlace {
  int scan_code = 0;
  bool shift = false;
};

std::optional<KeyPlace> place_of_character(char character) {
  for (int scan = 0; scan <= highest_scan_code; ++scan) {
    // The keypad's * - + duplicate main-block characters; the main block is the typist's key.
    if (scan == 0x37 || scan == 0x4A || scan == 0x4E) continue;
    const KeyWords& words = key_table[scan];
    if ((words.plain >> 8) == scan &&
        (words.plain & 0xFF) == static_cast<unsigned char>(character)) {
      return KeyPlace{scan, false};
    }
    if ((words.shift >> 8) == scan &&
        (words.shift & 0xFF) == static_cast<unsigned char>(character)) {
      return KeyPlace{scan, true};
    }
  }
  return std::nullopt;
}

struct NamedKey {
  std::string_view name;
  int scan_code;
};

constexpr NamedKey named_keys[] = {
    {"Enter", 0x1C}, {"Esc", 0x01},  {"Tab", 0x0F},  {"Backspace", 0x0E}, {"Space", 0x39},
    {"Up", 0x48},    {"Down", 0x50}, {"Left", 0x4B}, {"Right", 0x4D},     {"Home", 0x47},
    {"End", 0x4F},   {"PgUp", 0x49}, {"PgDn", 0x51}, {"Ins", 0x52},       {"Del", 0x53},
    {"F1", 0x3B},    {"F2", 0x3C},   {"F3", 0x3D},   {"F4", 0x3E},        {"F5", 0x3F},
    {"F6", 0x40},    {"F7", 0x41},   {"F8", 0x42},   {"F9", 0x43},        {"F10", 0x44},
    {"F11", 0x57},   {"F12", 0x58},
};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Takes a modifier prefix off the front of a name, unless nothing would be left of it.
bool take_prefix(std::string_view& name, std::string_view prefix) {
  if (name.size() <= prefix.size() || !same_name(name.substr(0, prefix.size()), prefix)) {
    return false;
  }
  name.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::uint16_t bios_key_word(int scan_code, KeyModifiers modifiers, KeyBlock block) {
  if (scan_code <= 0 || scan_code > highest_scan_code) return 0;
  if (const CursorKey* key = cursor_key(scan_code)) return cursor_key_word(*key, modifiers, block);
  if (block == KeyBlock::keypad) {
    // The keypad's / and Enter share the scan codes of their main-block twins.
    if (scan_code == 0x35) return table_word({0x352F, 0x352F, 0x9500, 0xA400}, modifiers, false);
    if (scan_code == 0x1C) return table_word({0x1C0D, 0x1C0D, 0x1C0A, 0xA600}, modifiers, false);
  }
  return table_word(key_table[scan_code], modifiers, is_letter_key(scan_code));
}

std::optional<std::uint16_t> key_word_of_name(std::string_view name) {
  KeyModifiers modifiers;
  for (bool more = true; more;) {
    more = false;
    if (take_prefix(name, "Shift+")) more = modifiers.shift = true;
    if (take_prefix(name, "Ctrl+")) more = modifiers.ctrl = true;
    if (take_prefix(name, "Alt+")) more = modifiers.alt = true;
  }
  int scan_code = 0;
  for (const NamedKey& key : named_keys) {
    if (same_name(name, key.name)) scan_code = key.scan_code;
  }
  if (scan_code == 0 && name.size() == 1) {
    std::optional<KeyPlace> place = place_of_character(name[0]);
    if (!place) return std::nullopt;
    scan_code = place->scan_code;
    modifiers.shift = modifiers.shift || place->shift;
  }
  if (scan_code == 0) return std::nullopt;
  std::uint16_t key_word = bios_key_word(scan_code, modifiers);
  if (key_word == 0) return std::nullopt;
  return key_word;
}

std::vector<std::string_view> key_names() {
  std::vector<std::string_view> names;
  for (const NamedKey& key : named_keys) names.push_back(key.name);
  return names;
}

std::uint16_t key_word_of_character(std::uint8_t cp437) {
  switch (cp437) {
    case 0x08:
      return bios_key_word(0x0E, {});
    case 0x09:
      return bios_key_word(0x0F, {});
    case 0x0D:
      return bios_key_word(0x1C, {});
    case 0x1B:
      return bios_key_word(0x01, {});
    default:
      break;
  }
  if (cp437 >= 0x20 && cp437 < 0x7F) {
    if (std::optional<KeyPlace> place = place_of_character(static_cast<char>(cp437))) {
      KeyModifiers modifiers;
      modifiers.shift = place->shift;
      return bios_key_word(place->scan_code, modifiers);
    }
  }
  // The remaining control bytes are typed for their display forms (a smiley, a house), not as
  // Ctrl+key commands; NUL alone keeps a key, since a word of 0 means no key at all.
  if (cp437 == 0x00) return 0x0300;
  return cp437;
}

}  // namespace platform
