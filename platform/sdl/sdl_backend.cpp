#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/cp437.h"
#include "platform/graphics/png_writer.h"
#include "platform/keyboard.h"
#include "platform/sdl/private/pointer_shapes.h"
#include "platform/sdl/private/scancodes.h"
#include "platform/sdl/private/test_hooks.h"
#include "platform/sdl/private/tone_player.h"
#include "platform/text/utf8.h"

namespace platform {
namespace sdl {
namespace {

constexpr const char* window_title = "Kelmar v3.3";
constexpr int picture_width_px = 640;
// Every mode is shown at 4:3, as a monitor showed it: the 640 x 480 picture as it is, the
// 640 x 350 and 640 x 400 ones stretched to the same rectangle.
constexpr int shown_height_px = 480;
constexpr std::uint16_t close_key_word = 0x6B00;  // Alt+F4
constexpr int default_refresh_hz = 60;
// A long run of drawing looks at the clock only every so many changed frames: the drawing
// between two looks takes far less than a display frame.
constexpr int changes_per_clock_look = 256;
// Where presenting is slow (a renderer without a graphics card), frames are spaced so that
// presenting takes at most a sixteenth of the time of a long run of drawing; never slower
// than a few frames a second, though.
constexpr std::int64_t frames_per_present_cost = 16;
constexpr std::int64_t slowest_pace_us = 200'000;
// While the program draws without waiting for input (a search showing each record number),
// five frames a second show the progress; more would take time from the drawing where
// presenting costs milliseconds.
constexpr std::int64_t drawing_frame_interval_us = 200'000;

// Whether the program waits for input, when a frame should come as soon as the display
// takes one, or is busy drawing.
enum class Pace { waiting, drawing };

struct SdlDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;

// Declared first among the members so that SDL is shut down after everything made with it.
struct SdlLibrary {
  bool started = false;
  SdlLibrary() = default;
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;
  ~SdlLibrary() {
    if (started) SDL_Quit();
  }
};

std::uint32_t argb_of(runtime::Rgb colour) {
  return 0xFF000000u | std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 |
         colour.blue;
}

// SDL waits in whole milliseconds; rounding up keeps a short wait from turning into a spin.
Sint32 wait_ms(std::int64_t wait_us) {
  std::int64_t ms = (wait_us + 999) / 1000;
  return static_cast<Sint32>(std::clamp<std::int64_t>(ms, 1, std::numeric_limits<Sint32>::max()));
}

// The code points of UTF-8 text; a malformed byte is skipped.
std::vector<char32_t> code_points_of(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    text::DecodedCharacter character = text::decode_character(text, at);
    if (character.valid) points.push_back(character.code_point);
    at += character.length;
  }
  return points;
}

int button_bit(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    default:
      return 0;
  }
}

class SdlBackend final : public Backend {
 public:
  bool open(std::string& error);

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

  // For the tests.
  WindowPixels read_pixels();
  std::uint32_t window_id() const { return SDL_GetWindowID(window_.get()); }
  int present_count() const { return present_count_; }
  void set_frame_interval_us(std::int64_t interval_us) {
    frame_interval_us_ = interval_us;
    pace_follows_cost_ = false;
  }
  const TonePlayer& tones() const { return tones_; }

 private:
  struct PicturePoint {
    int x = 0;
    int y = 0;
    bool inside = false;
  };

  // Input.
  bool take(const SDL_Event& event, InputState& input);
  bool take_key_down(const SDL_KeyboardEvent& key, InputState& input);
  bool take_text(const char* text, InputState& input);
  void finish_key(InputState& input);
  bool take_motion(int logical_x, int logical_y, InputState& input);
  void follow_pointer(int logical_x, int logical_y);
  PicturePoint picture_point(int logical_x, int logical_y) const;
  void keep_for_later(const SDL_Event& event);
  void note_window_event(const SDL_WindowEvent& event);
  void wait_for_event(std::int64_t wait_us, InputState* input, bool& came);
  std::int64_t wake_within_us();

  // The window.
  void toggle_full_screen();
  void write_screenshot();
  void read_refresh_rate();

