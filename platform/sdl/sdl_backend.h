#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/window_setup.h"

namespace platform {

// The window: the picture filling it as the setup says, keyboard and mouse, files dropped on
// it, the desktop's clipboard, square-wave tones through the sound device (silent when none
// opens). It opens at the size, place and full screen remembered in the setup's state file,
// and remembers them there when it closes. Nothing when no window can be opened, with `error`
// saying why.
std::unique_ptr<Backend> make_sdl_backend(const WindowSetup& setup, std::string& error);
// With the setup's defaults: the picture filled sharp, nothing remembered (tests).
std::unique_ptr<Backend> make_sdl_backend(std::string& error);

}  // namespace platform
