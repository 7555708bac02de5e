#pragma once
// What the services keep for the run, on its machine (Machine::state()). The machine holds it,
// so that a run that ends closes the channels still open and ends the children still running,
// but shows it only to those that include this header: the services of platform/services/ and
// the parts of the platform that carry them out (the windows, the dialogs, the terminal).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/runtime.h"
#include "platform/files/channels.h"
#include "platform/graphics/framebuffer.h"
#include "platform/journal/journal_writer.h"
#include "platform/machine.h"
#include "platform/printer/sink.h"
#include "platform/processes/processes.h"

namespace platform {

namespace windows {

inline constexpr int window_count = 4;
inline constexpr int slider_scale = 1000;

// A window of windows 1 to 4: what the program asked for and what lies under it on the screen.
struct Window {
  bool open = false;
  runtime::Rect frame;  // screen pixels
  runtime::WindowElements elements;
  std::string title;
  std::string information;
  int slider_positions[2] = {0, 0};  // by runtime::Slider, 0 to 1000
  int slider_sizes[2] = {slider_scale, slider_scale};
  SavedArea under;  // the screen the frame covers, as it was before the window came
};

// The windows of the run; platform/windows/window_stack.h changes them.
struct WindowTable {
  std::array<Window, window_count> windows;  // window n is windows[n - 1]
  std::vector<int> stacking;                 // the open windows' numbers, bottom first
  int current = 0;                           // 0: output window 0
  int wheel_lines_due = 0;                   // line events the wheel still owes: + down, - up
};

}  // namespace windows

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
  runtime::DropHandler on_drop = nullptr;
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
  // What it does when a headless run's script is done, before the run ends.
  void (*script_end_handler)() = nullptr;
};

struct ServiceState {
  windows::WindowTable windows;  // the windows 1 to 4
  files::ChannelTable channels;
  processes::ProcessTable processes;  // the children
  PrinterState printer;
  journal::JournalWriter journal;  // the rescue journal
  EventHandlers handlers;          // of the event step
  SystemState system;
  GraphicState graphics;
  TextCursor text_cursor;
  PointerState pointer;
  // The installed menu bar's entry list (see runtime::install_menu_bar).
  std::vector<std::string> menu_entries;
};

}  // namespace platform
