/*
 * Checks the translation of keys into 16-bit words as a PC BIOS gives them, usually with the scan
 * code in the high byte and the character in the low one: a plain a, scan code 1E and character
 * 61, is 1E61. Such a word comes from a scan code with modifiers and a block (bios_key_word), from
 * a name in a script (key_word_of_name) or from a character (key_word_of_character). Each way has
 * a table of inputs and expected words, and the last test ties names and characters together.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace platform {
namespace {

// Modifiers are combined below where they act on each other: Shift undoes Caps Lock on letters and
// Num Lock on the keypad, while Ctrl overrides both locks and Alt overrides Ctrl.
constexpr KeyModifiers none{};
constexpr KeyModifiers shift{.shift = true};
constexpr KeyModifiers ctrl{.ctrl = true};
constexpr KeyModifiers alt{.alt = true};
constexpr KeyModifiers caps{.caps_lock = true};
constexpr KeyModifiers shift_caps{.shift = true, .caps_lock = true};
constexpr KeyModifiers ctrl_caps{.ctrl = true, .caps_lock = true};
constexpr KeyModifiers ctrl_alt{.ctrl = true, .alt = true};
constexpr KeyModifiers num{.num_lock = true};
constexpr KeyModifiers shift_num{.shift = true, .num_lock = true};
constexpr KeyModifiers ctrl_num{.ctrl = true, .num_lock = true};

// The two blocks share scan codes, so the code alone is not enough: 0x48 is Up on the main block
// but can be an 8 on the keypad, and Shift with 0x35 is a question mark on one and still a slash
// on the other.
constexpr KeyBlock main_block = KeyBlock::main;
constexpr KeyBlock keypad = KeyBlock::keypad;

// Words are compared as hex text so that a failure prints 1E61 and not 7777. The buffer has room
// for seven digits and the terminator; a 16-bit word needs four.
std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// An expected word of 0 means that the press gives no key, as for a modifier alone. A zero low
// byte is something else: Alt+a is 1E00, a key without a character.
struct KeyRow {
  const char* what;
  int scan_code;
  KeyModifiers modifiers;
  KeyBlock block;
  std::uint16_t expected;
};

// The high byte is not the scan code in every row: F1 is 3B, but 54 with Shift, 5E with Ctrl and
// 68 with Alt, and Alt+1, scan code 02, gives 78. KP8 gives its digit with either Num Lock or
// Shift, and the arrow with both or neither. The last rows give nothing: 59 lies just past F12,
// and 9E is 1E with the release bit 80 set.
constexpr KeyRow key_rows[] = {
    {"a", 0x1E, none, main_block, 0x1E61},
    {"Shift+a", 0x1E, shift, main_block, 0x1E41},
    {"Ctrl+a", 0x1E, ctrl, main_block, 0x1E01},
    {"Alt+a", 0x1E, alt, main_block, 0x1E00},
    {"Caps a", 0x1E, caps, main_block, 0x1E41},
    {"Caps Shift+a", 0x1E, shift_caps, main_block, 0x1E61},
    {"Caps Ctrl+a", 0x1E, ctrl_caps, main_block, 0x1E01},
    {"Ctrl+Alt+a", 0x1E, ctrl_alt, main_block, 0x1E00},
    {"Num Lock a", 0x1E, num, main_block, 0x1E61},
    {"q", 0x10, none, main_block, 0x1071},
    {"Alt+R", 0x13, alt, main_block, 0x1300},
    {"Ctrl+W", 0x11, ctrl, main_block, 0x1117},
    {"p", 0x19, none, main_block, 0x1970},
    {"l", 0x26, none, main_block, 0x266C},
    {"Shift+z", 0x2C, shift, main_block, 0x2C5A},
    {"Ctrl+m", 0x32, ctrl, main_block, 0x320D},
    {"Esc", 0x01, none, main_block, 0x011B},
    {"Shift+Esc", 0x01, shift, main_block, 0x011B},
    {"Alt+Esc", 0x01, alt, main_block, 0x0100},
    {"Enter", 0x1C, none, main_block, 0x1C0D},
    {"Shift+Enter", 0x1C, shift, main_block, 0x1C0D},
    {"Ctrl+Enter", 0x1C, ctrl, main_block, 0x1C0A},
    {"keypad Enter", 0x1C, none, keypad, 0x1C0D},
    {"Ctrl+keypad Enter", 0x1C, ctrl, keypad, 0x1C0A},
    {"Backspace", 0x0E, none, main_block, 0x0E08},
    {"Ctrl+Backspace", 0x0E, ctrl, main_block, 0x0E7F},
    {"Tab", 0x0F, none, main_block, 0x0F09},
    {"Shift+Tab", 0x0F, shift, main_block, 0x0F00},
    {"Space", 0x39, none, main_block, 0x3920},
    {"Shift+Space", 0x39, shift, main_block, 0x3920},
    {"Ctrl+Space", 0x39, ctrl, main_block, 0x3920},
    {"F1", 0x3B, none, main_block, 0x3B00},
    {"F10", 0x44, none, main_block, 0x4400},
    {"Shift+F1", 0x3B, shift, main_block, 0x5400},
    {"Shift+F10", 0x44, shift, main_block, 0x5D00},
    {"Ctrl+F1", 0x3B, ctrl, main_block, 0x5E00},
    {"Ctrl+F10", 0x44, ctrl, main_block, 0x6700},
    {"Alt+F1", 0x3B, alt, main_block, 0x6800},
    {"Alt+F4", 0x3E, alt, main_block, 0x6B00},
    {"Alt+F10", 0x44, alt, main_block, 0x7100},
    {"F11", 0x57, none, main_block, 0x8500},
    {"F12", 0x58, none, main_block, 0x8600},
    {"Shift+F12", 0x58, shift, main_block, 0x8800},
    {"Ctrl+F11", 0x57, ctrl, main_block, 0x8900},
    {"Alt+F11", 0x57, alt, main_block, 0x8B00},
    {"1", 0x02, none, main_block, 0x0231},
    {"Shift+1", 0x02, shift, main_block, 0x0221},
    {"Caps 1", 0x02, caps, main_block, 0x0231},
    {"Shift+2", 0x03, shift, main_block, 0x0340},
    {"Shift+6", 0x07, shift, main_block, 0x075E},
    {"Shift+8", 0x09, shift, main_block, 0x092A},
    {"0", 0x0B, none, main_block, 0x0B30},
    {"Shift+0", 0x0B, shift, main_block, 0x0B29},
    {"Ctrl+1", 0x02, ctrl, main_block, 0},
    {"Ctrl+2", 0x03, ctrl, main_block, 0x0300},
    {"Ctrl+6", 0x07, ctrl, main_block, 0x071E},
    {"Alt+1", 0x02, alt, main_block, 0x7800},
    {"Alt+9", 0x0A, alt, main_block, 0x8000},
    {"Alt+0", 0x0B, alt, main_block, 0x8100},
    {"-", 0x0C, none, main_block, 0x0C2D},
    {"Shift+-", 0x0C, shift, main_block, 0x0C5F},
    {"Ctrl+-", 0x0C, ctrl, main_block, 0x0C1F},
    {"Alt+-", 0x0C, alt, main_block, 0x8200},
    {"=", 0x0D, none, main_block, 0x0D3D},
    {"Shift+=", 0x0D, shift, main_block, 0x0D2B},
    {"Ctrl+=", 0x0D, ctrl, main_block, 0},
    {"[", 0x1A, none, main_block, 0x1A5B},
    {"Shift+[", 0x1A, shift, main_block, 0x1A7B},
    {"Ctrl+[", 0x1A, ctrl, main_block, 0x1A1B},
    {"Shift+]", 0x1B, shift, main_block, 0x1B7D},
    {";", 0x27, none, main_block, 0x273B},
    {"Shift+;", 0x27, shift, main_block, 0x273A},
    {"Ctrl+;", 0x27, ctrl, main_block, 0},
    {"'", 0x28, none, main_block, 0x2827},
    {"Shift+'", 0x28, shift, main_block, 0x2822},
    {"`", 0x29, none, main_block, 0x2960},
    {"Shift+`", 0x29, shift, main_block, 0x297E},
    {"\\", 0x2B, none, main_block, 0x2B5C},
    {"Shift+\\", 0x2B, shift, main_block, 0x2B7C},
    {",", 0x33, none, main_block, 0x332C},
    {"Shift+,", 0x33, shift, main_block, 0x333C},
    {".", 0x34, none, main_block, 0x342E},
    {"Shift+.", 0x34, shift, main_block, 0x343E},
    {"/", 0x35, none, main_block, 0x352F},
    {"Shift+/", 0x35, shift, main_block, 0x353F},
    {"keypad /", 0x35, shift, keypad, 0x352F},
    {"keypad *", 0x37, none, keypad, 0x372A},
    {"keypad -", 0x4A, num, keypad, 0x4A2D},
    {"keypad +", 0x4E, none, keypad, 0x4E2B},
    {"KP8", 0x48, none, keypad, 0x4800},
    {"Num KP8", 0x48, num, keypad, 0x4838},
    {"Num Shift+KP8", 0x48, shift_num, keypad, 0x4800},
    {"Shift+KP8", 0x48, shift, keypad, 0x4838},
    {"Ctrl+KP8", 0x48, ctrl, keypad, 0x8D00},
    {"Alt+KP8", 0x48, alt, keypad, 0},
    {"KP7", 0x47, none, keypad, 0x4700},
    {"Num KP7", 0x47, num, keypad, 0x4737},
    {"Num Ctrl+KP7", 0x47, ctrl_num, keypad, 0x7700},
    {"KP5", 0x4C, none, keypad, 0x4C00},
    {"Num KP5", 0x4C, num, keypad, 0x4C35},
    {"Num KP0", 0x52, num, keypad, 0x5230},
    {"Num KP.", 0x53, num, keypad, 0x532E},
    {"KP.", 0x53, none, keypad, 0x5300},
    {"Home", 0x47, none, main_block, 0x4700},
    {"Up", 0x48, none, main_block, 0x4800},
    {"PgUp", 0x49, none, main_block, 0x4900},
    {"Left", 0x4B, none, main_block, 0x4B00},
    {"Right", 0x4D, none, main_block, 0x4D00},
    {"End", 0x4F, none, main_block, 0x4F00},
    {"Down", 0x50, none, main_block, 0x5000},
    {"PgDn", 0x51, none, main_block, 0x5100},
    {"Ins", 0x52, none, main_block, 0x5200},
    {"Del", 0x53, none, main_block, 0x5300},
    {"Num Up", 0x48, num, main_block, 0x4800},
    {"Shift+Up", 0x48, shift, main_block, 0x4800},
    {"Ctrl+Left", 0x4B, ctrl, main_block, 0x7300},
    {"Ctrl+Right", 0x4D, ctrl, main_block, 0x7400},
    {"Ctrl+End", 0x4F, ctrl, main_block, 0x7500},
    {"Ctrl+PgDn", 0x51, ctrl, main_block, 0x7600},
    {"Ctrl+Home", 0x47, ctrl, main_block, 0x7700},
    {"Ctrl+PgUp", 0x49, ctrl, main_block, 0x8400},
    {"Ctrl+Up", 0x48, ctrl, main_block, 0x8D00},
    {"Alt+Up", 0x48, alt, main_block, 0x9800},
    {"Alt+Del", 0x53, alt, main_block, 0xA300},
    {"Ctrl alone", 0x1D, ctrl, main_block, 0},
    {"Left Shift alone", 0x2A, shift, main_block, 0},
    {"Alt alone", 0x38, alt, main_block, 0},
    {"Caps Lock alone", 0x3A, none, main_block, 0},
    {"Num Lock alone", 0x45, none, keypad, 0},
    {"scan code 0", 0x00, none, main_block, 0},
    {"scan code -1", -1, none, main_block, 0},
    {"scan code 59", 0x59, none, main_block, 0},
    {"break code of a", 0x9E, none, main_block, 0},
};

TEST(BiosKeyWord, GivesThePcWordForEveryKeyAndCombination) {
  for (const KeyRow& row : key_rows) {
    // Many rows share a scan code, so a failure also prints the row's own name.
    EXPECT_EQ(hex(bios_key_word(row.scan_code, row.modifiers, row.block)), hex(row.expected))
        << row.what;
  }
}

struct NameRow {
  const char* name;
  std::optional<std::uint16_t> expected;
};

// Enter and enter are the same key, but a single letter keeps its case: A is Shift+a, 1E41. With
// Alt the case no longer matters, since the low byte is 0. A character is looked up on the main
// block, so * is Shift+8, 092A, and not the keypad's 372A. A plus sign alone is a key, but one
// with nothing after it, as in Shift+, is refused. Ctrl+1 and Ctrl++ give nothing because Ctrl
// with the 1 or = key has the word 0 in key_rows.
const NameRow name_rows[] = {
    {"Enter", 0x1C0D},
    {"enter", 0x1C0D},
    {"Esc", 0x011B},
    {"Tab", 0x0F09},
    {"Shift+Tab", 0x0F00},
    {"Backspace", 0x0E08},
    {"Space", 0x3920},
    {"Up", 0x4800},
    {"Down", 0x5000},
    {"Left", 0x4B00},
    {"Right", 0x4D00},
    {"Home", 0x4700},
    {"End", 0x4F00},
    {"PgUp", 0x4900},
    {"PgDn", 0x5100},
    {"Ins", 0x5200},
    {"Del", 0x5300},
    {"Ctrl+Left", 0x7300},
    {"F1", 0x3B00},
    {"F10", 0x4400},
    {"F12", 0x8600},
    {"Shift+F1", 0x5400},
    {"Alt+F4", 0x6B00},
    {"Ctrl+Enter", 0x1C0A},
    {"a", 0x1E61},
    {"A", 0x1E41},
    {"Shift+a", 0x1E41},
    {"Alt+R", 0x1300},
    {"Alt+r", 0x1300},
    {"Ctrl+R", 0x1312},
    {"ctrl+alt+x", 0x2D00},
    {"7", 0x0837},
    {"!", 0x0221},
    {"+", 0x0D2B},
    {"Alt+Shift+1", 0x7800},
    {"Shift+Alt+1", 0x7800},
    {"~", 0x297E},
    {"*", 0x092A},
    {"", std::nullopt},
    {"Foo", std::nullopt},
    {"Shift+", std::nullopt},
    {"F13", std::nullopt},
    {"F0", std::nullopt},
    {"ab", std::nullopt},
    {"\xc3\xa9", std::nullopt},
    {"Ctrl+1", std::nullopt},
    {"Ctrl++", std::nullopt},
    {"Hyper+a", std::nullopt},
    {"Enter+", std::nullopt},
};

TEST(KeyWordOfName, KnowsTheScriptNamesAndModifiers) {
  for (const NameRow& row : name_rows) {
    std::optional<std::uint16_t> word = key_word_of_name(row.name);
    // An absent word becomes the text "nothing", so one comparison covers both outcomes.
    std::string got = word ? hex(*word) : "nothing";
    std::string expected = row.expected ? hex(*row.expected) : "nothing";
    EXPECT_EQ(got, expected) << '"' << row.name << '"';
  }
}

TEST(KeyWordOfCharacter, TypesOnTheUsKeyOrWithScanCodeZero) {
  // A character need not be on a key: 82 and E1 get scan code 0, and so do 01 and 7F, although
  // Ctrl+a and Ctrl+Backspace carry those characters. Tab, Enter, Esc and Backspace do get their
  // keys. Character 0 with scan code 0 would be the word for no key, so it is given as Ctrl+2,
  // 0300.
  const std::pair<std::uint8_t, std::uint16_t> rows[] = {
      {'a', 0x1E61},  {'A', 0x1E41},  {' ', 0x3920},  {'!', 0x0221},  {'~', 0x297E},
      {'*', 0x092A},  {'-', 0x0C2D},  {'+', 0x0D2B},  {'\t', 0x0F09}, {'\r', 0x1C0D},
      {0x1B, 0x011B}, {0x08, 0x0E08}, {0x82, 0x0082}, {0xE1, 0x00E1}, {0xFF, 0x00FF},
      {0x01, 0x0001}, {0x7F, 0x007F}, {0x00, 0x0300},
  };
  for (auto [character, expected] : rows) {
    EXPECT_EQ(hex(key_word_of_character(character)), hex(expected))
        << "character " << hex(character);
  }
}

TEST(KeyWordOfCharacter, EveryPrintableAsciiCharacterHasAKeyGivingIt) {
  // Stops short of 7F, which has scan code 0 in the table above and would fail the check of the
  // high byte.
  for (int c = 0x20; c < 0x7F; ++c) {
    std::uint16_t word = key_word_of_character(static_cast<std::uint8_t>(c));
    EXPECT_EQ(word & 0xFF, c) << "character " << hex(static_cast<unsigned>(c));
    EXPECT_NE(word >> 8, 0) << "character " << hex(static_cast<unsigned>(c));
    // The same character must give the same word as a name, the space and the plus sign included,
    // or key and type lines in a script would send different keys. An absent word compares unequal
    // to any number.
    EXPECT_EQ(key_word_of_name(std::string(1, static_cast<char>(c))), word)
        << "key name " << static_cast<char>(c);
  }
}

}  // namespace
}  // namespace platform
