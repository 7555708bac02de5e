#pragma once
// The machine the program runs on: the screen, the input waiting to be read, the clock, the
// backend (a window or a headless run) that shows the picture and brings input in, and what
// each service keeps for the run (the drawing state, the file channels, the child programs),
// which only that service reaches. One Machine exists while the
// program runs, and everything that lives for one run is its own: when the run ends, however
// it ends, it closes what is still open and ends the children still running, so that one run
// never leaks into the next.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/backend.h"
#include "platform/files/channels.h"
#include "platform/graphics/framebuffer.h"
#include "platform/graphics/screen_geometry.h"
#include "platform/journal/journal_writer.h"
#include "platform/options.h"
#include "platform/printer/sink.h"
#include "platform/processes/processes.h"
#include "platform/windows/window_table.h"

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

// What a service keeps for the run. The machine holds it, so that a run that ends closes what
// is still open and ends the children still running, but shows it to no one: each service
// reaches its own through its accessor below, defined in platform/services/service_state.h.
struct PrinterState {
  // The printout under way, if any; a run that ends in the middle of one abandons it.
  std::unique_ptr<printer::PrinterSink> printout;
  // A named pipe or a device found ready and held open for the printout that follows.
  std::unique_ptr<printer::PrinterSink> held;
  std::string held_path;
};

struct EventHandlers {
  runtime::MenuHandler on_menu = nullptr;
  runtime::KeyHandler on_key = nullptr;
  runtime::ButtonHandler on_button = nullptr;
};

// The text screen's cursor (from 1) and the attribute printed text takes.
struct TextCursor {
  int row = 1;
  int column = 1;
  int attribute = 7;
};

struct PointerState {
  runtime::PointerShape shape = runtime::PointerShape::arrow;
  bool visible = true;
};

struct SystemState {
  // What the program does when the system asks it to end (SIGTERM, SIGHUP), before the run
  // ends.
  void (*end_request_handler)() = nullptr;
};

class Machine;

namespace services {
inline windows::WindowTable& window_table(Machine& machine);  // the windows 1 to 4
inline const windows::WindowTable& window_table(const Machine& machine);
inline files::ChannelTable& channel_table(Machine& machine);
inline processes::ProcessTable& process_table(Machine& machine);  // the children
inline PrinterState& printer_state(Machine& machine);
inline journal::JournalWriter& journal_writer(Machine& machine);  // the rescue journal
inline EventHandlers& event_handlers(Machine& machine);           // of the event step
inline SystemState& system_state(Machine& machine);
inline GraphicState& graphic_state(Machine& machine);  // the drawing state
inline const GraphicState& graphic_state(const Machine& machine);
inline TextCursor& text_cursor(Machine& machine);
inline PointerState& pointer_state(Machine& machine);
inline const PointerState& pointer_state(const Machine& machine);
// The installed menu bar's entry list (see runtime::install_menu_bar).
inline std::vector<std::string>& menu_entries(Machine& machine);
inline const std::vector<std::string>& menu_entries(const Machine& machine);
}  // namespace services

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

  // The graphics picture as it was when the program last left a graphics mode: what the
  // screenshot of a run that quit shows, rather than the blank text screen of the shutdown.
  std::optional<Framebuffer> last_graphics_picture;

 private:
  friend windows::WindowTable& services::window_table(Machine&);
  friend const windows::WindowTable& services::window_table(const Machine&);
  friend files::ChannelTable& services::channel_table(Machine&);
  friend processes::ProcessTable& services::process_table(Machine&);
  friend PrinterState& services::printer_state(Machine&);
  friend journal::JournalWriter& services::journal_writer(Machine&);
  friend EventHandlers& services::event_handlers(Machine&);
  friend SystemState& services::system_state(Machine&);
  friend GraphicState& services::graphic_state(Machine&);
  friend const GraphicState& services::graphic_state(const Machine&);
  friend TextCursor& services::text_cursor(Machine&);
  friend PointerState& services::pointer_state(Machine&);
  friend const PointerState& services::pointer_state(const Machine&);
  friend std::vector<std::string>& services::menu_entries(Machine&);
  friend const std::vector<std::string>& services::menu_entries(const Machine&);

  void log_sound(const char* kind, int frequency_hz, int duration_ticks);
  void answer_requests();
  // A request to end (SIGTERM, SIGHUP): the program's handler once, then the end of the run.
  void end_if_requested();
  // PrtSc: kelmar-NNN.png in the start directory, the next number no file has yet.
  void take_numbered_shot();

  // Declared before the backend, and so ended after it, as they always were.
  windows::WindowTable windows_;
  files::ChannelTable channels_;
  processes::ProcessTable processes_;
  PrinterState printer_;
  journal::JournalWriter journal_;
  EventHandlers handlers_;
  SystemState system_;
  GraphicState graphics_;
  TextCursor text_cursor_;
  PointerState pointer_;
  std::vector<std::string> menu_entries_;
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
  bool ending_ = false;
};

}  // namespace platform
