/*
 * Fits the picture into an output by integer arithmetic, then sizes and places the pointer by the
 * ratio of that rectangle's width to 640.
 */
#include "platform/sdl/private/picture_place.h"

#include <algorithm>

namespace platform::sdl {

Rect picture_place(int output_width_px, int output_height_px, PictureScale scale) {
  Rect place;
  // On 1920 x 1080 the factor is min(3, 2) = 2, giving 1280 x 960 at (320, 60); a factor of 0
  // falls through to the fitted branches.
  int factor = std::min(output_width_px / shown_width_px, output_height_px / shown_height_px);
  if (factor >= 1 && scale == PictureScale::integer) {
    place.width_px = shown_width_px * factor;
    place.height_px = shown_height_px * factor;
  } else if (output_width_px * shown_height_px <= output_height_px * shown_width_px) {
    place.width_px = std::max(output_width_px, 0);
    place.height_px = place.width_px * shown_height_px / shown_width_px;
  } else {
    place.height_px = std::max(output_height_px, 0);
    place.width_px = place.height_px * shown_width_px / shown_height_px;
  }
  place.x_px = (output_width_px - place.width_px) / 2;
  place.y_px = (output_height_px - place.height_px) / 2;
  return place;
}

Rect pointer_place(const Rect& picture, int x_px, int y_px, const PointerImage& image) {
  // The width ratio serves both axes, as the place is 4:3.
  auto scaled = [&](int length) { return length * picture.width_px / shown_width_px; };
  return {x_px - scaled(image.hot_x_px), y_px - scaled(image.hot_y_px), scaled(image.width_px),
          scaled(image.height_px)};
}

}  // namespace platform::sdl
