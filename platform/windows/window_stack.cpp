/*
 * Keeps overlapping windows on one shared framebuffer. A window's own picture exists only on the
 * screen, while the table holds the pixels it covers in `under`; these include parts of the
 * windows below it, so a change to a lower window must go through with_windows_above_lifted, which
 * renews the `under` of those above. The table's stacking order decides which title bar is drawn
 * as current, so it has to be updated before titles are redrawn. Moving or resizing the current
 * window ends in select_window, which gives the machine its new work area.
 */
#include "platform/windows/window_stack.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/service_state.h"
#include "platform/windows/window_drawing.h"

namespace platform::windows {

using runtime::Rect;

namespace {

int char_height_of(const Machine& machine) {
  return dialog::char_height_px(machine.screen);
}

int window_colour(const Machine& machine) {
  using namespace runtime::colour;
  return dialog::slot_colours(machine, 6, {black, dark_grey}).background;
}

// The pixels of `content` placed with its top left corner at the area's, as far as both reach.
SavedArea placed_within(const SavedArea& content, Rect area) {
  SavedArea placed;
  // The smaller of both sizes wins each way: 300 x 100 pixels placed in a 200 x 150 area give 200
  // x 100. Without any overlap the result is an empty SavedArea.
  placed.area = {area.left, area.top, std::min(area.width, content.area.width),
                 std::min(area.height, content.area.height)};
  if (placed.area.width <= 0 || placed.area.height <= 0) return {};
  placed.pixels.resize(static_cast<std::size_t>(placed.area.width) * placed.area.height);
  for (int row = 0; row < placed.area.height; ++row) {
    // Source and target rows have different lengths, so each side steps by its own width. In the
    // example of 300 into 200, row 2 is read from index 600 and written at 400.
    std::copy_n(&content.pixels[static_cast<std::size_t>(row) * content.area.width],
                placed.area.width,
                &placed.pixels[static_cast<std::size_t>(row) * placed.area.width]);
  }
  return placed;
}

// The window on top is the one the user works in (selecting a window brings it up), and its
// title bar alone is in the menu bar's colours.
FrameColours colours_of(const Machine& machine, const Window& window) {
  const std::vector<int>& stacking = machine.state().windows.stacking;
  // Compares addresses, so `window` must be the table's own entry; a copy would count as behind.
  // Selecting output window 0 leaves the stacking alone, and the top window keeps its colours.
  const bool on_top =
      !stacking.empty() && &machine.state().windows.windows[stacking.back() - 1] == &window;
  return frame_colours(machine, on_top ? Standing::current : Standing::behind);
}

void draw_whole_frame(Machine& machine, const Window& window) {
  draw_window_frame(machine.screen, window, layout_of(machine, window), colours_of(machine, window),
                    char_height_of(machine));
}

// Takes the windows above the one numbered off the screen, the top one first, each keeping
// what it showed; lets `change` work on the screen under them; then puts them back over what
// the screen has become, the lowest first.
void with_windows_above_lifted(Machine& machine, int number, const std::function<void()>& change) {
  // Frames reach beyond the current window's work area, so a clip to that area would cut them off.
  // The scope lasts until the windows are back.
  dialog::ClipScope whole_screen(machine.screen);
  WindowTable& table = machine.state().windows;
  const auto at = std::find(table.stacking.begin(), table.stacking.end(), number);
  // With stacking {2, 1, 4, 3} and number 1 this is {4, 3}. A number that is not in the stacking
  // gives an empty list, and `change` then runs with nothing lifted.
  std::vector<int> above(at == table.stacking.end() ? at : at + 1, table.stacking.end());
  std::vector<SavedArea> shown;
  // Top first, because the upper window's `under` holds pixels of the lower ones: taking it off
  // first makes the next window whole before it is saved in its turn.
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    Window& window = machine.state().windows.windows[*it - 1];
    shown.push_back(machine.screen.save(window.frame));
    machine.screen.restore(window.under);
  }
  change();
  for (std::size_t i = 0; i < above.size(); ++i) {
    Window& window = machine.state().windows.windows[above[i] - 1];
    // `under` is saved afresh, since `change` may have altered what lies there. `shown` was filled
    // top first and `above` runs lowest first, hence the reversed index: of three windows, i = 0
    // takes shown[2].
    window.under = machine.screen.save(window.frame);
    machine.screen.restore(shown[shown.size() - 1 - i]);
  }
  machine.drawn();
}

// Brings the window to the top of the others, with what it shows.
void raise_window(Machine& machine, int number) {
  std::vector<int>& stacking = machine.state().windows.stacking;
  if (stacking.empty() || stacking.back() == number) return;
  Window& window = machine.state().windows.windows[number - 1];
  SavedArea shown;
  // Takes the window out from among the others: those above it come back with an `under` that no
  // longer contains it. Its own picture waits in `shown` until it goes on top.
  with_windows_above_lifted(machine, number, [&] {
    shown = machine.screen.save(window.frame);
    machine.screen.restore(window.under);
  });
  // The number leaves its old place only after the lift, which needed it there to tell which
  // windows lie above.
  std::erase(stacking, number);
  stacking.push_back(number);
  window.under = machine.screen.save(window.frame);
  machine.screen.restore(shown);
  machine.drawn();
}

using FramePartDrawing = void (*)(Framebuffer&, const Window&, const WindowLayout&,
                                  const FrameColours&, int);

// A part of the frame drawn anew under whatever windows lie above it.
void redraw(Machine& machine, int number, FramePartDrawing draw_part) {
  const Window* window = open_window_of(machine, number);
  if (window == nullptr) return;
  // Without the lift the drawing would run over the windows above, and their `under` would still
  // hold the old part and bring it back when they move or close.
  with_windows_above_lifted(machine, number, [&] {
    draw_part(machine.screen, *window, layout_of(machine, *window), colours_of(machine, *window),
              char_height_of(machine));
  });
}

// Drawing follows the current window to wherever its work area now is.
void follow_current(Machine& machine, int number) {
  if (machine.state().windows.current == number) select_window(machine, number);
}

}  // namespace

