#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

// The window: the picture scaled by the largest whole factor that fits the desktop, keyboard
// and mouse, square-wave tones through the sound device (silent when none opens). Nothing
// when no window can be opened, with `error` saying why.
std::unique_ptr<Backend> make_sdl_backend(std::string& error);

}  // namespace platform
