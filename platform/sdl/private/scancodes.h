#pragma once

#include "platform/keyboard.h"

namespace platform::sdl {

// A key of the PC keyboard: its set-1 scan code and whether it sits on the numeric keypad.
struct PcKey {
  int scan_code = 0;  // 0: the PC has no such key
  KeyBlock block = KeyBlock::main;
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

// The PC key at an SDL scancode (a USB usage, so the physical place of the key whatever the
// layout). The grey cursor keys give the keypad's scan codes in the main block.
PcKey pc_key_of_scancode(int sdl_scancode);

}  // namespace platform::sdl
