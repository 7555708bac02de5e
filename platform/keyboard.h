#pragma once
// PC keyboard words: what the BIOS gives for a key, scan code x 256 + character code, with the
// set-1 scan codes of a US keyboard.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool caps_lock = false;
  bool num_lock = false;
};

// Where a key sits: the main block, or the numeric keypad (whose keys follow Num Lock; the
// grey cursor keys beside it give the keypad's words without Num Lock).
enum class KeyBlock { main, keypad };

// The BIOS word for the key with the set-1 scan code and modifiers; 0 when the BIOS gives none
// (a modifier key alone, a combination it does not know).
std::uint16_t bios_key_word(int scan_code, KeyModifiers modifiers, KeyBlock block = KeyBlock::main);

// The key word of a script key name: a single character or Enter, Esc, Tab, Backspace, Space,
// Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1-F12, with optional "Shift+",
// "Ctrl+", "Alt+" in front ("Alt+R", "Shift+Tab"). Nothing when the name is not known.
std::optional<std::uint16_t> key_word_of_name(std::string_view name);

// The names key_word_of_name knows besides single characters, as the manual lists them.
std::vector<std::string_view> key_names();

// The key word for a typed CP437 character: its key on a US keyboard where it has one (with
// Shift where that key needs it), else scan code 0 and the character.
std::uint16_t key_word_of_character(std::uint8_t cp437);

}  // namespace platform
