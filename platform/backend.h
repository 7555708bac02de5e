#pragma once
// What a backend is to the machine: the input it brings in and the calls by which the machine
// keeps time, shows the picture and sounds tones through it. A backend sees nothing else of
// the machine.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "app/runtime/drawing.h"
#include "platform/graphics/framebuffer.h"

namespace platform {

struct ButtonPress {
  int x = 0;  // screen pixels
  int y = 0;
  int buttons = 0;
};

// Input that has come in and not yet been read by the program.
struct InputState {
  std::deque<std::uint16_t> keys;  // BIOS key words: scan code x 256 + character code
  int mouse_x = 0;                 // screen pixels
  int mouse_y = 0;
  int buttons_held = 0;             // 1 left, 2 right
  int buttons_latched = 0;          // pressed since the state was last read
  std::deque<ButtonPress> presses;  // presses the event step has not taken yet
  int wheel_notches = 0;            // the wheel turned since last read: + towards the user
  // What the window asks of the machine: the bell for a typed character that CP437 lacks, a
  // screenshot for PrtSc. The machine answers them when it looks for input.
  int bells_requested = 0;
  int screenshots_requested = 0;
  // A file dropped on the window, for the event step to read as Read would (the first file of a
  // drop; a later drop replaces one not yet taken). Empty: none.
  std::string dropped_file;

  void press(int x, int y, int buttons) {
    mouse_x = x;
    mouse_y = y;
    buttons_held |= buttons;
    buttons_latched |= buttons;
    presses.push_back({x, y, buttons});
  }
  void release(int buttons) { buttons_held &= ~buttons; }
};

// What a backend does: keep time, bring input in, show the picture, sound tones.
class Backend {
 public:
  virtual ~Backend() = default;

  // Microseconds on this backend's clock since the run began (virtual when headless).
  virtual std::int64_t now_us() = 0;

  // The program looks for input. New input goes into `input`; the result says whether any
  // came. When none is waiting the backend lets a moment pass: a window sleeps on its event
  // queue for at most `idle_wait_us`, a headless run moves its virtual clock on by as much.
  virtual bool poll(InputState& input, std::int64_t idle_wait_us) = 0;

  // Time passes without input being taken (a pause, a tone).
  virtual void sleep_until(std::int64_t until_us) = 0;

  // The picture may have changed; a window shows it when the display is ready for a frame.
  // Called often: it must be cheap when nothing is to be done.
  virtual void frame_changed(const Framebuffer& screen) = 0;

  // Starts a square-wave tone that lasts the given time; the call does not wait.
  virtual void start_tone(int frequency_hz, std::int64_t duration_us) = 0;

  // The pointer shape and whether it is shown (drawn over the picture, never into it).
  virtual void pointer_changed(runtime::PointerShape shape, bool visible) = 0;

  // While a child program runs on a terminal (-1: none any more). A window's wait for input
  // then also ends when the terminal has output to read; a headless idle wait is then a real
  // one, cut short by the program's output, so that a script's next action comes after the
  // output it answers, while the virtual clock still moves on by the whole wait.
  virtual void watch_terminal(int /*descriptor*/) {}

  // The title of the host window (UTF-8); a run with no window has none to set.
  virtual void title_changed(const std::string& /*title*/) {}

  // The desktop's clipboard, as UTF-8 text ("" when it holds no text). A run with no window
  // keeps a clipboard of its own.
  virtual std::string clipboard_text() const { return own_clipboard_; }
  virtual void set_clipboard_text(std::string utf8) { own_clipboard_ = std::move(utf8); }

 private:
  std::string own_clipboard_;
};

}  // namespace platform
