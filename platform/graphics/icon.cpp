#include "platform/graphics/icon.h"

#include "platform/graphics/font.h"

namespace platform {
namespace {

constexpr std::uint32_t blue = 0xFF0000AA;
constexpr std::uint32_t yellow = 0xFFFFFF55;

// The 16 x 16 design: true where the letter is.
std::vector<bool> design() {
  std::vector<bool> set(static_cast<std::size_t>(icon_design_px) * icon_design_px, false);
  auto rows = glyph(16, 'K');
  for (int row = 0; row < icon_design_px; ++row) {
    for (int column = 0; column < 8; ++column) {
      if ((rows[row] & (0x80 >> column)) == 0) continue;
      // Bold as the program draws it: the glyph and itself one pixel to the right.
      set[row * icon_design_px + 4 + column] = true;
      set[row * icon_design_px + 5 + column] = true;
    }
  }
  return set;
}

}  // namespace

std::vector<std::uint32_t> icon_argb(int size_px) {
  const int scale = size_px / icon_design_px;
  std::vector<bool> letter = design();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size_px) * size_px);
  for (int y = 0; y < size_px; ++y) {
    for (int x = 0; x < size_px; ++x) {
      bool set = letter[(y / scale) * icon_design_px + x / scale];
      pixels[static_cast<std::size_t>(y) * size_px + x] = set ? yellow : blue;
    }
  }
  return pixels;
}

}  // namespace platform
