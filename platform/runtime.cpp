// The run-time services of app/runtime.h on the machine of the run. The file services are in
// platform/files, the file selector in platform/dialogs.

#include "app/runtime.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "platform/dialogs/dialogs.h"
#include "platform/machine.h"

namespace runtime {
namespace {

using platform::machine;
using platform::Machine;

// What one record line costs when held: its 75 bytes and the string around them, with the
// allocator's own share (the store's tests measure it, with room left for the slot list to grow).
constexpr std::int64_t bytes_per_record_held = 120;

bool in_graphics_mode(const Machine& m) {
  return m.screen.mode() != ScreenMode::text_80x25;
}

int automatic_char_height(const Machine& m) {
  return platform::geometry_of(m.screen.mode()).char_height_px;
}

// Drawing goes to output window 0: its origin is below the menu bar, and nothing drawn spills
// onto the bar.
void clip_to_output_window(Machine& m) {
  Rect area = m.work_area();
  m.screen.set_clip(area);
}

void reset_graphic_state(Machine& m) {
  platform::GraphicState fresh;
  for (int slot = 0; slot < 9; ++slot) fresh.slots[slot] = m.graphics.slots[slot];
  m.graphics = fresh;
  m.graphics.text.height_px = automatic_char_height(m);
}

// The wall clock as the run sees it: where the run began plus the run's own clock, so that a
// headless run's virtual time shows in its dates and times as well.
std::tm local_time_now() {
  Machine& m = machine();
  std::time_t seconds = static_cast<std::time_t>((m.wall_clock_start_us + m.now_us()) / 1'000'000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

// A number from a line "Name: value kB" of /proc/meminfo, in bytes.
std::int64_t meminfo_bytes(const char* name) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes) {
    std::getline(meminfo, unit);
    if (key == name) return kilobytes * 1024;
  }
  return -1;
}

// A number in a file of the process's control group, or -1 ("max" or no such file).
std::int64_t cgroup_number(const char* file) {
  std::ifstream in(std::string("/sys/fs/cgroup/") + file);
  std::int64_t value = -1;
  if (!(in >> value)) return -1;
  return value;
}

// The memory this process may really use: what the system has available, less what a limit
// on the process or its control group leaves.
std::int64_t usable_memory_bytes() {
  std::int64_t usable = meminfo_bytes("MemAvailable:");
  if (usable < 0) usable = 64 << 20;
  std::int64_t limit = cgroup_number("memory.max");
  std::int64_t used = cgroup_number("memory.current");
  if (limit > 0 && used >= 0) usable = std::min(usable, std::max<std::int64_t>(0, limit - used));
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit bound{};
    if (getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY) {
      usable = std::min<std::int64_t>(usable, static_cast<std::int64_t>(bound.rlim_cur) / 2);
    }
  }
  return usable;
}

std::string two_digits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

}  // namespace

// --- Screen

int display_adapter_class() {
  return machine().options.adapter_class;
}

bool mouse_installed() {
  return machine().options.mouse;
}

void set_screen_mode(ScreenMode mode) {
  Machine& m = machine();
  if (in_graphics_mode(m) && mode == ScreenMode::text_80x25) m.last_graphics_picture = m.screen;
  m.screen.set_mode(mode);
  reset_graphic_state(m);
  if (mode != ScreenMode::text_80x25) clip_to_output_window(m);
  m.drawn();
}

ScreenMode screen_mode() {
  return machine().screen.mode();
}

Rgb colour_register(int index) {
  return machine().screen.palette()[index & 15];
}

void set_colour_register(int index, Rgb value) {
  machine().screen.set_palette_entry(index & 15, value);
  machine().drawn();
}

// --- Output window 0

void select_output_window_0() {
  clip_to_output_window(machine());
}

Rect work_area() {
  return machine().work_area();
}

void clear_output_window() {
  Machine& m = machine();
  Rect area = m.work_area();
  clip_to_output_window(m);
  const auto& window = m.graphics.slots[6];
  m.screen.fill_rect(area.left, area.top, area.left + area.width - 1, area.top + area.height - 1,
                     window.second, DrawMode::replace);
  m.graphics.text.foreground = window.first;
  m.graphics.text.background = window.second;
  m.drawn();
}

void set_text_colours(int foreground, int background) {
  machine().graphics.text.foreground = foreground & 15;
  machine().graphics.text.background = background & 15;
}

void set_text_colour(int foreground) {
  machine().graphics.text.foreground = foreground & 15;
}

void set_packed_text_colours(int attribute) {
  set_text_colours((attribute >> 4) & 15, attribute & 15);
}

void set_draw_mode(DrawMode mode) {
  machine().graphics.text.mode = mode;
  machine().graphics.pen.mode = mode;
}

void set_text_bold(bool bold) {
  machine().graphics.text.bold = bold;
}

void set_char_height(CharHeight height) {
  Machine& m = machine();
  m.graphics.automatic_height = height == CharHeight::automatic;
  m.graphics.text.height_px = m.graphics.automatic_height ? automatic_char_height(m) : 8;
}

int char_height_px() {
  return machine().graphics.text.height_px;
}

void draw_text(int x, int y, std::string_view text) {
  Machine& m = machine();
  Rect area = m.work_area();
  m.screen.draw_text(area.left + x, area.top + y, text, m.graphics.text);
  m.drawn();
}