  // Presenting.
  bool needs_present() const {
    return screen_ != nullptr && (screen_->generation() != shown_generation_ ||
                                  screen_ != shown_screen_ || pointer_dirty_ || window_dirty_);
  }
  std::int64_t next_present_us(Pace pace = Pace::waiting) const {
    std::int64_t interval_us = frame_interval_us_;
    if (pace == Pace::drawing) interval_us = std::max(interval_us, drawing_frame_interval_us);
    if (pace_follows_cost_) {
      interval_us = std::max(interval_us,
                             std::min(present_cost_us_ * frames_per_present_cost, slowest_pace_us));
    }
    return last_present_us_ + interval_us;
  }
  void present_if_due(Pace pace = Pace::waiting);
  void compose();
  void update_picture_texture(const Framebuffer& screen);
  void renderer_reset(Uint32 event_type);
  void make_pointer_textures();
  SDL_Texture* stretched_texture();

  SdlLibrary library_;
  WindowHandle window_;
  RendererHandle renderer_;
  TextureHandle picture_texture_;
  TextureHandle stretch_texture_;
  std::array<TextureHandle, 3> pointer_textures_;
  std::array<PointerImage, 3> pointer_images_;
  TonePlayer tones_;

  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::filesystem::path start_directory_;
  int next_screenshot_number_ = 1;

  // Input events that came during a pause, waiting for the program to look for input.
  std::deque<SDL_Event> deferred_;
  Uint16 modifiers_ = KMOD_NONE;  // as of the last key event
  // A printable key waits for the text event that follows it: the layout decides the character.
  std::uint16_t pending_key_ = 0;

  // The pointer, in the 640 x 480 coordinates that the window shows.
  int pointer_logical_x_ = 0;
  int pointer_logical_y_ = 0;
  bool pointer_in_picture_ = false;
  bool pointer_visible_ = true;
  runtime::PointerShape pointer_shape_ = runtime::PointerShape::arrow;
  bool system_cursor_shown_ = true;

  // What was presented, and when the next frame may be.
  const Framebuffer* screen_ = nullptr;
  const Framebuffer* shown_screen_ = nullptr;
  std::uint64_t shown_generation_ = 0;
  bool pointer_dirty_ = false;
  bool window_dirty_ = true;
  std::int64_t frame_interval_us_ = 1'000'000 / default_refresh_hz;
  std::int64_t last_present_us_ = std::numeric_limits<std::int64_t>::min() / 2;
  std::int64_t present_cost_us_ = 0;  // a running average
  bool pace_follows_cost_ = true;
  int changes_until_clock_look_ = 1;
  int present_count_ = 0;

  // The picture as converted to ARGB, and the indices it was converted from.
  int picture_height_px_ = 0;
  std::vector<std::uint8_t> converted_indices_;
  std::vector<std::uint32_t> converted_argb_;
  std::array<std::uint32_t, 16> converted_palette_{};
  const Framebuffer* converted_screen_ = nullptr;
  std::uint64_t converted_generation_ = 0;
  bool stretch_stale_ = true;
  int stretch_factor_x_ = 0;
  int stretch_factor_y_ = 0;
  int stretch_height_px_ = 0;
};

bool SdlBackend::open(std::string& error) {
  // The close button becomes the program's own Alt+F4, never an SDL_QUIT on top of it.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Interrupt and terminate signals keep their usual meaning rather than becoming a close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Only what the window needs: the joystick and sensor subsystems turn waiting into polling.
  // Sound starts separately, so that a machine without it still gets its window.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  library_.started = true;
  for (Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE}) {
    SDL_EventState(type, SDL_IGNORE);
  }

  int factor = 1;
  SDL_Rect desktop{};
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0) {
    factor = std::max(1, std::min(desktop.w / picture_width_px, desktop.h / shown_height_px));
  }
  window_.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 picture_width_px * factor, shown_height_px * factor,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), picture_width_px, shown_height_px);
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!renderer_) {
    error = SDL_GetError();
    return false;
  }
  // Whole-factor scaling, letterboxed in a larger window; SDL also brings mouse positions back
  // to these coordinates.
  SDL_RenderSetLogicalSize(renderer_.get(), picture_width_px, shown_height_px);
  SDL_RenderSetIntegerScale(renderer_.get(), SDL_TRUE);

  make_pointer_textures();

  read_refresh_rate();
  std::error_code ignored;
  start_directory_ = std::filesystem::current_path(ignored);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
  return true;
}

