#pragma once
// Drawing on the graphics screen. Coordinates given to the drawing services are pixels of the
// current window's work area: output window 0, whose origin is screen pixel (0, 20) just below
// the menu bar, unless a window of the window service has been selected. Drawing is clipped to
// that work area. Texts are CP437 bytes, one byte a character.

#include <string_view>

#include "app/runtime/screen.h"

namespace runtime {

enum class DrawMode : int {
  replace = 1,       // text paints its whole cell, background included
  exclusive_or = 3,  // every set pixel turns the pixel under it from colour c to c XOR 15
  reverse = 4,       // only the set pixels are painted, in the text colour
};

enum class CharHeight { automatic, eight_pixels };

enum class LineStyle { solid, dashed, dotted };

enum class FillPattern { solid, hollow, hatched };

enum class PointerShape : int { arrow = 0, busy = 2, pointing_hand = 3 };

// Selects output window 0 as the target of drawing (after a window of the window service).
void select_output_window_0();

// The work area of output window 0 in screen pixels: (0, 20, 640, 460) in the 640 x 480 mode,
// (0, 20, 640, 330) in the 640 x 350 mode.
Rect work_area();

// Fills output window 0 with the background colour of interface colour slot 6 and takes the
// text colours from that slot.
void clear_output_window();

// Text colours of graphic text; set_text_colour changes the foreground alone.
void set_text_colours(int foreground, int background);
void set_text_colour(int foreground);
// The colours as a packed attribute: foreground in the high four bits, background in the low
// four (so 7 is black on light grey, 0x1E blue on yellow).
void set_packed_text_colours(int attribute);

void set_draw_mode(DrawMode mode);
void set_text_bold(bool bold);
// Automatic is 16 pixels in the 640 x 480 mode and 14 in the 640 x 350 mode.
void set_char_height(CharHeight height);
int char_height_px();

// Graphic text at x, with y the bottom pixel row of the character cells.
void draw_text(int x, int y, std::string_view text);

void set_line_style(LineStyle style, int width_px);
void set_fill_pattern(FillPattern pattern);
// A line in the colour, in the current drawing mode, style and width; both ends included.
void draw_line(int x1, int y1, int x2, int y2, int colour);
// A filled rectangle, corners included, in the colour and the current fill pattern and mode.
void fill_rect(int x1, int y1, int x2, int y2, int colour);

// Interface colour slots (0 menu bar, 1 menus, 2 popups, 4 alerts, 6 window, 8 alert buttons):
// the first colour is the foreground, the second the background.
void set_interface_colours(int slot, int first, int second);

void set_pointer_shape(PointerShape shape);
void hide_pointer();
void show_pointer();

}  // namespace runtime