void set_line_style(LineStyle style, int width_px) {
  machine().graphics.pen.style = style;
  machine().graphics.pen.width_px = width_px < 1 ? 1 : width_px;
}

void set_fill_pattern(FillPattern pattern) {
  machine().graphics.fill = pattern;
}

void draw_line(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  Rect area = m.work_area();
  m.screen.draw_line(area.left + x1, area.top + y1, area.left + x2, area.top + y2, colour & 15,
                     m.graphics.pen);
  m.drawn();
}

void fill_rect(int x1, int y1, int x2, int y2, int colour) {
  Machine& m = machine();
  Rect area = m.work_area();
  m.screen.fill_rect(area.left + x1, area.top + y1, area.left + x2, area.top + y2, colour & 15,
                     m.graphics.text.mode, m.graphics.fill);
  m.drawn();
}

void set_interface_colours(int slot, int first, int second) {
  if (slot < 0 || slot > 8) return;
  machine().graphics.slots[slot] = {first & 15, second & 15};
}

void set_pointer_shape(PointerShape shape) {
  Machine& m = machine();
  m.pointer_shape = shape;
  m.backend().pointer_changed(m.pointer_shape, m.pointer_visible);
}

void hide_pointer() {
  Machine& m = machine();
  m.pointer_visible = false;
  m.backend().pointer_changed(m.pointer_shape, m.pointer_visible);
}

void show_pointer() {
  Machine& m = machine();
  m.pointer_visible = true;
  m.backend().pointer_changed(m.pointer_shape, m.pointer_visible);
}

// --- Menu bar and the event step

void install_menu_bar(const std::vector<std::string>& entries) {
  Machine& m = machine();
  m.menu_entries = entries;
  platform::draw_menu_bar(m);
}

void set_event_handlers(MenuHandler on_menu, KeyHandler on_key, ButtonHandler on_button) {
  Machine& m = machine();
  m.on_menu = on_menu;
  m.on_key = on_key;
  m.on_button = on_button;
}

void event_step() {
  Machine& m = machine();
  if (m.input.keys.empty() && m.input.presses.empty()) m.look_for_input();
  if (!m.input.keys.empty()) {
    std::uint16_t word = m.input.keys.front();
    m.input.keys.pop_front();
    constexpr std::uint16_t f1 = 0x3B00;
    if (word == f1 && !m.menu_entries.empty()) {
      int entry = platform::run_menus(m, 0);
      if (entry >= 0 && m.on_menu != nullptr) m.on_menu(entry);
    } else if (m.on_key != nullptr) {
      m.on_key(word);
    }
    return;
  }
  if (!m.input.presses.empty()) {
    platform::ButtonPress press = m.input.presses.front();
    m.input.presses.pop_front();
    if (press.y < platform::menu_bar_height_px && in_graphics_mode(m)) {
      m.input.buttons_latched = 0;
      int menu = platform::menu_title_at(m, press.x);
      if (menu >= 0) {
        int entry = platform::run_menus(m, menu);
        if (entry >= 0 && m.on_menu != nullptr) m.on_menu(entry);
      }
      return;
    }
    if (m.on_button != nullptr) m.on_button();
    m.input.buttons_latched = 0;
  }
}

// --- Dialogs

int alert(int icon, std::string_view text, int default_button, std::string_view buttons) {
  return platform::run_alert(machine(), icon, text, default_button, buttons);
}

// --- Keyboard, mouse, bell

std::string read_key() {
  std::optional<std::uint16_t> word = machine().take_key();
  if (!word) return "";
  char character = static_cast<char>(*word & 0xFF);
  if (character != 0) return std::string(1, character);
  return std::string{'\0', static_cast<char>(*word >> 8)};
}

MouseState mouse_state() {
  Machine& m = machine();
  platform::ButtonPress state = m.read_mouse();
  Rect area = m.work_area();
  return {state.x - area.left, state.y - area.top, state.buttons};
}

void bell() {
  machine().bell();
}

// --- Clock and sound

void tone(int frequency_hz, int duration_ticks) {
  machine().tone(frequency_hz, duration_ticks);
}

void pause(int ticks) {
  Machine& m = machine();
  if (ticks <= 0) return;
  m.sleep_until(m.now_us() + static_cast<std::int64_t>(ticks) * platform::microseconds_per_tick);
}

std::int64_t clock_ticks() {
  return machine().now_ticks();
}

std::string date_text() {
  std::tm now = local_time_now();
  return two_digits(now.tm_mon + 1) + "/" + two_digits(now.tm_mday) + "/" +
         std::to_string(now.tm_year + 1900);
}

std::string time_text() {
  std::tm now = local_time_now();
  return two_digits(now.tm_hour) + ":" + two_digits(now.tm_min) + ":" + two_digits(now.tm_sec);
}

// --- Directories and memory

std::string current_directory() {
  std::string path(PATH_MAX, '\0');
  if (getcwd(path.data(), path.size()) == nullptr) return "/";
  path.resize(path.find('\0'));
  return path;
}

bool change_directory(std::string_view path) {
  return chdir(std::string(path).c_str()) == 0;
}

std::int64_t free_memory_bytes() {
  Machine& m = machine();
  if (m.options.memory_bytes) return *m.options.memory_bytes;
  // The figure counts 75-byte record lines; a line held in memory really costs the string
  // that holds it as well, so the usable memory is scaled down to keep the capacity honest.
  return usable_memory_bytes() / bytes_per_record_held * 75;
}

}  // namespace runtime
