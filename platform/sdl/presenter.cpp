/*
 * Turns a 16-colour framebuffer into textures and shows them with the pointer on top, redoing only
 * the work a change calls for. compose takes the place from the renderer, has convert_picture
 * bring the ARGB copy up to date, and picks either the picture at its own size or a copy scaled to
 * the place. Each of these two textures keeps its own span of stale rows and uploads it when next
 * chosen. present comes after compose: it shows the frame and records the screen, generation and
 * timing that needs_present and next_present_us work from.
 */
#include "platform/sdl/private/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/sdl/private/sdl_api.h"

namespace platform::sdl {
namespace {

// Where presenting is slow (a renderer without a graphics card), frames are spaced so that
// presenting takes at most a sixteenth of the time of a long run of drawing; never slower
// than a few frames a second, though.
constexpr std::int64_t frames_per_present_cost = 16;
constexpr std::int64_t slowest_pace_us = 200'000;
// While the program draws without waiting for input (a search showing each record number),
// five frames a second show the progress; more would take time from the drawing where
// presenting costs milliseconds.
constexpr std::int64_t drawing_frame_interval_us = 200'000;

std::uint32_t argb_of(runtime::Rgb colour) {
  return 0xFF000000u | std::uint32_t{colour.red} << 16 | std::uint32_t{colour.green} << 8 |
         colour.blue;
}

SDL_Rect sdl_rect(const Rect& rect) {
  return {rect.x_px, rect.y_px, rect.width_px, rect.height_px};
}

}  // namespace

std::int64_t next_present_us(const Pacing& pacing, Pace pace) {
  std::int64_t interval_us = pacing.frame_interval_us;
  if (pace == Pace::drawing) interval_us = std::max(interval_us, drawing_frame_interval_us);
  if (pacing.follows_cost) {
    // The cap bounds the cost term alone, so a longer frame interval still stands. A cost of 2,000
    // us asks for 32,000 us between frames; one of 20,000 us would ask for 320,000 and gets
    // 200,000.
    interval_us = std::max(
        interval_us, std::min(pacing.present_cost_us * frames_per_present_cost, slowest_pace_us));
  }
  return pacing.last_present_us + interval_us;
}

Presenter::Presenter(SDL_Renderer* renderer, PictureScale scale)
    : renderer_(renderer), scale_(scale) {
  int output_width_px = 0;
  int output_height_px = 0;
  if (sdl_api().SDL_GetRendererOutputSize(renderer_, &output_width_px, &output_height_px) == 0) {
    place_ = picture_place(output_width_px, output_height_px, scale_);
  }
  make_pointer_textures();
}

void Presenter::make_pointer_textures() {
  // The order must match the indices compose picks: 0 arrow, 1 busy, 2 pointing hand.
  constexpr runtime::PointerShape shapes[] = {runtime::PointerShape::arrow,
                                              runtime::PointerShape::busy,
                                              runtime::PointerShape::pointing_hand};
  for (std::size_t i = 0; i < pointer_textures_.size(); ++i) {
    PointerImage& image = pointer_images_[i];
    image = pointer_image(shapes[i]);
    pointer_textures_[i].reset(sdl_api().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                           SDL_TEXTUREACCESS_STATIC, image.width_px,
                                                           image.height_px));
    if (!pointer_textures_[i]) continue;
    sdl_api().SDL_UpdateTexture(pointer_textures_[i].get(), nullptr, image.argb.data(),
                                image.width_px * static_cast<int>(sizeof(std::uint32_t)));
    sdl_api().SDL_SetTextureBlendMode(pointer_textures_[i].get(), SDL_BLENDMODE_BLEND);
    sdl_api().SDL_SetTextureScaleMode(pointer_textures_[i].get(), SDL_ScaleModeNearest);
  }
}

void Presenter::present(std::int64_t started_us, std::int64_t ended_us) {
  sdl_api().SDL_RenderPresent(renderer_);
  shown_screen_ = screen_;
  // Needs a screen to be set, and one that has not changed since compose: the generation read here
  // is taken as the one on show.
  shown_generation_ = screen_->generation();
  pointer_dirty_ = false;
  window_dirty_ = false;
  // Counted from the start of presenting, so the time presenting takes is part of the interval and
  // not added to it.
  pacing_.last_present_us = started_us;
  // The newest sample weighs a quarter: from 0, two presents of 8,000 us give 2,000 and then
  // 3,500.
  pacing_.present_cost_us = (3 * pacing_.present_cost_us + (ended_us - started_us)) / 4;
  ++present_count_;
}

