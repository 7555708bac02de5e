/*
 * Checks the lookup that turns an SDL scancode into a PC set-1 scan code and the keyboard block
 * the key stands in. Two tables of expected pairs, one for keys with a code of their own and one
 * for keys that share a code with another key, are compared as whole PcKey values, so a right code
 * in the wrong block fails too. The last test covers scancodes that must give scan code 0,
 * including values outside SDL's range. No window is opened and SDL is not started.
 */
#include "platform/sdl/private/scancodes.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace platform::sdl {
namespace {

// Linux's key codes 1-88 are the PC's set-1 scan codes, named independently of both tables.
struct KnownKey {
  SDL_Scancode scancode;
  // Compared with the scan code as it stands, with no conversion, which is sound for codes up to
  // 88.
  int evdev_code;
  // Rows that name no block expect the main one.
  KeyBlock block = KeyBlock::main;
};

constexpr KeyBlock keypad = KeyBlock::keypad;

// Num Lock and Scroll Lock stand between keypad rows but are expected in the main block. The table
// ends with F12, whose code is 88; Linux numbers further keys, such as Home at 102, in its own
// way, so those need the separate table below.
constexpr KnownKey known_keys[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_1, KEY_1},
    {SDL_SCANCODE_2, KEY_2},
    {SDL_SCANCODE_3, KEY_3},
    {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5},
    {SDL_SCANCODE_6, KEY_6},
    {SDL_SCANCODE_7, KEY_7},
    {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUAL},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACE},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACE},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_LCTRL, KEY_LEFTCTRL},
    {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {SDL_SCANCODE_LSHIFT, KEY_LEFTSHIFT},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_N, KEY_N},
    {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_DOT},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, KEY_RIGHTSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_KPASTERISK, keypad},
    {SDL_SCANCODE_LALT, KEY_LEFTALT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},
    {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},
    {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_KP_7, KEY_KP7, keypad},
    {SDL_SCANCODE_KP_8, KEY_KP8, keypad},
    {SDL_SCANCODE_KP_9, KEY_KP9, keypad},
    {SDL_SCANCODE_KP_MINUS, KEY_KPMINUS, keypad},
    {SDL_SCANCODE_KP_4, KEY_KP4, keypad},
    {SDL_SCANCODE_KP_5, KEY_KP5, keypad},
    {SDL_SCANCODE_KP_6, KEY_KP6, keypad},
    {SDL_SCANCODE_KP_PLUS, KEY_KPPLUS, keypad},
    {SDL_SCANCODE_KP_1, KEY_KP1, keypad},
    {SDL_SCANCODE_KP_2, KEY_KP2, keypad},
    {SDL_SCANCODE_KP_3, KEY_KP3, keypad},
    {SDL_SCANCODE_KP_0, KEY_KP0, keypad},
    {SDL_SCANCODE_KP_PERIOD, KEY_KPDOT, keypad},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_102ND},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
};

// For example, A must give 30 (0x1E) in the main block, and keypad 8 must give 72 (0x48) in the
// keypad block.
TEST(Scancodes, EveryPcKeyGivesItsSetOneCode) {
  for (const KnownKey& key : known_keys) {
    EXPECT_EQ(pc_key_of_scancode(key.scancode), (PcKey{key.evdev_code, key.block}))
        << SDL_GetScancodeName(key.scancode);
  }
}

// A PC keyboard sends a grey key with the code of its keypad twin behind a prefix, so Home is
// expected as 71, the code of keypad 7, and the block alone tells the two apart. Keypad Enter and
// keypad / are the reverse: they carry the codes of the main keys and are marked as keypad.
TEST(Scancodes, GreyKeysGiveTheKeypadCodesInTheMainBlock) {
  constexpr KnownKey grey_keys[] = {
      {SDL_SCANCODE_HOME, KEY_KP7},
      {SDL_SCANCODE_UP, KEY_KP8},
      {SDL_SCANCODE_PAGEUP, KEY_KP9},
      {SDL_SCANCODE_LEFT, KEY_KP4},
      {SDL_SCANCODE_RIGHT, KEY_KP6},
      {SDL_SCANCODE_END, KEY_KP1},
      {SDL_SCANCODE_DOWN, KEY_KP2},
      {SDL_SCANCODE_PAGEDOWN, KEY_KP3},
      {SDL_SCANCODE_INSERT, KEY_KP0},
      {SDL_SCANCODE_DELETE, KEY_KPDOT},
      {SDL_SCANCODE_KP_ENTER, KEY_ENTER, keypad},
      {SDL_SCANCODE_KP_DIVIDE, KEY_SLASH, keypad},
  };
  for (const KnownKey& key : grey_keys) {
    EXPECT_EQ(pc_key_of_scancode(key.scancode), (PcKey{key.evdev_code, key.block}))
        << SDL_GetScancodeName(key.scancode);
  }
}

TEST(Scancodes, KeysThePcLacksGiveNothing) {
  // -1 and SDL_NUM_SCANCODES lie just outside SDL's range, so the lookup has to check its argument
  // before using it as an index. Spelling the constants as int gives the list a single type, which
  // the loop needs and which lets -1 stand in it.
  for (int scancode :
       {0, int{SDL_SCANCODE_PRINTSCREEN}, int{SDL_SCANCODE_APPLICATION},
        int{SDL_SCANCODE_AUDIOPLAY}, int{SDL_SCANCODE_F13}, -1, int{SDL_NUM_SCANCODES}}) {
    // Scan code 0 is what says "no such key"; the block is left open.
    EXPECT_EQ(pc_key_of_scancode(scancode).scan_code, 0) << scancode;
  }
}

}  // namespace
}  // namespace platform::sdl
