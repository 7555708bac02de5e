#pragma once
// The program's icon, drawn from its own picture: the bold "K" of the 8 x 16 font in the menu
// bar's yellow on its blue. The installed icons and the window's icon are this one drawing.

#include <cstdint>
#include <vector>

namespace platform {

// The 16 x 16 design is enlarged by whole factors only.
inline constexpr int icon_design_px = 16;

// The icon at size_px x size_px (a multiple of icon_design_px), row-major, each pixel
// 0xAARRGGBB and opaque.
std::vector<std::uint32_t> icon_argb(int size_px);

}  // namespace platform
