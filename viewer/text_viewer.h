#pragma once
// The text viewer: the record slots shown as lines of text in a window of the window service,
// paged through with the keys, the arrows, the page areas and the sliders, moved, sized,
// shrunk to a small box and brought back, until the user closes it.

#include <string>

#include "viewer/viewer_rules.h"

namespace viewer {

// What the window shows around the lines.
struct ViewerTexts {
  std::string viewer_title;
  std::string viewer_info_line;  // "" leaves the window without an information line
};

// Opens the window on the work area of output window 0, shows record slots 0 to n - 1 one a
// line, and returns when the user has closed it (Esc, Alt+F4, the close box or the right
// button). The store and the modified flag are left as they were; the caller restores the
// screen around the window.
void run_text_viewer(int window, const ViewerTexts& texts);

// Fills the current window's work area with black and writes the lines of the state's first
// line on, as many as its height shows, each cut at its width. No text is copied: every line
// is taken from its record slot as it is written.
void draw_lines(const ViewerState& state);

// One scroll action in the current window: the state taken from the sliders' positions and
// moved, the lines drawn again, the sliders set.
void scroll_window(ViewerState& state, ScrollAction action, int position = 0);

}  // namespace viewer
