#pragma once
// Screen modes and the colour registers.

#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

enum class ScreenMode : int {
  text_80x25 = 0x03,  // 80 x 25 cells of 8 x 16 pixels (640 x 400)
  graphics_640x350 = 0x10,
  graphics_640x480 = 0x12,
};

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The 16 colour numbers of the palette the program draws with.
namespace colour {
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int green = 2;
inline constexpr int cyan = 3;
inline constexpr int red = 4;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_grey = 7;
inline constexpr int dark_grey = 8;
inline constexpr int light_blue = 9;
inline constexpr int light_green = 10;
inline constexpr int light_cyan = 11;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
}  // namespace colour

// Sets a screen mode and clears the screen. The graphics modes clear to colour 0 and reset
// the drawing state of output window 0; the text mode clears every cell to blank, light grey
// on black, with the text cursor at row 1, column 1.
void set_screen_mode(ScreenMode mode);

// The 16 colour registers. Values are full 8-bit intensities.
Rgb colour_register(int index);
void set_colour_register(int index, Rgb value);

// The title of the host window around the picture (UTF-8), never drawn into the picture.
void set_host_window_title(std::string_view title);

// Where the title comes from while the program is inside a command: asked again, at most once a
// clock tick, whenever the program looks for input, so that the title follows a change made
// in a dialog. Null: only set_host_window_title sets it.
using HostTitleSource = std::string (*)();
void set_host_window_title_source(HostTitleSource source);

}  // namespace runtime
