#pragma once
// The rules by which the window's events become the machine's input, each without a window:
// key words, the pairing of a key with the text event that follows it, mouse positions in
// picture pixels.

#include <SDL.h>

#include <cstdint>
#include <string_view>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/sdl/private/picture_place.h"

namespace platform::sdl {

inline constexpr std::uint16_t close_key_word = 0x6B00;  // Alt+F4

KeyModifiers key_modifiers_of(Uint16 sdl_modifiers);

// The keyboard as the events have shown it: the modifiers of the last key event, and a
// printable key that waits for the text event after it (the layout decides the character).
struct KeyPairing {
  Uint16 modifiers = KMOD_NONE;
  std::uint16_t pending_key = 0;
};

enum class KeyDown { ignored, taken, toggle_full_screen };

// A key pressed. Its word goes into the input, or waits in `pairing` for its text when it is
// printable without Alt or Ctrl; PrtSc asks the machine for a screenshot; Alt+Enter is left to
// the window (a held key's repeats of either are ignored).
KeyDown take_key_down(KeyPairing& pairing, const SDL_Keysym& key, bool repeat, InputState& input);

// Characters typed as text, after their key. Where the text is the character the US key gives,
// the waiting key's word stands; where the layout gave another (a German Z, an o with umlaut, a
// compose sequence) each character is typed as the key word of its CP437 byte, one that CP437
// lacks asks the machine for the bell, and a malformed byte is skipped. With Alt or Ctrl held
// the text is ignored. Returns whether input came or the bell was asked for.
bool take_text(KeyPairing& pairing, std::string_view text, InputState& input);

// Before any event but text: a printable key whose text never came (a dead key, text input
// switched off) is typed as the US key.
void finish_key(KeyPairing& pairing, InputState& input);

// The button bit of an SDL mouse button: 1 left, 2 right, 0 for the others.
int button_bit(Uint8 sdl_button);

// The notches of a wheel event towards the user (down the text), whichever way the system
// reports the turn.
int wheel_notches_of(const SDL_MouseWheelEvent& wheel);

// A point of SDL's window coordinates in renderer output pixels (more of them than window
// coordinates on a high-density display).
struct OutputPoint {
  int x_px = 0;
  int y_px = 0;
};
OutputPoint output_point(int window_x, int window_y, int window_width, int window_height,
                         int output_width_px, int output_height_px);

// An output pixel as a pixel of a picture of picture_height_px rows shown in `place`: clamped
// to the picture, with `inside` saying whether it lay on it.
struct PicturePoint {
  int x = 0;
  int y = 0;
  bool inside = false;
};
PicturePoint picture_point(const Rect& place, int picture_height_px, OutputPoint point);

}  // namespace platform::sdl
