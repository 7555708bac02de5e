#pragma once
// The machine the program runs on: the screen, the input waiting to be read, the clock, the
// backend (a window or a headless run) that shows the picture and brings input in, and what
// the services keep for the run (the drawing state, the file channels, the child programs),
// which only they reach. One Machine exists while the program runs, and everything that lives
// for one run is its own: when the run ends, however it ends, it closes what is still open and
// ends the children still running, so that one run never leaks into the next.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/runtime.h"
#include "platform/backend.h"
#include "platform/graphics/framebuffer.h"
#include "platform/graphics/screen_geometry.h"
#include "platform/options.h"

namespace platform {

class ScriptPlayer;

inline constexpr double ticks_per_second = 1193182.0 / 65536.0;  // 18.2065
inline constexpr std::int64_t microseconds_per_tick = 54925;     // 65536 / 1193182 s, rounded

// The end of a run from inside the program's loops: a headless script that is done, or a
// script line that cannot be understood. Caught where the run started.
struct RunEnded {
  int exit_status = 0;
};

// The window that drawing goes to: its work area in screen pixels is the origin of the
// coordinates the program gives, and nothing drawn falls outside it. Output window 0, the
// screen below the menu bar, is number 0.
struct DrawingWindow {
  int number = 0;
  runtime::Rect work_area;
};

// What the services keep for the run: platform/service_state.h, included only by the
// services and the parts of the platform that carry them out.
struct ServiceState;

class Machine {
 public:
  // The script, when there is one, is played into the input as the program looks for it.
  Machine(Options options, std::unique_ptr<Backend> backend, std::unique_ptr<ScriptPlayer> script);
  Machine(Options options, std::unique_ptr<Backend> backend);
  ~Machine();

  Options options;
  Framebuffer screen;
  InputState input;

  Backend& backend() { return *backend_; }
  const Backend& backend() const { return *backend_; }

  // Every read of input comes through here: the backend is asked for new input and the
  // picture shown. Returns whether new input came.
  bool look_for_input();

  // While the program is busy on something long (a printout): the picture is shown and the
  // input that came is taken, without a wait of its own. A headless script goes on only when
  // `script_goes_on` (the program waits on something that runs in real time, to which the
  // caller keeps the clock up): work costs no virtual time, so no action comes in the middle
  // of it. A headless run does not end meanwhile, unless the system asks it to end.
  void keep_answering(bool script_goes_on);

  // Something happened that a user waits for (a child program's output): a headless run whose
  // script is done waits on as it does after input, though not for ever (a child may write
  // without end).
  void note_activity() { last_activity_us_ = now_us(); }

  // The reads of input that the services and dialogs share; each looks for input first.
  // take_key: the next key word, if one is waiting.
  std::optional<std::uint16_t> take_key();
  // take_press: the next button press not yet taken (for the event step and the dialogs).
  std::optional<ButtonPress> take_press();
  // read_mouse: position in screen pixels and the buttons held or pressed since the last
  // read; clears what was latched.
  ButtonPress read_mouse();
  // Forgets what is latched and pending of the mouse (after a press has been dealt with).
  void forget_presses();

  // The host window's title: passed to the backend when it changes.
  void set_host_title(const std::string& title) {
    if (title == host_title_) return;
    host_title_ = title;
    backend_->title_changed(title);
  }
  const std::string& host_title() const { return host_title_; }
  // What the host title is asked of as the run goes on (none: it is set only when given).
  void set_host_title_source(runtime::HostTitleSource source) { host_title_source_ = source; }

  // After drawing: lets a window show the picture during long runs of drawing.
  void drawn() { backend_->frame_changed(screen); }

  // The wall clock when the run began, in microseconds since the epoch.
  std::int64_t wall_clock_start_us() const { return wall_clock_start_us_; }

  // The current directory when the run began, without a trailing "/".
  const std::string& start_directory() const { return start_directory_; }

  std::int64_t now_us() { return backend_->now_us(); }
  std::int64_t now_ticks() { return now_us() / microseconds_per_tick; }
  void sleep_until(std::int64_t until_us);

  // A tone of the given length in ticks (0: to the next tick); waits until it ends.
  void tone(int frequency_hz, int duration_ticks);
  void bell();

  // The work area of output window 0 in screen pixels.
  runtime::Rect work_area() const;

  // Makes drawing go to the window: its origin and its clip.
  void select_window(const DrawingWindow& window);

  // A shot of the screen: to the test's hook when there is one, else a PNG file.
  void take_shot(const std::string& file, const Framebuffer& picture);

  // What the services keep for the run (see platform/service_state.h).
  ServiceState& state() { return *state_; }
  const ServiceState& state() const { return *state_; }

  // The graphics picture as it was when the program last left a graphics mode: what the
  // screenshot of a run that quit shows, rather than the blank text screen of the shutdown.
  std::optional<Framebuffer> last_graphics_picture;

 private:
  void log_sound(const char* kind, int frequency_hz, int duration_ticks);
  void answer_requests();
  // A request to end (SIGTERM, SIGHUP): the program's handler once, then the end of the run.
  void end_if_requested();
  void end_after_script();
  // PrtSc: kelmar-NNN.png, the next number no file has yet, in the desktop's pictures folder
  // in Kelmar/, else in the start directory.
  void take_numbered_shot();

  // Made before the backend, and so ended after it: a run that ends closes the channels
  // still open and ends the children still running.
  std::unique_ptr<ServiceState> state_;
  std::int64_t wall_clock_start_us_ = 0;
  runtime::HostTitleSource host_title_source_ = nullptr;

  std::unique_ptr<Backend> backend_;
  std::unique_ptr<ScriptPlayer> script_;
  bool rested_ = false;
  std::int64_t last_input_us_ = 0;
  std::int64_t last_activity_us_ = 0;
  std::FILE* sound_log_ = nullptr;
  std::string start_directory_;
  std::string host_title_;
  std::int64_t host_title_asked_us_ = 0;
  int next_shot_number_ = 1;
  std::string shots_directory_;
  bool ending_ = false;
};

}  // namespace platform
