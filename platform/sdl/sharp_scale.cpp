/*
 * Stretches a picture of 32-bit pixels to the size it takes in the window, keeping edges sharp by
 * mixing only window pixels that straddle a picture pixel boundary. The geometry is worked out
 * once per axis as tables, and the row scaler then applies them, across first and then down. The
 * tables also carry the bounds check: a non-zero share promises that the following column or row
 * exists.
 */
#include "platform/sdl/private/sharp_scale.h"

#include <algorithm>
#include <cstddef>

namespace platform::sdl {

AxisTaps axis_taps(int picture_px, int place_px) {
  AxisTaps taps;
  taps.first.resize(static_cast<std::size_t>(std::max(place_px, 0)));
  taps.next_share.resize(taps.first.size());
  for (int i = 0; i < place_px; ++i) {
    auto index = static_cast<std::size_t>(i);
    if (place_px < picture_px) {
      // Smaller than the picture (a display smaller than 640 x 480): the pixel under the middle.
      taps.first[index] = static_cast<int>((2LL * i + 1) * picture_px / (2LL * place_px));
      continue;
    }
    // In picture pixels the window pixel spans [i, i + 1) x picture / place.
    long long begins = static_cast<long long>(i) * picture_px;
    int first = static_cast<int>(begins / place_px);
    // How far the window pixel reaches past its first picture pixel, in units where its whole
    // width is picture_px. Stretching 2 to 3, pixel 1 gives 4 - 3 = 1 out of 2, an even mix.
    long long beyond = static_cast<long long>(i + 1) * picture_px - (first + 1LL) * place_px;
    taps.first[index] = first;
    if (beyond > 0 && first + 1 < picture_px) {
      taps.next_share[index] =
          static_cast<std::uint16_t>((beyond * whole_share + picture_px / 2) / picture_px);
    }
  }
  return taps;
}

std::uint32_t blend(std::uint32_t first, std::uint32_t next, std::uint16_t next_share) {
  if (next_share == 0 || first == next) return first;
  std::uint32_t first_share = whole_share - next_share;
  std::uint32_t mixed = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    std::uint32_t a = (first >> shift) & 0xFF;
    std::uint32_t b = (next >> shift) & 0xFF;
    // The two shares add up to whole_share, so a channel cannot exceed 255 and spill into its
    // neighbour.
    mixed |= ((a * first_share + b * next_share + whole_share / 2) / whole_share) << shift;
  }
  return mixed;
}

// Both row bounds are inclusive; out must already reach through last_row, and its other rows stay
// untouched.
void scale_rows(const std::vector<std::uint32_t>& picture, int picture_width_px,
                const AxisTaps& across, const AxisTaps& down, int first_row, int last_row,
                std::vector<std::uint32_t>& out) {
  const std::size_t place_width_px = across.first.size();
  std::vector<std::uint32_t> upper(place_width_px);
  std::vector<std::uint32_t> lower(place_width_px);
  // A picture row scaled across, kept while the window rows that take it follow one another.
  int upper_row = -1;
  int lower_row = -1;
  auto scale_across = [&](int row, std::vector<std::uint32_t>& into) {
    const std::uint32_t* source = &picture[static_cast<std::size_t>(row) * picture_width_px];
    for (std::size_t x = 0; x < place_width_px; ++x) {
      int column = across.first[x];
      std::uint16_t share = across.next_share[x];
      into[x] = share == 0 ? source[column] : blend(source[column], source[column + 1], share);
    }
  };
  for (int y = first_row; y <= last_row; ++y) {
    int row = down.first[static_cast<std::size_t>(y)];
    std::uint16_t share = down.next_share[static_cast<std::size_t>(y)];
    if (upper_row != row) {
      // Moving down one picture row, the old lower row becomes the upper: swapping saves scaling
      // it again.
      if (lower_row == row) {
        std::swap(upper, lower);
        std::swap(upper_row, lower_row);
      } else {
        scale_across(row, upper);
        upper_row = row;
      }
    }
    std::uint32_t* target = &out[static_cast<std::size_t>(y) * place_width_px];
    if (share == 0) {
      std::copy(upper.begin(), upper.end(), target);
      continue;
    }
    if (lower_row != row + 1) {
      scale_across(row + 1, lower);
      lower_row = row + 1;
    }
    for (std::size_t x = 0; x < place_width_px; ++x) target[x] = blend(upper[x], lower[x], share);
  }
}

}  // namespace platform::sdl