// The place is taken from the renderer's output at every frame, never from window events: a
// window system may resize the window (full screen without a window manager) without a word.
void Presenter::compose(const PointerOverlay& pointer) {
  // The clear leaves black bars wherever the picture does not reach. If the size query below
  // fails, the previous place stays in use.
  sdl_api().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  sdl_api().SDL_RenderClear(renderer_);
  int output_width_px = 0;
  int output_height_px = 0;
  if (sdl_api().SDL_GetRendererOutputSize(renderer_, &output_width_px, &output_height_px) == 0) {
    place_ = picture_place(output_width_px, output_height_px, scale_);
  }
  if (screen_ == nullptr) return;
  // Must precede the choice of texture, which depends on the picture height set here.
  convert_picture(*screen_);
  SDL_Rect shown = sdl_rect(place_);
  // Cross-multiplying tests for the same factor on both axes without rounding. At 1280 x 960 a
  // 480-row picture passes (960 * 640 = 1280 * 480), while a 400-row one does not and takes the
  // scaled texture.
  bool whole_factor = place_.width_px % shown_width_px == 0 &&
                      place_.height_px * shown_width_px == place_.width_px * picture_height_px_;
  SDL_Texture* picture = whole_factor ? picture_texture() : scaled_texture();
  if (picture != nullptr) sdl_api().SDL_RenderCopy(renderer_, picture, nullptr, &shown);

  if (pointer.shown) {
    std::size_t index = pointer.shape == runtime::PointerShape::busy            ? 1
                        : pointer.shape == runtime::PointerShape::pointing_hand ? 2
                                                                                : 0;
    SDL_Rect drawn =
        sdl_rect(pointer_place(place_, pointer.x_px, pointer.y_px, pointer_images_[index]));
    sdl_api().SDL_RenderCopy(renderer_, pointer_textures_[index].get(), nullptr, &drawn);
  }
}

// Only a device reset drops textures, since none here is a render target. The picture textures are
// made again when compose next asks for them, filled from the converted copy; the pointers have no
// such path and are remade at once.
void Presenter::renderer_reset(Uint32 event_type) {
  window_dirty_ = true;
  if (event_type != SDL_RENDER_DEVICE_RESET) return;
  picture_texture_.reset();
  scaled_texture_.reset();
  make_pointer_textures();
}

// Converts the rows that changed since the last frame through the palette: a status line
// redrawn for every record costs a few rows a frame, in the textures too.
void Presenter::convert_picture(const Framebuffer& screen) {
  int width_px = screen.width();
  int height_px = screen.height();
  bool everything = false;
  if (height_px != picture_height_px_ ||
      converted_indices_.size() != static_cast<std::size_t>(width_px) * height_px) {
    picture_height_px_ = height_px;
    converted_indices_.assign(static_cast<std::size_t>(width_px) * height_px, 0);
    converted_argb_.assign(converted_indices_.size(), 0);
    // A texture's height is fixed when it is made. The scaled texture needs no reset here, as
    // scaled_texture compares the height itself.
    picture_texture_.reset();
    // The row comparison cannot be relied on now: a row of index 0 would match the zeroed copy and
    // never get its colour.
    everything = true;
  }
  std::array<std::uint32_t, 16> palette;
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = argb_of(screen.palette()[i]);
  // A new palette recolours rows whose indices are unchanged, which the comparison of rows would
  // miss.
  if (palette != converted_palette_) {
    converted_palette_ = palette;
    everything = true;
  }
  // A generation is compared only for the same framebuffer; another one goes through the row
  // comparison even if its number is equal.
  if (!everything && &screen == converted_screen_ && screen.generation() == converted_generation_) {
    return;
  }
  converted_screen_ = &screen;
  converted_generation_ = screen.generation();

  for (int y = 0; y < height_px; ++y) {
    const std::uint8_t* row = screen.row(y);
    std::uint8_t* converted = &converted_indices_[static_cast<std::size_t>(y) * width_px];
    if (!everything && std::memcmp(row, converted, width_px) == 0) continue;
    std::memcpy(converted, row, width_px);
    std::uint32_t* argb = &converted_argb_[static_cast<std::size_t>(y) * width_px];
    for (int x = 0; x < width_px; ++x) argb[x] = palette[row[x] & 0x0F];
    // Both spans grow, though a frame uses one texture at most; the other catches up when it is
    // chosen. A span is a single range, so changes to rows 3 and 300 mark everything between them
    // too.
    texture_stale_.add(y, y);
    scaled_stale_.add(y, y);
  }
}

