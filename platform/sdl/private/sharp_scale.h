#pragma once
// The sharp scale: the picture onto a place that is no whole multiple of it, each window pixel
// coloured by the picture pixels it covers, in their shares. Where the place is at least as
// large as the picture, a window pixel covers at most two picture pixels: it is blended only
// where it lies across the edge between them, every pixel wholly inside a picture pixel shows
// that pixel's own colour, and no picture pixel is lost. (An integer enlargement with nearest
// pixels followed by a smooth scale comes to the same, done exactly in one step.)

#include <cstdint>
#include <vector>

namespace platform::sdl {

// How one axis of the picture falls on the window: for each window pixel, the picture pixel
// it begins in and the share of the next one (0 to 256), which it reaches into.
struct AxisTaps {
  std::vector<int> first;
  std::vector<std::uint16_t> next_share;
};

inline constexpr std::uint16_t whole_share = 256;

AxisTaps axis_taps(int picture_px, int place_px);

// The window pixel's colour from two picture pixels (0xAARRGGBB) and the share of the second.
std::uint32_t blend(std::uint32_t first, std::uint32_t next, std::uint16_t next_share);

// Scales the rows first_row..last_row (window pixels, inclusive) of the place from the picture
// (row-major ARGB, picture_width_px a row) into `out` (place_width_px a row).
void scale_rows(const std::vector<std::uint32_t>& picture, int picture_width_px,
                const AxisTaps& across, const AxisTaps& down, int first_row, int last_row,
                std::vector<std::uint32_t>& out);

}  // namespace platform::sdl
