#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/graphics/icon.h"
#include "platform/sdl/private/presenter.h"
#include "platform/sdl/private/sdl_api.h"
#include "platform/sdl/private/sdl_handles.h"
#include "platform/sdl/private/terminal_watcher.h"
#include "platform/sdl/private/test_hooks.h"
#include "platform/sdl/private/tone_player.h"
#include "platform/sdl/private/window_input.h"
#include "platform/sdl/private/window_state.h"

namespace platform {
namespace sdl {
namespace {

constexpr const char* window_title = "Kelmar v3.3";
// A long run of drawing looks at the clock only every so many changed frames: the drawing
// between two looks takes far less than a display frame.
constexpr int changes_per_clock_look = 256;

// The name of the desktop entry, kelmar.desktop: by it the desktop finds the window's entry
// and groups the two (the class on X, the app id on Wayland), whatever the program's file is
// called.
constexpr const char* desktop_entry_name = "kelmar";
// The window's icon, at a size docks and task bars scale down well.
constexpr int window_icon_px = 64;

// SDL takes the class and app id from the environment as it starts: they are set for that
// moment only, so that the programs Kelmar starts do not inherit them. One the user has set
// is left as it is.
class DesktopEntryName {
 public:
  DesktopEntryName() {
    for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
      if (std::getenv(variable) != nullptr) continue;
      ::setenv(variable, desktop_entry_name, 0);
      set_.push_back(variable);
    }
  }
  ~DesktopEntryName() {
    for (const char* variable : set_) ::unsetenv(variable);
  }
  DesktopEntryName(const DesktopEntryName&) = delete;
  DesktopEntryName& operator=(const DesktopEntryName&) = delete;

