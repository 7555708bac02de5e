/*
 * Keeps the window's place and mode between runs as a short text of key = value lines, and picks
 * the rectangle to open with. Writer and parser must agree on the keys and on yes and no: a key
 * known to one of them alone makes the whole text unreadable. What cannot be read comes back
 * empty, and opening_place then gives the default size. The displays are looked at only there,
 * since they may have changed after the text was written.
 */
#include "platform/sdl/private/window_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/key_value_lines.h"
#include "platform/whole_number.h"

namespace platform::sdl {
namespace {

// Of the window that lies on a display, at least this much must show for the user to take
// hold of it.
constexpr int least_shown_px = 64;

// The limits of int go into the reading itself, so that the narrowing from 64 bits keeps the
// value.
std::optional<int> whole_number(std::string_view text) {
  std::optional<std::int64_t> number =
      read_whole_number(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!number) return std::nullopt;
  return static_cast<int>(*number);
}

// How far two spans share a line; a negative result is the gap between them. A window at 1900, 800
// wide, on a display from 0 to 1920 gives min(2700, 1920) - max(1900, 0) = 20.
int overlap(int start_a, int length_a, int start_b, int length_b) {
  return std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b);
}

}  // namespace

std::string window_state_text(const RememberedWindow& window) {
  std::ostringstream text;
  text << "# Kelmar's window as the last run left it; written by Kelmar at its end\n"
       << "x = " << window.place.x_px << "\n"
       << "y = " << window.place.y_px << "\n"
       << "width = " << window.place.width_px << "\n"
       << "height = " << window.place.height_px << "\n"
       << "full_screen = " << (window.mode == WindowMode::full_screen ? "yes" : "no") << "\n";
  return text.str();
}

// Takes the five keys in whatever order, but all of them must be there. Of a repeated key the last
// one counts, even when its value is no number and so empties the earlier one.
std::optional<RememberedWindow> parse_window_state(std::string_view text) {
  RememberedWindow window;
  std::optional<int> x, y, width, height;
  std::optional<WindowMode> mode;
  for (const KeyValueLine& line : key_value_lines(text)) {
    if (!line.has_equals) return std::nullopt;
    const std::string_view key = line.key;
    const std::string_view value = line.value;
    if (key == "x") {
      x = whole_number(value);
    } else if (key == "y") {
      y = whole_number(value);
    } else if (key == "width") {
      width = whole_number(value);
    } else if (key == "height") {
      height = whole_number(value);
    } else if (key == "full_screen" && (value == "yes" || value == "no")) {
      mode = value == "yes" ? WindowMode::full_screen : WindowMode::windowed;
    } else {
      // Also reached by full_screen with a word other than yes or no, because the value is tested
      // in the condition above.
      return std::nullopt;
    }
  }
  if (!x || !y || !width || !height || !mode) return std::nullopt;
  // Only the size is checked here. The position may be negative, as it is on a display left of the
  // main one, and opening_place judges it.
  if (*width < shown_width_px || *height < shown_height_px) return std::nullopt;
  window.place = {*x, *y, *width, *height};
  window.mode = *mode;
  return window;
}

std::optional<RememberedWindow> read_window_state(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_window_state(text.str());
}

// Writes a temporary file and renames it over the old one, so that a reader finds either the old
// text or the new one whole.
bool write_window_state(const std::string& path, const RememberedWindow& window) {
  std::filesystem::path file(path);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  // Being in the same directory keeps both names on one file system, which rename needs. The
  // process number keeps two runs apart: window becomes .window.123 for process 123.
  std::string temporary =
      (file.parent_path() / ("." + file.filename().string() + "." + std::to_string(::getpid())))
          .string();
  int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  std::string text = window_state_text(window);
  bool written = ::write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The close stands first in the expression so that the descriptor is released after a failed
  // write too; a short write or a failing close counts as not written.
  written = ::close(descriptor) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// Size and position are judged one after the other: a size that fits no display loses the position
// as well, while a lost position still keeps the size. The value of centred goes back unchanged as
// x and y.
Rect opening_place(const std::optional<RememberedWindow>& remembered,
                   const std::vector<Rect>& displays, Rect default_size, int centred) {
  Rect place{centred, centred, default_size.width_px, default_size.height_px};
  if (!remembered) return place;
  const Rect& wanted = remembered->place;
  // One display must hold both measures: 1500 by 1000 fits neither 1920 by 900 nor 1200 by 1600.
  // With no displays listed the default place is returned.
  bool fits = std::any_of(displays.begin(), displays.end(), [&](const Rect& display) {
    return wanted.width_px <= display.width_px && wanted.height_px <= display.height_px;
  });
  if (!fits) return place;
  place.width_px = wanted.width_px;
  place.height_px = wanted.height_px;
  bool shown = std::any_of(displays.begin(), displays.end(), [&](const Rect& display) {
    return overlap(wanted.x_px, wanted.width_px, display.x_px, display.width_px) >=
               least_shown_px &&
           overlap(wanted.y_px, wanted.height_px, display.y_px, display.height_px) >=
               least_shown_px;
  });
  if (shown) {
    place.x_px = wanted.x_px;
    place.y_px = wanted.y_px;
  }
  return place;
}

}  // namespace platform::sdl