void SdlBackend::make_pointer_textures() {
  constexpr runtime::PointerShape shapes[] = {runtime::PointerShape::arrow,
                                              runtime::PointerShape::busy,
                                              runtime::PointerShape::pointing_hand};
  for (std::size_t i = 0; i < pointer_textures_.size(); ++i) {
    PointerImage& image = pointer_images_[i];
    image = pointer_image(shapes[i]);
    pointer_textures_[i].reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                                 SDL_TEXTUREACCESS_STATIC, image.width_px,
                                                 image.height_px));
    if (!pointer_textures_[i]) continue;
    SDL_UpdateTexture(pointer_textures_[i].get(), nullptr, image.argb.data(),
                      image.width_px * static_cast<int>(sizeof(std::uint32_t)));
    SDL_SetTextureBlendMode(pointer_textures_[i].get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(pointer_textures_[i].get(), SDL_ScaleModeNearest);
  }
}

void SdlBackend::read_refresh_rate() {
  SDL_DisplayMode mode{};
  int refresh_hz = 0;
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0) refresh_hz = mode.refresh_rate;
  if (refresh_hz <= 0 && SDL_GetCurrentDisplayMode(
                             std::max(0, SDL_GetWindowDisplayIndex(window_.get())), &mode) == 0) {
    refresh_hz = mode.refresh_rate;
  }
  if (refresh_hz <= 0) refresh_hz = default_refresh_hz;
  frame_interval_us_ = 1'000'000 / refresh_hz;
}

// ---------------------------------------------------------------------------------------------
// Input

bool SdlBackend::poll(InputState& input, std::int64_t idle_wait_us) {
  bool came = false;
  while (!deferred_.empty()) {
    came = take(deferred_.front(), input) || came;
    deferred_.pop_front();
  }
  SDL_Event event;
  while (SDL_PollEvent(&event)) came = take(event, input) || came;
  if (!came && idle_wait_us > 0) {
    std::int64_t until_us = now_us() + idle_wait_us;
    for (std::int64_t now = now_us(); !came && now < until_us; now = now_us()) {
      present_if_due();
      tones_.keep_up(now);
      wait_for_event(std::min(until_us - now, wake_within_us()), &input, came);
    }
  }
  finish_key(input);
  present_if_due();
  tones_.keep_up(now_us());
  return came;
}

void SdlBackend::sleep_until(std::int64_t until_us) {
  // Whatever is waiting is taken off SDL's queue at once, so that the wait below really waits.
  SDL_Event event;
  while (SDL_PollEvent(&event)) keep_for_later(event);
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
  if (!SDL_WaitEventTimeout(&event, wait_ms(wait_us))) return;
  do {
    if (input != nullptr) {
      came = take(event, *input) || came;
    } else {
      keep_for_later(event);
    }
  } while (SDL_PollEvent(&event));
}

