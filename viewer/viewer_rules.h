#pragma once
// The text viewer's rules as plain functions over its state: where each scroll action takes
// the first shown line or the column offset and the sliders, how large the sliders are, and
// which characters of a line are shown. They need no window and no screen.

#include <cstdint>
#include <string_view>

#include "app/runtime/screen.h"

namespace viewer {

inline constexpr int line_pitch_px = 14;
inline constexpr int first_line_y = line_pitch_px + 2;
inline constexpr int left_margin_px = 4;
inline constexpr int character_width_px = 8;
inline constexpr std::int32_t page_lines = 18;
inline constexpr std::int32_t line_width = 75;
inline constexpr std::int32_t page_columns = line_width / 2;
inline constexpr int slider_scale = 1000;

struct ViewerState {
  std::int32_t line_count = 0;  // the record count n: line k is record slot k
  std::int32_t top_line = 0;
  std::int32_t column_offset = 0;
  int vertical_position = 0;  // the slider positions last given to the window
  int horizontal_position = 0;
};

enum class ScrollAction {
  line_up,
  line_down,
  page_up,
  page_down,
  first_line,
  last_line,
  vertical_slider,  // to the position carried with it
  column_left,
  column_right,
  page_left,
  page_right,
  horizontal_slider,
};

// The state after a scroll action; `position` is the slider position a slider action carries.
// With no lines at all every vertical action leaves the first line and the slider where they
// were, so that nothing is divided by the count.
ViewerState scrolled(ViewerState state, ScrollAction action, int position = 0);

struct SliderSizes {
  int vertical = slider_scale;
  int horizontal = slider_scale;
};

// The sliders' share of their bars for a frame: the rows and the columns that it shows against
// the lines and the line width. Above the scale when everything fits; the window takes that as
// a full-length slider, and so is an empty text shown.
SliderSizes slider_sizes(runtime::Rect frame, std::int32_t line_count);

// The characters of a shown line for a work area `width_px` wide: from the column offset,
// as many as fit with one cell to spare, fewer when the line is shorter.
std::string_view shown_part(std::string_view line, std::int32_t column_offset, int width_px);

// How many lines a redraw writes in a work area `height_px` high from the top line: the first
// is always written, every further one while its text row lies within the height.
std::int32_t shown_line_count(const ViewerState& state, int height_px);

}  // namespace viewer
