#pragma once
// The window as it is remembered from one run to the next: its size and place while windowed
// and whether it was full screen, as "key = value" lines in $XDG_STATE_HOME/kelmar/window.
// Written by the program when its window closes, never meant to be edited by hand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/private/picture_place.h"

namespace platform::sdl {

enum class WindowMode { windowed, full_screen };

struct RememberedWindow {
  Rect place;  // in window coordinates of the desktop, while windowed
  WindowMode mode = WindowMode::windowed;
  friend bool operator==(const RememberedWindow&, const RememberedWindow&) = default;
};

// The text of the file, and what a text says; nothing when it is not such a text (damaged, or
// a size below the window's smallest).
std::string window_state_text(const RememberedWindow& window);
std::optional<RememberedWindow> parse_window_state(std::string_view text);

// Nothing when there is no such file or it cannot be read as one.
std::optional<RememberedWindow> read_window_state(const std::string& path);
// Writes the file whole (a new file renamed into place), making its folder when it is missing;
// false when it cannot.
bool write_window_state(const std::string& path, const RememberedWindow& window);

// Where the window opens: at the remembered place when it still lies on one of the displays
// (by at least a corner the user can take hold of), else centred on the first display; at the
// remembered size when it fits the largest display, else at `default_size`. A place of
// SDL_WINDOWPOS_CENTERED stands for the centre.
Rect opening_place(const std::optional<RememberedWindow>& remembered,
                   const std::vector<Rect>& displays, Rect default_size, int centred);

}  // namespace platform::sdl
