#pragma once
// The machine the program runs on: the screen, the input waiting to be read, the drawing
// state, the file channels, the child programs, the clock, and the backend (a window or a
// headless run) that shows the picture and brings input in. One Machine exists while the
// program runs, and everything that lives for one run is its own: when the run ends, however
// it ends, it closes what is still open and ends the children still running, so that one run
// never leaks into the next.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/files/channels.h"
#include "platform/graphics/framebuffer.h"
#include "platform/graphics/screen_geometry.h"
#include "platform/journal/journal_writer.h"
#include "platform/printer/sink.h"
#include "platform/processes/processes.h"
#include "platform/windows/window_table.h"

namespace platform {

class ScriptPlayer;

inline constexpr double ticks_per_second = 1193182.0 / 65536.0;  // 18.2065
inline constexpr std::int64_t microseconds_per_tick = 54925;     // 65536 / 1193182 s, rounded

// The command line. Every option works with a window as well as headless.
struct Options {
  bool headless = false;
  std::string script_path;                   // --script
  std::string script_text;                   // a script given directly (tests)
  std::string screenshot_path;               // --screenshot: written when the program ends
  std::string sound_log_path;                // --sound-log
  std::string printer_target;                // --printer, KELMAR_PRINTER or the settings file
  std::optional<std::int64_t> memory_bytes;  // --memory
  int adapter_class = 3;                     // --adapter CLASS (tests: see the refusal)
  bool mouse = true;                         // --no-mouse (tests: see the mouse question)
  // How long a printer target may take no bytes, or a printer command run on after its
  // printout, before the printout fails (tests: a short one).
  std::chrono::milliseconds printer_limit{30'000};

  // What the program brings with it, where it was installed or built; empty when nothing
  // (tests give their own).
  std::string brought_help_file;
  std::string brought_tools_directory;  // ends in "/"
  // Asked only when no printer target is set anywhere: whether the system has a default print
  // queue, which then takes the printouts as PDF. None: no queue.
  std::function<bool()> has_default_print_queue;

  // Tests take the shots of a script here instead of as PNG files, and see the machine as the
  // run left it.
  std::function<void(const std::string& file, const Framebuffer& screen)> on_shot;
  std::function<void(const class Machine& machine)> on_run_end;
};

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

  void press(int x, int y, int buttons) {
    mouse_x = x;
    mouse_y = y;
    buttons_held |= buttons;
    buttons_latched |= buttons;
    presses.push_back({x, y, buttons});
  }
  void release(int buttons) { buttons_held &= ~buttons; }
};

// The end of a run from inside the program's loops: a headless script that is done, or a
// script line that cannot be understood. Caught where the run started.
struct RunEnded {
  int exit_status = 0;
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
};

// The window that drawing goes to: its work area in screen pixels is the origin of the
// coordinates the program gives, and nothing drawn falls outside it. Output window 0, the
// screen below the menu bar, is number 0.
struct DrawingWindow {
  int number = 0;
  runtime::Rect work_area;
};

// The drawing state.
struct GraphicState {
  DrawingWindow window;
  TextStyle text;
  bool automatic_height = true;
  LinePen pen;
  runtime::FillPattern fill = runtime::FillPattern::solid;
  struct ColourPair {
    int first = 0;
    int second = 0;
  };
  ColourPair slots[9] = {};
};

class Machine {
 public:
  // The script, when there is one, is played into the input as the program looks for it.
  Machine(Options options, std::unique_ptr<Backend> backend, std::unique_ptr<ScriptPlayer> script);
  Machine(Options options, std::unique_ptr<Backend> backend);
  ~Machine();

  Options options;
  Framebuffer screen;
  InputState input;
  GraphicState graphics;
  windows::WindowTable windows;  // the windows 1 to 4 of the window service
  files::ChannelTable channels;
  // The children of the run: those still running when it ends are ended with it.
  processes::ProcessTable processes;
  // The printout under way, if any; a run that ends in the middle of one abandons it.
  std::unique_ptr<printer::PrinterSink> printout;
  // A named pipe or a device found ready and held open for the printout that follows.
  std::unique_ptr<printer::PrinterSink> printer_held;
  std::string printer_held_path;
  // The rescue journal of the run; a run that ends leaves its file for the next to recover.
  journal::JournalWriter journal;
  // What the program does when the system asks it to end (SIGTERM, SIGHUP), before the run
  // ends.
  void (*end_request_handler)() = nullptr;
  // The text screen's cursor (from 1) and the attribute printed text takes.
  struct TextCursor {
    int row = 1;
    int column = 1;
    int attribute = 7;
  } text_cursor;
  runtime::PointerShape pointer_shape = runtime::PointerShape::arrow;
  // The wall clock when the run began, in microseconds since the epoch.
  std::int64_t wall_clock_start_us = 0;
  bool pointer_visible = true;

  Backend& backend() { return *backend_; }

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

  // The installed menu bar's entry list (see runtime::install_menu_bar).
  std::vector<std::string> menu_entries;

  // The host window's title: passed to the backend when it changes.
  void set_host_title(const std::string& title) {
    if (title == host_title_) return;
    host_title_ = title;
    backend_->title_changed(title);
  }
  const std::string& host_title() const { return host_title_; }
  runtime::HostTitleSource host_title_source = nullptr;

  // After drawing: lets a window show the picture during long runs of drawing.
  void drawn() { backend_->frame_changed(screen); }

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

  // The graphics picture as it was when the program last left a graphics mode: what the
  // screenshot of a run that quit shows, rather than the blank text screen of the shutdown.
  std::optional<Framebuffer> last_graphics_picture;

  // Handlers of the event step.
  runtime::MenuHandler on_menu = nullptr;
  runtime::KeyHandler on_key = nullptr;
  runtime::ButtonHandler on_button = nullptr;

 private:
  void log_sound(const char* kind, int frequency_hz, int duration_ticks);
  void answer_requests();
  // A request to end (SIGTERM, SIGHUP): the program's handler once, then the end of the run.
  void end_if_requested();
  // PrtSc: kelmar-NNN.png in the start directory, the next number no file has yet.
  void take_numbered_shot();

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
  bool ending_ = false;
};

// The machine of the run under way.
Machine& machine();

// Runs the program on a machine made from the options: a window, or headless. Catches the end
// of a headless run, writes the screenshot, and returns the exit status.
int run_program(const Options& options, const std::function<int()>& program);

// The entry point of the executable: parses the command line and runs.
int run_main(int argc, char** argv, const std::function<int()>& program);

}  // namespace platform