// The next moment the backend itself has something to do: a frame held back by the pace,
// more of a long tone to queue.
std::int64_t SdlBackend::wake_within_us() {
  std::int64_t within = tones_.keep_up_within_us();
  bool hidden =
      (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
  if (needs_present() && !hidden) within = std::min(within, next_present_us() - now_us());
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
      follow_pointer(event.motion.x, event.motion.y);
      if (!deferred_.empty() && deferred_.back().type == SDL_MOUSEMOTION) {
        deferred_.back() = event;
        return;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      renderer_reset(event.type);
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_QUIT:
      break;
    default:
      return;
  }
  deferred_.push_back(event);
}

bool SdlBackend::take(const SDL_Event& event, InputState& input) {
  if (event.type != SDL_TEXTINPUT) finish_key(input);
  switch (event.type) {
    case SDL_KEYDOWN:
      return take_key_down(event.key, input);
    case SDL_KEYUP:
      modifiers_ = event.key.keysym.mod;
      return false;
    case SDL_TEXTINPUT:
      return take_text(event.text.text, input);
    case SDL_MOUSEMOTION:
      return take_motion(event.motion.x, event.motion.y, input);
    case SDL_MOUSEBUTTONDOWN: {
      int bit = button_bit(event.button.button);
      PicturePoint point = picture_point(event.button.x, event.button.y);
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
    case SDL_QUIT:
      input.keys.push_back(close_key_word);
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        input.keys.push_back(close_key_word);
        return true;
      }
      note_window_event(event.window);
      return false;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      renderer_reset(event.type);
      return false;
    default:
      return false;
  }
}

bool SdlBackend::take_key_down(const SDL_KeyboardEvent& key, InputState& input) {
  modifiers_ = key.keysym.mod;
  KeyModifiers modifiers;
  modifiers.shift = (modifiers_ & KMOD_SHIFT) != 0;
  modifiers.ctrl = (modifiers_ & KMOD_CTRL) != 0;
  modifiers.alt = (modifiers_ & KMOD_ALT) != 0;
  modifiers.caps_lock = (modifiers_ & KMOD_CAPS) != 0;
  modifiers.num_lock = (modifiers_ & KMOD_NUM) != 0;

  if (key.keysym.scancode == SDL_SCANCODE_RETURN && modifiers.alt && !modifiers.ctrl) {
    if (key.repeat == 0) toggle_full_screen();
    return false;
  }
  if (key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
    if (key.repeat == 0) write_screenshot();
    return false;
  }
  PcKey pc_key = pc_key_of_scancode(key.keysym.scancode);
  std::uint16_t word = bios_key_word(pc_key.scan_code, modifiers, pc_key.block);
  if (word == 0) return false;
  int character = word & 0xFF;
  if (!modifiers.alt && !modifiers.ctrl && character >= 0x20 && character < 0x7F) {
    pending_key_ = word;
  } else {
    input.keys.push_back(word);
  }
  return true;
}

// Characters typed as text. The key event has come first: where the text is the character the
// US key gives, the key's own word stands; where the layout gave another (a German Z, an o with
// umlaut, a compose sequence) the text's characters are typed instead, each as the key word of
// its CP437 byte.
bool SdlBackend::take_text(const char* text, InputState& input) {
  std::uint16_t pending = std::exchange(pending_key_, 0);
  // Alt and Ctrl combinations are keys, whatever text the system makes of them.
  if ((modifiers_ & (KMOD_ALT | KMOD_CTRL)) != 0) {
    if (pending != 0) input.keys.push_back(pending);
    return pending != 0;
  }
  std::vector<char32_t> points = code_points_of(text);
  if (pending != 0 && points.size() == 1 && points[0] == static_cast<char32_t>(pending & 0xFF)) {
    input.keys.push_back(pending);
    return true;
  }
  bool came = pending != 0;
  for (char32_t point : points) {
    int byte = cp437_of_unicode(point);
    if (byte < 0) {
      platform::machine().bell();
      continue;
    }
    input.keys.push_back(key_word_of_character(static_cast<std::uint8_t>(byte)));
    came = true;
  }
  return came;
}

// A printable key whose text never came (a dead key, text input switched off) is typed as the
// US key.
void SdlBackend::finish_key(InputState& input) {
  if (pending_key_ == 0) return;
  input.keys.push_back(pending_key_);
  pending_key_ = 0;
}

SdlBackend::PicturePoint SdlBackend::picture_point(int logical_x, int logical_y) const {
  int height_px = screen_ != nullptr ? screen_->height() : shown_height_px;
  PicturePoint point;
  point.inside = logical_x >= 0 && logical_x < picture_width_px && logical_y >= 0 &&
                 logical_y < shown_height_px;
  point.x = std::clamp(logical_x, 0, picture_width_px - 1);
  point.y = std::clamp(logical_y, 0, shown_height_px - 1) * height_px / shown_height_px;
  return point;
}

bool SdlBackend::take_motion(int logical_x, int logical_y, InputState& input) {
  follow_pointer(logical_x, logical_y);
  PicturePoint point = picture_point(logical_x, logical_y);
  if (point.x == input.mouse_x && point.y == input.mouse_y) return false;
  input.mouse_x = point.x;
  input.mouse_y = point.y;
  return true;
}

void SdlBackend::follow_pointer(int logical_x, int logical_y) {
  bool inside = picture_point(logical_x, logical_y).inside;
  if (logical_x != pointer_logical_x_ || logical_y != pointer_logical_y_ ||
      inside != pointer_in_picture_) {
    pointer_dirty_ = true;
  }
  pointer_logical_x_ = logical_x;
  pointer_logical_y_ = logical_y;
  pointer_in_picture_ = inside;
  // Over the picture the program's own pointer is shown; over the bars around it, the host's.
  if (inside == system_cursor_shown_) {
    system_cursor_shown_ = !inside;
    SDL_ShowCursor(system_cursor_shown_ ? SDL_ENABLE : SDL_DISABLE);
  }
}

void SdlBackend::note_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_LEAVE:
      pointer_in_picture_ = false;
      pointer_dirty_ = true;
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      read_refresh_rate();
      window_dirty_ = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window_dirty_ = true;
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// The window

void SdlBackend::toggle_full_screen() {
  bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
              SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  window_dirty_ = true;
}

void SdlBackend::write_screenshot() {
  if (screen_ == nullptr) return;
  std::filesystem::path path;
  std::error_code error;
  do {
    char name[32];
    std::snprintf(name, sizeof name, "kelmar-%03d.png", next_screenshot_number_++);
    path = start_directory_ / name;
  } while (std::filesystem::exists(path, error));
  if (!write_png(path.string(), *screen_)) {
    std::fprintf(stderr, "kelmar: cannot write the screenshot %s\n", path.string().c_str());
  }
}

// ---------------------------------------------------------------------------------------------
// Presenting

void SdlBackend::frame_changed(const Framebuffer& screen) {
  screen_ = &screen;
  if (!needs_present()) return;
  if (--changes_until_clock_look_ > 0) return;
  changes_until_clock_look_ = changes_per_clock_look;
  present_if_due(Pace::drawing);
}

void SdlBackend::pointer_changed(runtime::PointerShape shape, bool visible) {
  if (shape == pointer_shape_ && visible == pointer_visible_) return;
  pointer_shape_ = shape;
  pointer_visible_ = visible;
  pointer_dirty_ = true;
}

void SdlBackend::present_if_due(Pace pace) {
  if (!needs_present()) return;
  std::int64_t now = now_us();
  if (now < next_present_us(pace)) return;
  if ((SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
    return;
  }
  compose();
  SDL_RenderPresent(renderer_.get());
  shown_screen_ = screen_;
  shown_generation_ = screen_->generation();
  pointer_dirty_ = false;
  window_dirty_ = false;
  last_present_us_ = now;
  present_cost_us_ = (3 * present_cost_us_ + (now_us() - now)) / 4;
  ++present_count_;
}

void SdlBackend::compose() {
  SDL_Renderer* renderer = renderer_.get();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (screen_ == nullptr) return;
  update_picture_texture(*screen_);
  SDL_Rect shown{0, 0, picture_width_px, shown_height_px};
  if (picture_height_px_ == shown_height_px) {
    SDL_RenderCopy(renderer, picture_texture_.get(), nullptr, &shown);
  } else if (SDL_Texture* stretched = stretched_texture()) {
    if (stretch_stale_) {
      SDL_SetRenderTarget(renderer, stretched);
      SDL_RenderCopy(renderer, picture_texture_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      stretch_stale_ = false;
    }
    SDL_RenderCopy(renderer, stretched, nullptr, &shown);
  } else {
    SDL_SetTextureScaleMode(picture_texture_.get(), SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer, picture_texture_.get(), nullptr, &shown);
  }

  if (pointer_visible_ && pointer_in_picture_) {
    std::size_t index = pointer_shape_ == runtime::PointerShape::busy            ? 1
                        : pointer_shape_ == runtime::PointerShape::pointing_hand ? 2
                                                                                 : 0;
    const PointerImage& image = pointer_images_[index];
    SDL_Rect place{pointer_logical_x_ - image.hot_x_px, pointer_logical_y_ - image.hot_y_px,
                   image.width_px, image.height_px};
    SDL_RenderCopy(renderer, pointer_textures_[index].get(), nullptr, &place);
  }
}

// The renderer lost what its target textures held, or (a lost device) every texture: they are
// filled, or made, again for the next frame.
void SdlBackend::renderer_reset(Uint32 event_type) {
  stretch_stale_ = true;
  window_dirty_ = true;
  if (event_type != SDL_RENDER_DEVICE_RESET) return;
  picture_texture_.reset();
  stretch_texture_.reset();
  make_pointer_textures();
}

// Converts the rows that changed since the last frame through the palette, and sends only
// those to the texture: a status line redrawn for every record costs a few rows a frame.
void SdlBackend::update_picture_texture(const Framebuffer& screen) {
  int width_px = screen.width();
  int height_px = screen.height();
  bool everything = false;
  if (!picture_texture_ || height_px != picture_height_px_ ||
      converted_indices_.size() != static_cast<std::size_t>(width_px) * height_px) {
    picture_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, width_px, height_px));
    if (!picture_texture_) return;
    SDL_SetTextureScaleMode(picture_texture_.get(), SDL_ScaleModeNearest);
    picture_height_px_ = height_px;
    converted_indices_.assign(static_cast<std::size_t>(width_px) * height_px, 0);
    converted_argb_.assign(converted_indices_.size(), 0);
    everything = true;
  }
  std::array<std::uint32_t, 16> palette;
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = argb_of(screen.palette()[i]);
  if (palette != converted_palette_) {
    converted_palette_ = palette;
    everything = true;
  }
  if (!everything && &screen == converted_screen_ && screen.generation() == converted_generation_) {
    return;
  }
  converted_screen_ = &screen;
  converted_generation_ = screen.generation();

  int first_row = height_px;
  int last_row = -1;
  for (int y = 0; y < height_px; ++y) {
    const std::uint8_t* row = screen.row(y);
    std::uint8_t* converted = &converted_indices_[static_cast<std::size_t>(y) * width_px];
    if (!everything && std::memcmp(row, converted, width_px) == 0) continue;
    std::memcpy(converted, row, width_px);
    std::uint32_t* argb = &converted_argb_[static_cast<std::size_t>(y) * width_px];
    for (int x = 0; x < width_px; ++x) argb[x] = palette[row[x] & 0x0F];
    first_row = std::min(first_row, y);
    last_row = y;
  }
  if (last_row < first_row) return;
  SDL_Rect rows{0, first_row, width_px, last_row - first_row + 1};
  SDL_UpdateTexture(picture_texture_.get(), &rows,
                    &converted_argb_[static_cast<std::size_t>(first_row) * width_px],
                    width_px * static_cast<int>(sizeof(std::uint32_t)));
  stretch_stale_ = true;
}

// The 350- and 400-row pictures reach 4:3 in two steps: by whole factors with nearest
// sampling into this texture, at least as large as the rectangle shown, then linearly down
// onto it. Only the boundaries between rows blend; the picture stays sharp.
SDL_Texture* SdlBackend::stretched_texture() {
  if (!SDL_RenderTargetSupported(renderer_.get())) return nullptr;
  float scale_x = 1;
  float scale_y = 1;
  SDL_RenderGetScale(renderer_.get(), &scale_x, &scale_y);
  int scale = std::max(1, static_cast<int>(scale_y));
  int factor_x = scale;
  int factor_y = (shown_height_px * scale + picture_height_px_ - 1) / picture_height_px_;
  if (stretch_texture_ && factor_x == stretch_factor_x_ && factor_y == stretch_factor_y_ &&
      picture_height_px_ == stretch_height_px_) {
    return stretch_texture_.get();
  }
  stretch_texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, picture_width_px * factor_x,
                                           picture_height_px_ * factor_y));
  if (!stretch_texture_) return nullptr;
  SDL_SetTextureScaleMode(stretch_texture_.get(), SDL_ScaleModeLinear);
  stretch_factor_x_ = factor_x;
  stretch_factor_y_ = factor_y;
  stretch_height_px_ = picture_height_px_;
  stretch_stale_ = true;
  return stretch_texture_.get();
}

WindowPixels SdlBackend::read_pixels() {
  compose();
  // The bars around the picture lie outside the logical viewport, which is all a read takes.
  SDL_RenderSetLogicalSize(renderer_.get(), 0, 0);
  WindowPixels pixels;
  SDL_GetRendererOutputSize(renderer_.get(), &pixels.width_px, &pixels.height_px);
  pixels.argb.resize(static_cast<std::size_t>(pixels.width_px) * pixels.height_px);
  SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.argb.data(),
                       pixels.width_px * static_cast<int>(sizeof(std::uint32_t)));
  SDL_RenderSetLogicalSize(renderer_.get(), picture_width_px, shown_height_px);
  return pixels;
}

SdlBackend& sdl_backend(Backend& backend) {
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

std::unique_ptr<Backend> make_sdl_backend(std::string& error) {
  auto backend = std::make_unique<sdl::SdlBackend>();
  if (!backend->open(error)) return nullptr;
  return backend;
}

}  // namespace platform