Window* open_window_of(Machine& machine, int number) {
  // Window n is entry n - 1, so this check also guards the index. The pointer leads into the
  // table's fixed array: opening or closing other windows does not move it, but closing this one
  // resets what it points to.
  if (number < 1 || number > window_count) return nullptr;
  Window& window = machine.state().windows.windows[number - 1];
  return window.open ? &window : nullptr;
}

Window* current_window(Machine& machine) {
  return open_window_of(machine, machine.state().windows.current);
}

WindowLayout layout_of(const Machine& machine, const Window& window) {
  return lay_out_window(window.frame, window.elements, char_height_of(machine));
}

Rect frame_bounds(const Machine& machine) {
  return machine.work_area();
}

Rect moved_frame(const Machine& machine, const Window& window, int x, int y) {
  // The outline of a drag and move_window both use this, so the frame shown while dragging is the
  // one the window gets.
  return kept_within({x, y, window.frame.width, window.frame.height},
                     smallest_frame_size(window.elements, char_height_of(machine)),
                     frame_bounds(machine));
}

Rect resized_frame(const Machine& machine, const Window& window, int width, int height) {
  return resized_within(window.frame, {width, height},
                        smallest_frame_size(window.elements, char_height_of(machine)),
                        frame_bounds(machine));
}

void open_window(Machine& machine, int number, Rect frame, runtime::WindowElements elements) {
  if (number < 1 || number > window_count) return;
  // Closing first puts the old covered screen back and takes the number out of the stacking, where
  // it would otherwise stand twice.
  if (open_window_of(machine, number) != nullptr) close_window(machine, number);
  Window& window = machine.state().windows.windows[number - 1];
  // Title, information and sliders start from their defaults, whatever an earlier window of this
  // number had.
  window = Window{};
  window.open = true;
  window.elements = elements;
  window.frame = kept_within(frame, smallest_frame_size(elements, char_height_of(machine)),
                             frame_bounds(machine));
  // The wheel turned before the window came, or what it owed another, is no concern of it.
  machine.input.wheel_notches = 0;
  machine.state().windows.wheel_lines_due = 0;
  std::vector<int>& stacking = machine.state().windows.stacking;
  // Done before any drawing, as colours_of looks at the top of the stacking: the new window is
  // drawn as current and the one below as behind.
  stacking.push_back(number);
  {
    dialog::ClipScope whole_screen(machine.screen);
    // The window that was on top greys its title before the screen under the new one is kept.
    if (stacking.size() > 1) {
      const Window& below = machine.state().windows.windows[stacking[stacking.size() - 2] - 1];
      draw_title_bar(machine.screen, below, layout_of(machine, below), colours_of(machine, below),
                     char_height_of(machine));
    }
    // Must come before the frame is drawn, or the window would be kept as part of its own
    // background.
    window.under = machine.screen.save(window.frame);
    draw_whole_frame(machine, window);
    dialog::fill_area(machine.screen, layout_of(machine, window).work_area, window_colour(machine));
  }
  machine.drawn();
  // The window is already on top, so this raises nothing and redraws no titles; it sets the
  // current number and the machine's work area.
  select_window(machine, number);
}

