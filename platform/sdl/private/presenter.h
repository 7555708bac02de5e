#pragma once
// Presenting: the framebuffer through its palette into a texture, enlarged with nearest pixels
// where its place is a whole multiple of it, and by the sharp scale elsewhere (the window
// filled at 4:3, the 350- and 400-row modes), placed whole and centred on whatever output the
// window system grants, the pointer over it; frames paced at the display's rate.

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "app/runtime.h"
#include "platform/graphics/framebuffer.h"
#include "platform/sdl/private/picture_place.h"
#include "platform/sdl/private/pointer_shapes.h"
#include "platform/sdl/private/sdl_handles.h"
#include "platform/sdl/private/sharp_scale.h"

namespace platform::sdl {

inline constexpr int default_refresh_hz = 60;

// Whether the program waits for input, when a frame should come as soon as the display
// takes one, or is busy drawing.
enum class Pace { waiting, drawing };

struct Pacing {
  std::int64_t frame_interval_us = 1'000'000 / default_refresh_hz;
  std::int64_t last_present_us = std::numeric_limits<std::int64_t>::min() / 2;
  std::int64_t present_cost_us = 0;  // a running average
  bool follows_cost = true;          // off when a test sets the pace
};

// The earliest moment of the next frame: a frame interval after the last one; while drawing at
// most five frames a second; where presenting is slow, spaced so that it takes a small share
// of the time (never slower than a few frames a second).
std::int64_t next_present_us(const Pacing& pacing, Pace pace);

// The pointer as presenting draws it: its hot spot at an output pixel.
struct PointerOverlay {
  bool shown = false;
  runtime::PointerShape shape = runtime::PointerShape::arrow;
  int x_px = 0;
  int y_px = 0;
};

class Presenter {
 public:
  // The renderer must outlive the presenter.
  Presenter(SDL_Renderer* renderer, PictureScale scale);

  // What changed since the last frame.
  void screen_changed(const Framebuffer& screen) { screen_ = &screen; }
  void pointer_changed() { pointer_dirty_ = true; }
  void window_changed() { window_dirty_ = true; }
  bool needs_present() const {
    return screen_ != nullptr && (screen_->generation() != shown_generation_ ||
                                  screen_ != shown_screen_ || pointer_dirty_ || window_dirty_);
  }

  // Draws the frame onto the renderer, placed by the renderer's present output size.
  void compose(const PointerOverlay& pointer);
  // Shows the composed frame; started_us and ended_us time it for the pace.
  void present(std::int64_t started_us, std::int64_t ended_us);

  // The renderer lost what its target textures held, or (a lost device) every texture.
  void renderer_reset(Uint32 event_type);

  // Where the last frame put the picture, in output pixels.
  const Rect& place() const { return place_; }
  const Framebuffer* screen() const { return screen_; }
  Pacing& pacing() { return pacing_; }
  const Pacing& pacing() const { return pacing_; }
  int present_count() const { return present_count_; }

 private:
  // Picture rows, first to last; empty when first > last.
  struct Rows {
    int first = 0;
    int last = -1;
    void add(int from, int to) {
      if (first > last) {
        first = from;
        last = to;
      } else {
        first = std::min(first, from);
        last = std::max(last, to);
      }
    }
  };

  void make_pointer_textures();
  void convert_picture(const Framebuffer& screen);
  SDL_Texture* picture_texture();
  SDL_Texture* scaled_texture();

  SDL_Renderer* renderer_;
  PictureScale scale_;
  TextureHandle picture_texture_;  // the picture at its own size
  TextureHandle scaled_texture_;   // at the size of its place, by the sharp scale
  std::array<TextureHandle, 3> pointer_textures_;
  std::array<PointerImage, 3> pointer_images_;

  // What was presented, and when.
  const Framebuffer* screen_ = nullptr;
  const Framebuffer* shown_screen_ = nullptr;
  std::uint64_t shown_generation_ = 0;
  bool pointer_dirty_ = false;
  bool window_dirty_ = true;
  Rect place_;
  Pacing pacing_;
  int present_count_ = 0;

  // The picture as converted to ARGB, and the indices it was converted from.
  int picture_height_px_ = 0;
  std::vector<std::uint8_t> converted_indices_;
  std::vector<std::uint32_t> converted_argb_;
  std::array<std::uint32_t, 16> converted_palette_{};
  const Framebuffer* converted_screen_ = nullptr;
  std::uint64_t converted_generation_ = 0;
  // What of the converted picture each texture has not taken yet.
  Rows texture_stale_;
  Rows scaled_stale_;
  // The sharp scale onto the place the scaled texture was made for.
  Rect scaled_place_;
  int scaled_picture_height_px_ = 0;
  AxisTaps across_;
  AxisTaps down_;
  std::vector<std::uint32_t> scaled_argb_;
};

}  // namespace platform::sdl
