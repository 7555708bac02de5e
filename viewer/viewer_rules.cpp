/*
 * Computes the viewer's scrolling and fitting with integer arithmetic alone. A scroll action goes
 * to the vertical or the sideways rule, which moves the first line or column within its limits and
 * then derives the slider position from it; a slider action goes the other way, from position to
 * line or column. The state is passed and returned by value, so the caller's copy changes only
 * when it stores the result.
 */
#include "viewer/viewer_rules.h"

#include <algorithm>

namespace viewer {
namespace {

int vertical_position_of(std::int32_t top_line, std::int32_t line_count) {
  return static_cast<int>(std::int64_t{slider_scale} * top_line / line_count);
}

int horizontal_position_of(std::int32_t column_offset) {
  return static_cast<int>(std::int64_t{slider_scale} * column_offset / line_width);
}

// The top line for a slider position: the line at that share of the text, the last at most.
std::int32_t top_line_at(int position, std::int32_t line_count) {
  std::int64_t line = std::int64_t{position} * line_count / slider_scale;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(line, 0, line_count - 1));
}

std::int32_t column_at(int position) {
  std::int64_t column = std::int64_t{position} * line_width / slider_scale;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(column, 0, line_width - 1));
}

ViewerState moved_vertically(ViewerState state, ScrollAction action, int position) {
  // The last line may stand at the top of the window, so scrolling down ends there and not at the
  // last full page.
  const std::int32_t last = state.line_count - 1;
  std::int32_t& top = state.top_line;
  switch (action) {
    case ScrollAction::line_up:
      top = std::max(top - 1, 0);
      break;
    case ScrollAction::line_down:
      top = std::min(top + 1, last);
      break;
    case ScrollAction::page_up:
      top = std::max(top - page_lines, 0);
      break;
    case ScrollAction::page_down:
      top = std::min(top + page_lines, last);
      break;
    case ScrollAction::first_line:
      top = 0;
      state.vertical_position = 0;
      return state;
    case ScrollAction::last_line:
      top = last;
      break;
    case ScrollAction::vertical_slider:
      top = top_line_at(position, state.line_count);
      state.vertical_position = position;
      return state;
    default:
      return state;
  }
  state.vertical_position = vertical_position_of(top, state.line_count);
  return state;
}

ViewerState moved_sideways(ViewerState state, ScrollAction action, int position) {
  std::int32_t& offset = state.column_offset;
  switch (action) {
    case ScrollAction::column_left:
      offset = std::max(offset - 1, 0);
      break;
    case ScrollAction::column_right:
      offset = std::min(offset + 1, line_width - 1);
      break;
    case ScrollAction::page_left:
      offset = std::max(offset - page_columns, 0);
      break;
    case ScrollAction::page_right:
      offset = std::min(offset + page_columns, line_width - 1);
      break;
    case ScrollAction::horizontal_slider:
      offset = column_at(position);
      state.horizontal_position = position;
      return state;
    default:
      return state;
  }
  state.horizontal_position = horizontal_position_of(offset);
  return state;
}

// Relies on the order of the enum: the vertical actions come first and vertical_slider is the last
// of them.
bool is_vertical(ScrollAction action) {
  return action <= ScrollAction::vertical_slider;
}

}  // namespace

ViewerState scrolled(ViewerState state, ScrollAction action, int position) {
  if (!is_vertical(action)) return moved_sideways(state, action, position);
  if (state.line_count <= 0) return state;
  return moved_vertically(state, action, position);
}

// A 640 x 480 frame counts as 79 columns and 33 rows, one less each than fit; with 200 lines the
// sizes are 1053 and 165.
SliderSizes slider_sizes(runtime::Rect frame, std::int32_t line_count) {
  SliderSizes sizes;
  sizes.horizontal = static_cast<int>(std::int64_t{slider_scale} *
                                      (frame.width / character_width_px - 1) / line_width);
  if (line_count > 0) {
    sizes.vertical = static_cast<int>(std::int64_t{slider_scale} *
                                      (frame.height / line_pitch_px - 1) / line_count);
  }
  return sizes;
}

std::string_view shown_part(std::string_view line, std::int32_t column_offset, int width_px) {
  const int chars = width_px / character_width_px - 1;
  const auto offset = static_cast<std::size_t>(column_offset);
  // The offset test must precede substr, which throws when the start lies beyond the end of the
  // line.
  if (chars <= 0 || offset >= line.size()) return {};
  return line.substr(offset, static_cast<std::size_t>(chars));
}

std::int32_t shown_line_count(const ViewerState& state, int height_px) {
  const std::int32_t remaining = state.line_count - state.top_line;
  if (remaining <= 0) return 0;
  // At height 480 this gives 33 further lines, 34 in all; the max keeps a height below the first
  // row from counting negative.
  const int further = std::max(0, (height_px - first_line_y) / line_pitch_px);
  return std::min(remaining, further + 1);
}

}  // namespace viewer
