#pragma once
// The look of a window's frame: a white outline; the title bar in the menu bar's colours with
// its boxes at the ends; the information line and the scroll bars in the light grey of the
// dialogs' scroll bars. Screen pixels; the work area is the program's and is left alone.

#include "platform/machine.h"
#include "platform/windows/window_layout.h"

namespace platform::windows {

struct Window;  // platform/service_state.h

struct FrameColours {
  dialog::Colours title;
  dialog::Colours information;
  int outline = runtime::colour::white;
  int thumb = runtime::colour::dark_grey;
};

enum class Standing { current, behind };

// The current window's title bar takes the colours of interface slot 0, those of the menu bar;
// the others' are greyed.
FrameColours frame_colours(const Machine& machine, Standing standing);

// The whole frame around the work area.
void draw_window_frame(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                       const FrameColours& colours, int char_height_px);
void draw_title_bar(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                    const FrameColours& colours, int char_height_px);
void draw_information_line(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                           const FrameColours& colours, int char_height_px);
void draw_scroll_bars(Framebuffer& screen, const Window& window, const WindowLayout& layout,
                      const FrameColours& colours, int char_height_px);

// The thumb of a window's slider in its bar.
runtime::Rect slider_thumb(const Window& window, const WindowLayout& layout,
                           runtime::Slider slider);

// Inverts the inside of a box: drawn twice, the box is as it was (a pressed box).
void invert_box(Framebuffer& screen, runtime::Rect box);

// An outline one pixel wide, each pixel inverted once: drawn twice, the screen is as it was.
void invert_outline(Framebuffer& screen, runtime::Rect area);

}  // namespace platform::windows
