#pragma once
// What the window is opened with: how the picture is scaled into it, whether it starts full
// screen, and where its size, place and full screen are remembered from one run to the next.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class PictureScale {
  sharp,    // the window filled at the picture's shape: whole factors, then a smooth scale
  integer,  // the largest whole factor that fits, with borders around
};

enum class WindowStart {
  as_remembered,  // the size, place and full screen of the last run, where they still fit
  full_screen,    // --fullscreen
};

// The scale named "sharp" or "integer" (--scale, and "scale = ..." in the settings file).
inline std::optional<PictureScale> picture_scale_of(std::string_view name) {
  if (name == "sharp") return PictureScale::sharp;
  if (name == "integer") return PictureScale::integer;
  return std::nullopt;
}

struct WindowSetup {
  PictureScale scale = PictureScale::sharp;
  WindowStart start = WindowStart::as_remembered;
  // The file that remembers the window ($XDG_STATE_HOME/kelmar/window); empty: nothing is
  // remembered (tests).
  std::string state_file;
};

}  // namespace platform
