#pragma once
// What the tests of the window look at. Each takes a backend made by make_sdl_backend.

#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace platform::sdl {

// The window's picture as presenting draws it, pointer included, read back from the renderer.
struct WindowPixels {
  int width_px = 0;
  int height_px = 0;
  std::vector<std::uint32_t> argb;  // row-major
  std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width_px + x]; }
};
WindowPixels read_window_pixels(Backend& backend);

std::uint32_t window_id(Backend& backend);
int present_count(Backend& backend);
// Presenting is paced at the display's rate; tests set the pace.
void set_frame_interval_us(Backend& backend, std::int64_t interval_us);
bool sound_device_open(Backend& backend);
bool sound_unavailable(Backend& backend);
std::uint32_t queued_sound_bytes(Backend& backend);

}  // namespace platform::sdl
