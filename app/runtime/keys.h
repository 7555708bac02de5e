#pragma once
// The keyboard and the mouse. A key word is the PC BIOS's: scan code x 256 + character code.

#include <cstdint>
#include <string>

namespace runtime {

namespace key {
// Whole key words.
inline constexpr std::uint16_t up = 0x4800;
inline constexpr std::uint16_t down = 0x5000;
inline constexpr std::uint16_t left = 0x4B00;
inline constexpr std::uint16_t right = 0x4D00;
inline constexpr std::uint16_t enter = 0x1C0D;
inline constexpr std::uint16_t escape = 0x011B;
inline constexpr std::uint16_t tab = 0x0F09;
inline constexpr std::uint16_t shift_tab = 0x0F00;
inline constexpr std::uint16_t backspace = 0x0E08;
inline constexpr std::uint16_t home = 0x4700;
inline constexpr std::uint16_t end = 0x4F00;
inline constexpr std::uint16_t page_up = 0x4900;
inline constexpr std::uint16_t page_down = 0x5100;
inline constexpr std::uint16_t del = 0x5300;
inline constexpr std::uint16_t f1 = 0x3B00;
inline constexpr std::uint16_t alt_f4 = 0x6B00;
// The desktop's clipboard keys. Ctrl+Insert is the BIOS's own word. Shift+Insert gives a word
// of its own, which no BIOS gives, so that the line editor can tell the paste from Insert;
// everywhere else it is an extended key like any other the program does not know.
inline constexpr std::uint16_t ctrl_insert = 0x9200;
inline constexpr std::uint16_t shift_insert = 0xA700;

// The position of a key: its scan code x 256, the key word without its character, which is the
// same whether the key comes alone or with Shift, Ctrl or Alt.
constexpr std::uint16_t position_of(std::uint16_t key_word) {
  return static_cast<std::uint16_t>(key_word & 0xFF00);
}

// The positions of the letter keys of a US keyboard.
inline constexpr std::uint16_t letter_a = 0x1E00;
inline constexpr std::uint16_t letter_b = 0x3000;
inline constexpr std::uint16_t letter_c = 0x2E00;
inline constexpr std::uint16_t letter_d = 0x2000;
inline constexpr std::uint16_t letter_e = 0x1200;
inline constexpr std::uint16_t letter_f = 0x2100;
inline constexpr std::uint16_t letter_g = 0x2200;
inline constexpr std::uint16_t letter_h = 0x2300;
inline constexpr std::uint16_t letter_i = 0x1700;
inline constexpr std::uint16_t letter_j = 0x2400;
inline constexpr std::uint16_t letter_k = 0x2500;
inline constexpr std::uint16_t letter_l = 0x2600;
inline constexpr std::uint16_t letter_m = 0x3200;
inline constexpr std::uint16_t letter_n = 0x3100;
inline constexpr std::uint16_t letter_o = 0x1800;
inline constexpr std::uint16_t letter_p = 0x1900;
inline constexpr std::uint16_t letter_q = 0x1000;
inline constexpr std::uint16_t letter_r = 0x1300;
inline constexpr std::uint16_t letter_s = 0x1F00;
inline constexpr std::uint16_t letter_t = 0x1400;
inline constexpr std::uint16_t letter_u = 0x1600;
inline constexpr std::uint16_t letter_v = 0x2F00;
inline constexpr std::uint16_t letter_w = 0x1100;
inline constexpr std::uint16_t letter_x = 0x2D00;
inline constexpr std::uint16_t letter_y = 0x1500;
inline constexpr std::uint16_t letter_z = 0x2C00;
}  // namespace key

// The key reader: "" when no key is waiting, one character for an ordinary key, or character 0
// followed by the scan code for an extended key. It never waits for a key, but an empty read
// gives the processor to the system for a moment.
std::string read_key();

namespace mouse_button {
inline constexpr int left = 1;
inline constexpr int right = 2;
}  // namespace mouse_button

struct MouseState {
  int x = 0;  // relative to output window 0
  int y = 0;
  int buttons = 0;  // mouse_button::left, mouse_button::right, or both
};

// The pointer position and the buttons held; a button pressed and let go since the last read
// still reads as held once, so that no click is missed.
MouseState mouse_state();

// What ended a wait for a key or a click: the key as read_key gives it, or ("" for the key) the
// mouse as mouse_state gave it, a button held or clicked.
struct KeyOrClick {
  std::string key;
  MouseState mouse;
};

enum class Clicks {
  taken,       // a button held or clicked ends the wait, and is read as mouse_state reads it
  left_alone,  // only a key ends the wait; the buttons stay unread for the next reader
};

// Waits for a key or a click. Each round asks the key reader, then (clicks taken) the mouse;
// a read that finds nothing gives the processor to the system for a moment, so neither this
// wait nor a caller's loop around it spins a core.
KeyOrClick wait_for_key_or_click(Clicks clicks = Clicks::taken);

// Waits until no button is held, giving the processor away as it waits. A press that comes
// meanwhile ends the wait and is left unread for the next read of the mouse and of events, so
// that a quick second click is never lost.
void wait_for_buttons_released();

// Waits until the buttons given are let go. A press that comes meanwhile ends the wait and is
// left for the next read of events, so that the start of a drag is never taken for the end of
// the last click.
void wait_for_release(int buttons);

}  // namespace runtime