SDL_Texture* Presenter::picture_texture() {
  int width_px = shown_width_px;
  if (!picture_texture_) {
    picture_texture_.reset(sdl_api().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_STREAMING, width_px,
                                                       picture_height_px_));
    if (!picture_texture_) return nullptr;
    sdl_api().SDL_SetTextureScaleMode(picture_texture_.get(), SDL_ScaleModeNearest);
    sdl_api().SDL_SetTextureBlendMode(picture_texture_.get(), SDL_BLENDMODE_NONE);
    // Replaces the span instead of adding to it: a new texture holds nothing yet, and an older
    // span may belong to another picture height.
    texture_stale_ = {0, picture_height_px_ - 1};
  }
  if (texture_stale_.first <= texture_stale_.last) {
    SDL_Rect rows{0, texture_stale_.first, width_px,
                  texture_stale_.last - texture_stale_.first + 1};
    // The source starts at the first stale row: for rows 10 to 12 that is element 6,400, and three
    // rows are uploaded.
    sdl_api().SDL_UpdateTexture(
        picture_texture_.get(), &rows,
        &converted_argb_[static_cast<std::size_t>(texture_stale_.first) * width_px],
        width_px * static_cast<int>(sizeof(std::uint32_t)));
    texture_stale_ = {};
  }
  return picture_texture_.get();
}

// Scales the picture rows that changed onto the window rows that show them; all of it when
// the place or the mode changed.
SDL_Texture* Presenter::scaled_texture() {
  // A very narrow output can round to an empty place: 1 x 100 gives width 1 and height 0. compose
  // then draws no picture.
  if (place_.width_px <= 0 || place_.height_px <= 0) return nullptr;
  // Only sizes count. A place that merely moved keeps its texture, as the position matters only
  // when compose copies it.
  bool new_place = place_.width_px != scaled_place_.width_px ||
                   place_.height_px != scaled_place_.height_px ||
                   picture_height_px_ != scaled_picture_height_px_;
  if (new_place || !scaled_texture_) {
    scaled_texture_.reset(sdl_api().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, place_.width_px,
                                                      place_.height_px));
    if (!scaled_texture_) return nullptr;
    sdl_api().SDL_SetTextureBlendMode(scaled_texture_.get(), SDL_BLENDMODE_NONE);
    // Recorded only once the texture exists; after a failed creation the null handle makes the
    // next frame try again.
    scaled_place_ = place_;
    scaled_picture_height_px_ = picture_height_px_;
    across_ = axis_taps(shown_width_px, place_.width_px);
    down_ = axis_taps(picture_height_px_, place_.height_px);
    scaled_argb_.assign(static_cast<std::size_t>(place_.width_px) * place_.height_px, 0);
    scaled_stale_ = {0, picture_height_px_ - 1};
  }
  if (scaled_stale_.first <= scaled_stale_.last) {
    // The window rows that take a changed picture row, as their first or as the next.
    const std::vector<int>& row_of = down_.first;
    // A window row blends the picture row it begins in with the next one, so the search starts one
    // row before the change. It relies on the taps being in ascending order. With taps 0, 0, 1, 1,
    // 2, 2 and row 1 changed, first is 0 and last is 3.
    int first = static_cast<int>(
        std::lower_bound(row_of.begin(), row_of.end(), scaled_stale_.first - 1) - row_of.begin());
    int last = static_cast<int>(std::upper_bound(row_of.begin(), row_of.end(), scaled_stale_.last) -
                                row_of.begin()) -
               1;
    // On a place much smaller than the picture, no window row may take the change: with taps 0, 4,
    // 8 and row 2 changed, first is 1 and last 0, and nothing is uploaded.
    if (first <= last) {
      scale_rows(converted_argb_, shown_width_px, across_, down_, first, last, scaled_argb_);
      SDL_Rect rows{0, first, place_.width_px, last - first + 1};
      sdl_api().SDL_UpdateTexture(scaled_texture_.get(), &rows,
                                  &scaled_argb_[static_cast<std::size_t>(first) * place_.width_px],
                                  place_.width_px * static_cast<int>(sizeof(std::uint32_t)));
    }
    scaled_stale_ = {};
  }
  return scaled_texture_.get();
}

}  // namespace platform::sdl
