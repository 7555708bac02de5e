#pragma once
// Where the picture lies in the window's output. Every mode fills one 4:3 rectangle, as a
// monitor showed it: the 640 x 480 picture as it is, the 350- and 400-row ones stretched.

#include "platform/sdl/private/pointer_shapes.h"
#include "platform/window_setup.h"

namespace platform::sdl {

inline constexpr int shown_width_px = 640;
inline constexpr int shown_height_px = 480;

struct Rect {
  int x_px = 0;
  int y_px = 0;
  int width_px = 0;
  int height_px = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The rectangle that shows the picture, whatever its mode, on a renderer output of the given
// size, centred: sharp, the largest 4:3 rectangle that fits; integer, 640 x 480 times the
// largest whole factor that fits, or, on an output smaller than 640 x 480, the largest 4:3
// rectangle that fits.
Rect picture_place(int output_width_px, int output_height_px, PictureScale scale);

// Where a pointer whose hot spot is at output pixel (x, y) is drawn, scaled as the picture.
Rect pointer_place(const Rect& picture, int x_px, int y_px, const PointerImage& image);

}  // namespace platform::sdl
