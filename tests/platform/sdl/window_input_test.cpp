/*
 * Feeds made-up SDL events and points to the functions that turn them into input, and compares the
 * results with tables. A key and the text after it make one key word, so the first test carries a
 * KeyPairing through each sequence and calls finish_key before every new key and after the last
 * event. The other tests keep no state between calls: they check the sign of wheel notches and the
 * way from window coordinates to output pixels and on to picture pixels.
 */
#include "platform/sdl/private/window_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::sdl {
namespace {

// One event of a sequence: a key pressed (with its repeat flag) or text typed.
struct Event {
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;  // unknown: a text event
  Uint16 modifiers = KMOD_NONE;
  const char* text = nullptr;
  bool repeat = false;
};

Event key(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, bool repeat = false) {
  return {scancode, modifiers, nullptr, repeat};
}
Event text(const char* typed) {
  return {SDL_SCANCODE_UNKNOWN, KMOD_NONE, typed, false};
}

// What one sequence must leave behind. Counts not given are 0, so a case also checks that nothing
// else was requested.
struct KeyCase {
  const char* what;
  std::vector<Event> events;
  std::vector<std::uint16_t> words;
  int bells = 0;
  int screenshots = 0;
  int full_screen_toggles = 0;
};

TEST(WindowInput, KeyAndTextEventsBecomeKeyWordsBellsAndRequests) {
  // A word holds the scan code in its high byte and the character in its low one: 0x1E61 is the A
  // key with 'a'. When the layout's text differs, both bytes follow the text: the Y key typing "z"
  // gives 0x2C7A, with the scan code of Z. Text without a key still gets a scan code. Ctrl+A has
  // character 1, and Ctrl+Alt+Enter has character 0.
  const KeyCase cases[] = {
      {"a key and its own text", {key(SDL_SCANCODE_A), text("a")}, {0x1E61}},
      {"a dead key whose text never comes",
       {key(SDL_SCANCODE_A), key(SDL_SCANCODE_B)},
       {0x1E61, 0x3062}},
      {"a layout's character replaces the US one", {key(SDL_SCANCODE_Y), text("z")}, {0x2C7A}},
      {"Ctrl's text is ignored", {key(SDL_SCANCODE_A, KMOD_LCTRL), text("a")}, {0x1E01}},
      {"a character CP437 lacks rings the bell",
       {text("\xE2\x82\xAC"
             "a")},
       {0x1E61},
       1},
      {"a malformed byte is skipped in silence",
       {text("\xC3"
             "a\x80")},
       {0x1E61}},
      {"PrtSc asks for one screenshot, its repeats none",
       {key(SDL_SCANCODE_PRINTSCREEN), key(SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, true)},
       {},
       0,
       1},
      {"Alt+Enter is the window's, its repeats ignored",
       {key(SDL_SCANCODE_RETURN, KMOD_LALT), key(SDL_SCANCODE_RETURN, KMOD_LALT, true)},
       {},
       0,
       0,
       1},
      {"Ctrl+Alt+Enter is a key", {key(SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL)}, {0x1C00}},
  };
  for (const KeyCase& test : cases) {
    // Pairing and input are new for each case, so a key left waiting or a count cannot leak into
    // the next.
    KeyPairing pairing;
    InputState input;
    int toggles = 0;
    for (const Event& event : test.events) {
      if (event.text != nullptr) {
        take_text(pairing, event.text, input);
        continue;
      }
      // A new key shows that no more text will come for the one before, so that one is settled
      // first. This gives the dead key case its 0x1E61 ahead of 0x3062.
      finish_key(pairing, input);
      SDL_Keysym keysym{};
      keysym.scancode = event.scancode;
      keysym.mod = event.modifiers;
      // The full-screen request comes back as the return value, while bells and screenshots are
      // counted in the input.
      if (take_key_down(pairing, keysym, event.repeat, input) == KeyDown::toggle_full_screen) {
        ++toggles;
      }
    }
    // The last key has no later key to settle it.
    finish_key(pairing, input);
    EXPECT_EQ(std::vector<std::uint16_t>(input.keys.begin(), input.keys.end()), test.words)
        << test.what;
    EXPECT_EQ(input.bells_requested, test.bells) << test.what;
    EXPECT_EQ(input.screenshots_requested, test.screenshots) << test.what;
    EXPECT_EQ(toggles, test.full_screen_toggles) << test.what;
  }
}

TEST(WindowInput, WheelNotchesCountTowardsTheUser) {
  SDL_MouseWheelEvent wheel{};
  wheel.y = 1;  // away from the user
  wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  EXPECT_EQ(wheel_notches_of(wheel), -1);
  // SDL reports a flipped wheel with its sign reversed, so the same y now means the opposite turn.
  wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(wheel_notches_of(wheel), 1);
  wheel.y = -2;
  wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  EXPECT_EQ(wheel_notches_of(wheel), 2);
}

struct PointCase {
  Rect place;
  int picture_height_px;
  OutputPoint point;
  PicturePoint expected;
};

TEST(WindowInput, OutputPixelsMapBackThroughThePicturesPlace) {
  const Rect single{0, 0, 640, 480};
  const Rect doubled{60, 20, 1280, 960};  // 1400 x 1000
  const PointCase cases[] = {
      {single, 480, {100, 240}, {100, 240, true}},
      {single, 350, {639, 479}, {639, 349, true}},
      {single, 400, {100, 240}, {100, 200, true}},
      {doubled, 480, {260, 500}, {100, 240, true}},
      {doubled, 480, {1339, 979}, {639, 479, true}},
      {doubled, 480, {59, 500}, {0, 240, false}},  // one pixel left of the picture
      {doubled, 480, {1340, 979}, {639, 479, false}},
      {doubled, 480, {500, 990}, {220, 479, false}},
  };
  for (const PointCase& test : cases) {
    PicturePoint point = picture_point(test.place, test.picture_height_px, test.point);
    EXPECT_EQ(point.x, test.expected.x) << test.point.x_px << ", " << test.point.y_px;
    EXPECT_EQ(point.y, test.expected.y) << test.point.x_px << ", " << test.point.y_px;
    EXPECT_EQ(point.inside, test.expected.inside) << test.point.x_px << ", " << test.point.y_px;
  }
  // A high-density display has two output pixels to a window coordinate.
  OutputPoint dense = output_point(130, 250, 700, 500, 1400, 1000);
  // 130 * 1400 / 700 = 260, and 250 * 1000 / 500 = 500.
  EXPECT_EQ(dense.x_px, 260);
  EXPECT_EQ(dense.y_px, 500);
}

}  // namespace
}  // namespace platform::sdl
