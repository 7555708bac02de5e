#pragma once

#include <cstdint>
#include <vector>

#include "app/runtime.h"

namespace platform::sdl {

// A pointer drawn over the picture: white with a black outline, ARGB with transparent pixels
// around it; the hot spot is the pixel that points.
struct PointerImage {
  int width_px = 0;
  int height_px = 0;
  int hot_x_px = 0;
  int hot_y_px = 0;
  std::vector<std::uint32_t> argb;
};

PointerImage pointer_image(runtime::PointerShape shape);

}  // namespace platform::sdl
