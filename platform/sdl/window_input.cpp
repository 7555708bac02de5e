#include "platform/sdl/private/window_input.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "platform/sdl/private/scancodes.h"

namespace platform::sdl {
namespace {

// The code points of UTF-8 text; a malformed byte is skipped.
std::vector<char32_t> code_points_of(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    charset::DecodedCharacter character = charset::decode_character(text, at);
    if (character.valid) points.push_back(character.code_point);
    at += character.length;
  }
  return points;
}

// Division that rounds towards minus infinity, so that a point left of or above the picture
// never lands on its first column or row.
int floor_div(int numerator, int denominator) {
  // C++ division truncates towards zero, so -1 / 2 gives 0; a remainder with differing signs takes
  // one off, giving -1.
  int quotient = numerator / denominator;
  return (numerator % denominator != 0 && (numerator < 0) != (denominator < 0)) ? quotient - 1
                                                                                : quotient;
}

}  // namespace

KeyModifiers key_modifiers_of(Uint16 sdl_modifiers) {
  KeyModifiers modifiers;
  modifiers.shift = (sdl_modifiers & KMOD_SHIFT) != 0;
  modifiers.ctrl = (sdl_modifiers & KMOD_CTRL) != 0;
  modifiers.alt = (sdl_modifiers & KMOD_ALT) != 0;
  modifiers.caps_lock = (sdl_modifiers & KMOD_CAPS) != 0;
  modifiers.num_lock = (sdl_modifiers & KMOD_NUM) != 0;
  return modifiers;
}

KeyDown take_key_down(KeyPairing& pairing, const SDL_Keysym& key, bool repeat, InputState& input) {
  pairing.modifiers = key.mod;
  KeyModifiers modifiers = key_modifiers_of(key.mod);
  // Repeats are swallowed, or holding Alt+Enter would flip the screen back and forth.
  if (key.scancode == SDL_SCANCODE_RETURN && modifiers.alt && !modifiers.ctrl) {
    return repeat ? KeyDown::ignored : KeyDown::toggle_full_screen;
  }
  if (key.scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (repeat) return KeyDown::ignored;
    ++input.screenshots_requested;
    return KeyDown::taken;
  }
  PcKey pc_key = pc_key_of_scancode(key.scancode);
  std::uint16_t word = bios_key_word(pc_key.scan_code, modifiers, pc_key.block);
  if (word == 0) return KeyDown::ignored;
  int character = word & 0xFF;
  // The text event decides what a printable key types, so its word waits here; Alt and Ctrl
  // combinations and control characters are queued now.
  if (!modifiers.alt && !modifiers.ctrl && character >= 0x20 && character < 0x7F) {
    pairing.pending_key = word;
  } else {
    input.keys.push_back(word);
  }
  return KeyDown::taken;
}

bool take_text(KeyPairing& pairing, std::string_view text, InputState& input) {
  std::uint16_t pending = std::exchange(pairing.pending_key, 0);
  // Alt and Ctrl combinations are keys, whatever text the system makes of them.
  if ((pairing.modifiers & (KMOD_ALT | KMOD_CTRL)) != 0) {
    if (pending != 0) input.keys.push_back(pending);
    return pending != 0;
  }
  std::vector<char32_t> points = code_points_of(text);
  if (pending != 0 && points.size() == 1 && points[0] == static_cast<char32_t>(pending & 0xFF)) {
    input.keys.push_back(pending);
    return true;
  }
  bool came = pending != 0;
  for (char32_t point : points) {
    int byte = charset::cp437_of_unicode(point);
    if (byte < 0) {
      ++input.bells_requested;
    } else {
      input.keys.push_back(key_word_of_character(static_cast<std::uint8_t>(byte)));
    }
    came = true;
  }
  return came;
}

// Has to run before the next press when no text came, since take_key_down overwrites a key still
// held.
void finish_key(KeyPairing& pairing, InputState& input) {
  if (pairing.pending_key == 0) return;
  input.keys.push_back(pairing.pending_key);
  pairing.pending_key = 0;
}

// Buttons other than left and right give 0, which adds nothing to a mask.
int button_bit(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    default:
      return 0;
  }
}

int wheel_notches_of(const SDL_MouseWheelEvent& wheel) {
  // SDL counts a turn away from the user as positive, unless the system flips it.
  return wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? wheel.y : -wheel.y;
}

OutputPoint output_point(int window_x, int window_y, int window_width, int window_height,
                         int output_width_px, int output_height_px) {
  // A window without size would divide by zero, so the point goes back unscaled. Otherwise x 10 in
  // a window 800 wide with 1600 output pixels becomes 20.
  if (window_width <= 0 || window_height <= 0) return {window_x, window_y};
  return {floor_div(window_x * output_width_px, window_width),
          floor_div(window_y * output_height_px, window_height)};
}

PicturePoint picture_point(const Rect& place, int picture_height_px, OutputPoint point) {
  PicturePoint picture;
  if (place.width_px <= 0 || place.height_px <= 0) return picture;
  // The picture pixel under the middle of the output pixel: where a scale by no whole factor
  // puts the pixels' edges between output pixels, the middle tells which one the user sees.
  int shown_x = floor_div((2 * (point.x_px - place.x_px) + 1) * shown_width_px, 2 * place.width_px);
  int shown_y =
      floor_div((2 * (point.y_px - place.y_px) + 1) * shown_height_px, 2 * place.height_px);
  picture.inside =
      shown_x >= 0 && shown_x < shown_width_px && shown_y >= 0 && shown_y < shown_height_px;
  picture.x = std::clamp(shown_x, 0, shown_width_px - 1);
  picture.y = std::clamp(shown_y, 0, shown_height_px - 1) * picture_height_px / shown_height_px;
  return picture;
}

}  // namespace platform::sdl