void move_window(Machine& machine, int number, int x, int y) {
  Window* window = open_window_of(machine, number);
  if (window == nullptr) return;
  const Rect frame = moved_frame(machine, *window, x, y);
  if (frame == window->frame) return;
  with_windows_above_lifted(machine, number, [&] {
    SavedArea shown = machine.screen.save(window->frame);
    // The old place is cleared before the new one is saved. The two may overlap, and the other
    // order would keep the window's own pixels as background.
    machine.screen.restore(window->under);
    window->frame = frame;
    window->under = machine.screen.save(frame);
    shown.area = frame;
    machine.screen.restore(shown);
  });
  follow_current(machine, number);
}

void resize_window(Machine& machine, int number, int width, int height) {
  Window* window = open_window_of(machine, number);
  if (window == nullptr) return;
  const Rect frame = resized_frame(machine, *window, width, height);
  if (frame == window->frame) return;
  with_windows_above_lifted(machine, number, [&] {
    // Only the work area is kept, because the frame is drawn anew for its new size.
    const SavedArea work = machine.screen.save(layout_of(machine, *window).work_area);
    machine.screen.restore(window->under);
    window->frame = frame;
    window->under = machine.screen.save(frame);
    draw_whole_frame(machine, *window);
    const Rect work_area = layout_of(machine, *window).work_area;
    // The whole new work area is filled first and the old pixels laid over it, so the window
    // colour remains just where the area has grown.
    dialog::fill_area(machine.screen, work_area, window_colour(machine));
    machine.screen.restore(placed_within(work, work_area));
  });
  follow_current(machine, number);
}

void close_window(Machine& machine, int number) {
  Window* window = open_window_of(machine, number);
  if (window == nullptr) return;
  with_windows_above_lifted(machine, number, [&] { machine.screen.restore(window->under); });
  std::vector<int>& stacking = machine.state().windows.stacking;
  // Read before the number is erased. An open window is in the stacking, so back() has an element
  // here.
  const bool was_on_top = stacking.back() == number;
  std::erase(stacking, number);
  *window = Window{};
  // The window now on top takes the menu bar's colours; this works only once the closed number is
  // out of the stacking.
  if (was_on_top && !stacking.empty()) show_title(machine, stacking.back());
  if (machine.state().windows.current == number) select_window(machine, 0);
}

void select_window(Machine& machine, int number) {
  const Window* window = open_window_of(machine, number);
  if (window == nullptr) {
    // A number that is not open changes nothing, except 0, which gives drawing the machine's whole
    // work area.
    if (number != 0) return;
    machine.state().windows.current = 0;
    machine.select_window({0, machine.work_area()});
    return;
  }
  // Has to be read before the raise changes the order; it tells afterwards whether two titles must
  // swap colours.
  const int previous_top = machine.state().windows.stacking.back();
  raise_window(machine, number);
  machine.state().windows.current = number;
  machine.select_window({number, layout_of(machine, *window).work_area});
  if (previous_top == number) return;
  show_title(machine, previous_top);
  show_title(machine, number);
}

void show_title(Machine& machine, int number) {
  redraw(machine, number, draw_title_bar);
}

void show_information(Machine& machine, int number) {
  redraw(machine, number, draw_information_line);
}

void show_sliders(Machine& machine, int number) {
  redraw(machine, number, draw_scroll_bars);
}

void forget_windows(Machine& machine) {
  // Only the table is reset: the machine's own selection is not changed here.
  machine.state().windows = WindowTable{};
}

}  // namespace platform::windows
