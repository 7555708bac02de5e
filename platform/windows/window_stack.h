#pragma once
// The windows of the run on the screen: opened over what is there, stacked in the order they
// came, each keeping the screen it covers so that it comes back exactly when the window moves,
// shrinks or closes. Window numbers run from 1 to 4; a number out of range, or of a window that
// is not open, is ignored.

#include "platform/machine.h"
#include "platform/windows/window_layout.h"

namespace platform::windows {

struct Window;  // platform/service_state.h

// The open window of that number; nullptr for none.
Window* open_window_of(Machine& machine, int number);
// The current window; nullptr when drawing goes to output window 0.
Window* current_window(Machine& machine);

WindowLayout layout_of(const Machine& machine, const Window& window);

// The screen a frame may take: all of it below the menu bar.
runtime::Rect frame_bounds(const Machine& machine);

// Where a window's frame would go if moved to x, y, or resized to width x height: within the
// bounds, no smaller than its elements need.
runtime::Rect moved_frame(const Machine& machine, const Window& window, int x, int y);
runtime::Rect resized_frame(const Machine& machine, const Window& window, int width, int height);

// Opens the window on top of the others (closing it first when it is open), its work area
// cleared to the window colour of interface slot 6, and makes it the current window.
void open_window(Machine& machine, int number, runtime::Rect frame,
                 runtime::WindowElements elements);
// Moves or resizes the frame with its work area: what the work area showed goes with it (a
// smaller one keeps its top left part, a larger one shows the window colour in the new part).
void move_window(Machine& machine, int number, int x, int y);
void resize_window(Machine& machine, int number, int width, int height);
// Puts back the screen under the window; the current window it was gives way to output window 0.
void close_window(Machine& machine, int number);
// Makes the window current and brings it to the top of the others with what it shows: drawing
// takes its work area's coordinates and clip. 0 selects output window 0.
void select_window(Machine& machine, int number);

// Redraws a part of the frame after the window's texts or sliders changed, under the windows
// above it.
void show_title(Machine& machine, int number);
void show_information(Machine& machine, int number);
void show_sliders(Machine& machine, int number);

// Forgets every window without touching the screen (a new screen mode has cleared it).
void forget_windows(Machine& machine);

}  // namespace platform::windows