 private:
  std::vector<const char*> set_;
};

// Declared first among the members so that SDL is shut down after everything made with it.
struct SdlLibrary {
  // Set only after SDL_Init succeeds, so a backend whose start failed does not shut down what
  // never ran.
  bool started = false;
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() {
    if (started) sdl_api().SDL_Quit();
  }
};

// Where no display is found SDL falls back to a driver that shows nothing, and the program
// would run on unseen for ever: such a driver counts only when SDL_VIDEODRIVER asks for it.
bool shows_a_window(const char* driver) {
  if (driver == nullptr) return false;
  std::string chosen(driver);
  if (chosen != "offscreen" && chosen != "dummy" && chosen != "evdev") return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  std::string names = asked != nullptr ? asked : "";
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = names.find(',', start);
    if (::strcasecmp(names.substr(start, comma - start).c_str(), driver) == 0) return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

bool set_and_not_empty(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Whether a Wayland compositor could be reached at all: its socket is named by an absolute
// WAYLAND_DISPLAY, handed over in WAYLAND_SOCKET, or lies in XDG_RUNTIME_DIR. Where none can,
// SDL's Wayland driver only gets the Wayland library to complain about XDG_RUNTIME_DIR.
bool wayland_reachable() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return (display != nullptr && display[0] == '/') || set_and_not_empty("WAYLAND_SOCKET") ||
         set_and_not_empty("XDG_RUNTIME_DIR");
}

// SDL waits in whole milliseconds; rounding up keeps a short wait from turning into a spin.
Sint32 wait_ms(std::int64_t wait_us) {
  // 1 us gives 1 ms, 1000 us still 1 ms and 1001 us 2 ms.
  std::int64_t ms = (wait_us + 999) / 1000;
  // The lower bound turns a wait of 0 into 1 ms; the upper one keeps a very long wait from
  // overflowing into a negative timeout, which SDL reads differently.
  return static_cast<Sint32>(std::clamp<std::int64_t>(ms, 1, std::numeric_limits<Sint32>::max()));
}

class SdlBackend final : public Backend {
 public:
  SdlBackend() = default;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;
  ~SdlBackend() override { remember_window(); }

  bool open(const WindowSetup& setup, std::string& error);

  std::int64_t now_us() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }
  bool poll(InputState& input, std::int64_t idle_wait_us) override;
  void sleep_until(std::int64_t until_us) override;
  void frame_changed(const Framebuffer& screen) override;
  void start_tone(int frequency_hz, std::int64_t duration_us) override {
    tones_.play(frequency_hz, duration_us, now_us());
  }
  void pointer_changed(runtime::PointerShape shape, bool visible) override;
  void watch_terminal(int descriptor) override { watcher_.watch(descriptor); }
  void title_changed(const std::string& title) override {
    sdl_api().SDL_SetWindowTitle(window_.get(), title.c_str());
  }
  std::string clipboard_text() const override;
  void set_clipboard_text(std::string utf8) override {
    sdl_api().SDL_SetClipboardText(utf8.c_str());
  }

  // For the tests.
  WindowPixels read_pixels();
  std::uint32_t window_id() const { return sdl_api().SDL_GetWindowID(window_.get()); }
  int present_count() const { return presenter_->present_count(); }
  void set_frame_interval_us(std::int64_t interval_us) {
    // Turning follows_cost off leaves the interval as set while waiting; during drawing the floor
    // of 200 ms in next_present_us still applies.
    presenter_->pacing().frame_interval_us = interval_us;
    presenter_->pacing().follows_cost = false;
  }
  const TonePlayer& tones() const { return tones_; }

 private:
  // Input.
  bool take(const SDL_Event& event, InputState& input);
  bool take_key_down(const SDL_KeyboardEvent& key, InputState& input);
  bool take_motion(int window_x, int window_y, InputState& input);
  bool take_dropped_file(char* file, InputState& input);
  void follow_pointer(OutputPoint point);
  OutputPoint output_point_of(int window_x, int window_y) const;
  PicturePoint picture_point_of(OutputPoint point) const;
  void keep_for_later(const SDL_Event& event);
  void note_window_event(const SDL_WindowEvent& event);
  void wait_for_event(std::int64_t wait_us, InputState* input, bool& came);
  std::int64_t wake_within_us();

  // The window.
  Rect default_window_size() const;
  std::vector<Rect> display_bounds() const;
  void set_icon();
  bool full_screen() const {
    return (sdl_api().SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  void toggle_full_screen();
  void remember_window();
  void read_refresh_rate();
  bool hidden() const {
    return (sdl_api().SDL_GetWindowFlags(window_.get()) &
            (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  }

  // Presenting.
  void present_if_due(Pace pace = Pace::waiting);
  // The program's wish and the mouse's position are kept apart, so a pointer hidden by either
  // comes back by itself when that one changes.
  PointerOverlay pointer_overlay() const {
    return {pointer_visible_ && pointer_in_picture_, pointer_shape_, pointer_x_px_, pointer_y_px_};
  }

  // Members are destroyed in reverse order: the presenter's textures go before the renderer, the
  // renderer before the window, and SDL itself last. Moving a declaration changes that order.
  SdlLibrary library_;
  WindowHandle window_;
  RendererHandle renderer_;
  // Empty until open has made the renderer that it draws with.
  std::optional<Presenter> presenter_;
  TonePlayer tones_;

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();

  // Input events that came during a pause, waiting for the program to look for input.
  std::deque<SDL_Event> deferred_;
  KeyPairing keys_;

  // The pointer, in the renderer's output pixels.
  int pointer_x_px_ = 0;
  int pointer_y_px_ = 0;
  bool pointer_in_picture_ = false;
  bool pointer_visible_ = true;
  runtime::PointerShape pointer_shape_ = runtime::PointerShape::arrow;
  bool system_cursor_shown_ = true;
  int changes_until_clock_look_ = 1;
  SDL_Rect windowed_{};     // the window's place before it went full screen
  std::string state_file_;  // where the window is remembered; empty: nowhere
  // Of a drop of several files, only the first is taken.
  bool drop_taken_ = false;
  // A child's terminal output ends a wait for input as input does.
  TerminalWatcher watcher_;
  // Ends the wait in poll without counting as input, so poll may return false before its idle time
  // is up.
  bool woken_ = false;
};

bool SdlBackend::open(const WindowSetup& setup, std::string& error) {
  // The close button becomes the program's own Alt+F4, never an SDL_QUIT on top of it.
  sdl_api().SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Interrupt and terminate signals keep their usual meaning rather than becoming a close.
  sdl_api().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  sdl_api().SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  sdl_api().SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  sdl_api().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The picture is drawn by the processor into the window's own framebuffer: no OpenGL
  // library and driver are loaded before the first picture, for a picture that needs none.
  sdl_api().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  sdl_api().SDL_SetHint(SDL_HINT_APP_NAME, "Kelmar");
  // Only what the window needs: the joystick and sensor subsystems turn waiting into polling.
  // Sound starts separately, so that a machine without it still gets its window.
  // The drivers SDL would try but Wayland's, which can reach nothing here; SDL_VIDEODRIVER,
  // when set, wins over this.
  const bool without_wayland = !set_and_not_empty("SDL_VIDEODRIVER") && !wayland_reachable();
  if (without_wayland) sdl_api().SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  {
    DesktopEntryName name;
    if (sdl_api().SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      error = without_wayland ? "no display" : sdl_api().SDL_GetError();
      return false;
    }
  }
  library_.started = true;
  if (!shows_a_window(sdl_api().SDL_GetCurrentVideoDriver())) {
    error = "no display";
    return false;
  }
  // Files dropped on the window are read as Read reads them; dropped text means nothing here.
  sdl_api().SDL_EventState(SDL_DROPTEXT, SDL_IGNORE);

  state_file_ = setup.state_file;
  std::optional<RememberedWindow> remembered;
  if (!state_file_.empty()) remembered = read_window_state(state_file_);
  Rect place =
      opening_place(remembered, display_bounds(), default_window_size(), SDL_WINDOWPOS_CENTERED);
  window_.reset(sdl_api().SDL_CreateWindow(window_title, place.x_px, place.y_px, place.width_px,
                                           place.height_px,
                                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) {
    error = sdl_api().SDL_GetError();
    return false;
  }
  sdl_api().SDL_SetWindowMinimumSize(window_.get(), shown_width_px, shown_height_px);
  set_icon();
  renderer_.reset(sdl_api().SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) renderer_.reset(sdl_api().SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) {
    error = sdl_api().SDL_GetError();
    return false;
  }
  presenter_.emplace(renderer_.get(), setup.scale);
  read_refresh_rate();
  bool remembered_full = remembered && remembered->mode == WindowMode::full_screen;
  if (setup.start == WindowStart::full_screen || remembered_full) toggle_full_screen();
  return true;
}

// The first time, the window takes the largest whole multiple of the picture that fits the
// desktop.
Rect SdlBackend::default_window_size() const {
  int factor = 1;
  SDL_Rect desktop{};
  if (sdl_api().SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
    factor = std::max(1, std::min(desktop.w / shown_width_px, desktop.h / shown_height_px));
  }
  return {0, 0, shown_width_px * factor, shown_height_px * factor};
}

std::vector<Rect> SdlBackend::display_bounds() const {
  std::vector<Rect> displays;
  for (int index = 0; index < sdl_api().SDL_GetNumVideoDisplays(); ++index) {
    SDL_Rect bounds{};
    if (sdl_api().SDL_GetDisplayBounds(index, &bounds) == 0) {
      displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
  }
  return displays;
}

// The same drawing as the icons installed for the desktop entry.
void SdlBackend::set_icon() {
  std::vector<std::uint32_t> pixels = icon_argb(window_icon_px);
  SDL_Surface* icon = sdl_api().SDL_CreateRGBSurfaceWithFormatFrom(
      pixels.data(), window_icon_px, window_icon_px, 32,
      window_icon_px * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  sdl_api().SDL_SetWindowIcon(window_.get(), icon);
  sdl_api().SDL_FreeSurface(icon);
}

// Full screen is remembered with the size and place the window had before it.
void SdlBackend::remember_window() {
  if (state_file_.empty() || !window_) return;
  RememberedWindow remembered;
  if (full_screen()) {
    remembered.mode = WindowMode::full_screen;
    remembered.place = {windowed_.x, windowed_.y, windowed_.w, windowed_.h};
  } else {
    SDL_Rect now{};
    sdl_api().SDL_GetWindowPosition(window_.get(), &now.x, &now.y);
    sdl_api().SDL_GetWindowSize(window_.get(), &now.w, &now.h);
    remembered.place = {now.x, now.y, now.w, now.h};
  }
  write_window_state(state_file_, remembered);
}

std::string SdlBackend::clipboard_text() const {
  char* text = sdl_api().SDL_GetClipboardText();
  std::string taken = text != nullptr ? text : "";
  sdl_api().SDL_free(text);
  return taken;
}

// Asks for the window's display mode, then the current mode of its display, then falls back to 60
// Hz, as SDL reports 0 for an unknown rate. 60 Hz gives an interval of 16666 us, 144 Hz one of
// 6944 us.
void SdlBackend::read_refresh_rate() {
  SDL_DisplayMode mode{};
  int refresh_hz = 0;
  if (sdl_api().SDL_GetWindowDisplayMode(window_.get(), &mode) == 0) refresh_hz = mode.refresh_rate;
  if (refresh_hz <= 0 &&
      sdl_api().SDL_GetCurrentDisplayMode(
          std::max(0, sdl_api().SDL_GetWindowDisplayIndex(window_.get())), &mode) == 0) {
    refresh_hz = mode.refresh_rate;
  }
  if (refresh_hz <= 0) refresh_hz = default_refresh_hz;
  presenter_->pacing().frame_interval_us = 1'000'000 / refresh_hz;
}

// ---------------------------------------------------------------------------------------------
// Input

bool SdlBackend::poll(InputState& input, std::int64_t idle_wait_us) {
  // Lets the watcher wait on the terminal again; without this call it would send no further
  // wake-up.
  watcher_.program_looked();
  // Cleared before the queues are read, so that a wake-up found there already keeps the wait below
  // from starting.
  woken_ = false;
  bool came = false;
  // Events kept during a pause are older than those in SDL's queue and go first, which keeps keys
  // and clicks in order.
  while (!deferred_.empty()) {
    // The call stands left of the || so that it runs for every event, even once input has come.
    came = take(deferred_.front(), input) || came;
    deferred_.pop_front();
  }
  SDL_Event event;
  while (sdl_api().SDL_PollEvent(&event)) came = take(event, input) || came;
  if (!came && idle_wait_us > 0) {
    // The deadline is fixed once: events that bring no input, such as a key release, do not
    // lengthen the wait.
    std::int64_t until_us = now_us() + idle_wait_us;
    for (std::int64_t now = now_us(); !came && !woken_ && now < until_us; now = now_us()) {
      // Presenting comes before sleeping, so that a frame already due is not held back until the
      // next event.
      present_if_due();
      tones_.keep_up(now);
      wait_for_event(std::min(until_us - now, wake_within_us()), &input, came);
    }
  }
  // The queue has been read, so a printable key still without its text is typed now rather than
  // left waiting for the next look.
  finish_key(keys_, input);
  present_if_due();
  tones_.keep_up(now_us());
  return came;
}

void SdlBackend::sleep_until(std::int64_t until_us) {
  // Whatever is waiting is taken off SDL's queue at once, so that the wait below really waits.
  SDL_Event event;
  while (sdl_api().SDL_PollEvent(&event)) keep_for_later(event);
  // Only fills the parameter: without an input it stays false, and events do not cut the pause
  // short.
  bool came = false;
  for (std::int64_t now = now_us(); now < until_us; now = now_us()) {
    present_if_due();
    tones_.keep_up(now);
    wait_for_event(std::min(until_us - now, wake_within_us()), nullptr, came);
  }
  present_if_due();
}

// Sleeps until an event comes or the time is up; then takes what came, or keeps it for the
// next look for input when there is no input to take it into.
void SdlBackend::wait_for_event(std::int64_t wait_us, InputState* input, bool& came) {
  SDL_Event event;
  if (!sdl_api().SDL_WaitEventTimeout(&event, wait_ms(wait_us))) return;
  // Takes the whole burst before returning, so that many mouse moves lead to one frame rather than
  // one each.
  do {
    if (input != nullptr) {
      came = take(event, *input) || came;
    } else {
      keep_for_later(event);
    }
  } while (sdl_api().SDL_PollEvent(&event));
}

// The next moment the backend itself has something to do: a frame held back by the pace,
// more of a long tone to queue.
std::int64_t SdlBackend::wake_within_us() {
  std::int64_t within = tones_.keep_up_within_us();
  bool hidden = (sdl_api().SDL_GetWindowFlags(window_.get()) &
                 (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  // A hidden window is left out because present_if_due would refuse its frame: the frame would
  // stay overdue and the loops would wake every millisecond.
  if (presenter_->needs_present() && !hidden)
    within = std::min(within, next_present_us(presenter_->pacing(), Pace::waiting) - now_us());
  // An overdue frame gives a negative time; 0 then becomes the shortest wait in wait_ms.
  return std::max<std::int64_t>(within, 0);
}

void SdlBackend::keep_for_later(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      if (event.window.event != SDL_WINDOWEVENT_CLOSE) {
        note_window_event(event.window);
        return;
      }
      break;
    case SDL_MOUSEMOTION:
      // The pointer follows the mouse during a pause too; the program needs only where it
      // ended up.
      follow_pointer(output_point_of(event.motion.x, event.motion.y));
      if (!deferred_.empty() && deferred_.back().type == SDL_MOUSEMOTION) {
        deferred_.back() = event;
        return;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_->renderer_reset(event.type);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_QUIT:
      break;
    default:
      return;
  }
  deferred_.push_back(event);
}

bool SdlBackend::take(const SDL_Event& event, InputState& input) {
  if (watcher_.is_wake(event)) {
    woken_ = true;
    return false;
  }
  if (event.type != SDL_TEXTINPUT) finish_key(keys_, input);
  switch (event.type) {
    case SDL_KEYDOWN:
      return take_key_down(event.key, input);
    case SDL_KEYUP:
      keys_.modifiers = event.key.keysym.mod;
      return false;
    case SDL_TEXTINPUT:
      return take_text(keys_, event.text.text, input);
    case SDL_MOUSEMOTION:
      return take_motion(event.motion.x, event.motion.y, input);
    case SDL_MOUSEBUTTONDOWN: {
      int bit = button_bit(event.button.button);
      PicturePoint point = picture_point_of(output_point_of(event.button.x, event.button.y));
      if (bit == 0 || !point.inside) return false;
      input.press(point.x, point.y, bit);
      return true;
    }
    case SDL_MOUSEBUTTONUP: {
      int bit = button_bit(event.button.button);
      if (bit == 0 || (input.buttons_held & bit) == 0) return false;
      input.release(bit);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      const int notches = wheel_notches_of(event.wheel);
      input.wheel_notches += notches;
      return notches != 0;
    }
    case SDL_QUIT:
      input.keys.push_back(close_key_word);
      return true;
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE:
      drop_taken_ = false;
      return false;
    case SDL_DROPFILE:
      return take_dropped_file(event.drop.file, input);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        input.keys.push_back(close_key_word);
        return true;
      }
      note_window_event(event.window);
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      presenter_->renderer_reset(event.type);
      return false;
    default:
      return false;
  }
}

bool SdlBackend::take_key_down(const SDL_KeyboardEvent& key, InputState& input) {
  // The qualifier is needed: inside the class the plain name finds this method, not the free
  // function that holds the key rules.
  switch (sdl::take_key_down(keys_, key.keysym, key.repeat != 0, input)) {
    case KeyDown::toggle_full_screen:
      toggle_full_screen();
      return false;
    case KeyDown::taken:
      return true;
    case KeyDown::ignored:
      return false;
  }
  return false;
}

// Of a drop, the first file that is not a folder; the file's name is SDL's to give back.
bool SdlBackend::take_dropped_file(char* file, InputState& input) {
  std::string path = file != nullptr ? file : "";
  sdl_api().SDL_free(file);
  std::error_code error;
  if (drop_taken_ || path.empty() || std::filesystem::is_directory(path, error)) return false;
  drop_taken_ = true;
  input.dropped_file = path;
  return true;
}

// Mouse positions come in window coordinates; the picture lies where the last frame put it.
OutputPoint SdlBackend::output_point_of(int window_x, int window_y) const {
  int window_width = 0;
  int window_height = 0;
  sdl_api().SDL_GetWindowSize(window_.get(), &window_width, &window_height);
  // Starts from the window's size, so that a query that fills in nothing leaves one output pixel
  // to each window unit.
  int output_width_px = window_width;
  int output_height_px = window_height;
  sdl_api().SDL_GetRendererOutputSize(renderer_.get(), &output_width_px, &output_height_px);
  return output_point(window_x, window_y, window_width, window_height, output_width_px,
                      output_height_px);
}

PicturePoint SdlBackend::picture_point_of(OutputPoint point) const {
  const Framebuffer* screen = presenter_->screen();
  // Before the program's first frame there is no screen, and a picture of 480 rows is assumed.
  int picture_height_px = screen != nullptr ? screen->height() : shown_height_px;
  return picture_point(presenter_->place(), picture_height_px, point);
}

bool SdlBackend::take_motion(int window_x, int window_y, InputState& input) {
  OutputPoint output = output_point_of(window_x, window_y);
  // The drawn pointer follows in output pixels, finer than the picture's own. On an enlarged
  // picture a small move may therefore redraw the pointer yet stay on the same picture pixel,
  // which is no input.
  follow_pointer(output);
  PicturePoint point = picture_point_of(output);
  if (point.x == input.mouse_x && point.y == input.mouse_y) return false;
  input.mouse_x = point.x;
  input.mouse_y = point.y;
  return true;
}

void SdlBackend::follow_pointer(OutputPoint point) {
  // Compared with the stored state before that is overwritten, so that a move to the same place
  // asks for no new frame.
  bool inside = picture_point_of(point).inside;
  if (point.x_px != pointer_x_px_ || point.y_px != pointer_y_px_ || inside != pointer_in_picture_) {
    presenter_->pointer_changed();
  }
  pointer_x_px_ = point.x_px;
  pointer_y_px_ = point.y_px;
  pointer_in_picture_ = inside;
  // Over the picture the program's own pointer is shown; over the bars around it, the host's.
  if (inside == system_cursor_shown_) {
    // Equal values mean the host's cursor is in the wrong state, shown over the picture or hidden
    // over the bars. SDL is thus called only when the edge is crossed.
    system_cursor_shown_ = !inside;
    sdl_api().SDL_ShowCursor(system_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }
}

void SdlBackend::note_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_LEAVE:
      // No move is reported once the mouse has left, so the pointer would stay drawn at the edge;
      // the next move over the picture brings it back.
      pointer_in_picture_ = false;
      presenter_->pointer_changed();
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      read_refresh_rate();
      presenter_->window_changed();
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The framebuffer may be unchanged, so the frame has to be asked for explicitly; compose
      // then places it by the new output size.
      presenter_->window_changed();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// The window

// Without a window manager nobody grants a full-screen request on X, though SDL takes the
// display's size for granted: the window is given that size itself first, and its own size
// back afterwards.
void SdlBackend::toggle_full_screen() {
  if (full_screen()) {
    sdl_api().SDL_SetWindowFullscreen(window_.get(), 0);
    sdl_api().SDL_SetWindowSize(window_.get(), windowed_.w, windowed_.h);
    sdl_api().SDL_SetWindowPosition(window_.get(), windowed_.x, windowed_.y);
  } else {
    sdl_api().SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
    sdl_api().SDL_GetWindowSize(window_.get(), &windowed_.w, &windowed_.h);
    SDL_Rect display{};
    if (sdl_api().SDL_GetDisplayBounds(
            std::max(0, sdl_api().SDL_GetWindowDisplayIndex(window_.get())), &display) == 0) {
      sdl_api().SDL_SetWindowPosition(window_.get(), display.x, display.y);
      sdl_api().SDL_SetWindowSize(window_.get(), display.w, display.h);
    }
    sdl_api().SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  presenter_->window_changed();
}

// ---------------------------------------------------------------------------------------------
// Presenting

void SdlBackend::frame_changed(const Framebuffer& screen) {
  presenter_->screen_changed(screen);
  // Calls that leave nothing to show do not use up the count below.
  if (!presenter_->needs_present()) return;
  // A frame skipped here, or held back by the pace, still counts as needing to be shown; the next
  // poll or pause presents it, so the last state of a run of drawing is not lost.
  if (--changes_until_clock_look_ > 0) return;
  changes_until_clock_look_ = changes_per_clock_look;
  present_if_due(Pace::drawing);
}

void SdlBackend::pointer_changed(runtime::PointerShape shape, bool visible) {
  if (shape == pointer_shape_ && visible == pointer_visible_) return;
  pointer_shape_ = shape;
  pointer_visible_ = visible;
  presenter_->pointer_changed();
}

void SdlBackend::present_if_due(Pace pace) {
  if (!presenter_->needs_present()) return;
  std::int64_t now = now_us();
  // Returning early leaves the changes marked, so the frame comes once its time has come and the
  // window is visible.
  if (now < next_present_us(presenter_->pacing(), pace) || hidden()) return;
  presenter_->compose(pointer_overlay());
  presenter_->present(now, now_us());
}

WindowPixels SdlBackend::read_pixels() {
  // Composes without presenting: the frame count, the pace and the marks of what changed stay as
  // they are. The pixels are read before any present, after which SDL does not promise the
  // contents.
  presenter_->compose(pointer_overlay());
  WindowPixels pixels;
  sdl_api().SDL_GetRendererOutputSize(renderer_.get(), &pixels.width_px, &pixels.height_px);
  pixels.argb.resize(static_cast<std::size_t>(pixels.width_px) * pixels.height_px);
  sdl_api().SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                 pixels.argb.data(),
                                 pixels.width_px * static_cast<int>(sizeof(std::uint32_t)));
  return pixels;
}

SdlBackend& sdl_backend(Backend& backend) {
  // Throws std::bad_cast for a backend of another type.
  return dynamic_cast<SdlBackend&>(backend);
}

}  // namespace

WindowPixels read_window_pixels(Backend& backend) {
  return sdl_backend(backend).read_pixels();
}
std::uint32_t window_id(Backend& backend) {
  return sdl_backend(backend).window_id();
}
int present_count(Backend& backend) {
  return sdl_backend(backend).present_count();
}
void set_frame_interval_us(Backend& backend, std::int64_t interval_us) {
  sdl_backend(backend).set_frame_interval_us(interval_us);
}
bool sound_device_open(Backend& backend) {
  return sdl_backend(backend).tones().device_open();
}
bool sound_unavailable(Backend& backend) {
  return sdl_backend(backend).tones().unavailable();
}
std::uint32_t queued_sound_bytes(Backend& backend) {
  return sdl_backend(backend).tones().queued_bytes();
}

}  // namespace sdl

std::unique_ptr<Backend> make_sdl_backend(const WindowSetup& setup, std::string& error) {
  if (!sdl::load_sdl(error)) return nullptr;
  auto backend = std::make_unique<sdl::SdlBackend>();
  if (!backend->open(setup, error)) return nullptr;
  return backend;
}

std::unique_ptr<Backend> make_sdl_backend(std::string& error) {
  return make_sdl_backend(WindowSetup{}, error);
}

}  // namespace platform
