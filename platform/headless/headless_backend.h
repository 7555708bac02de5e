#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

// A run with no window and no sound device, on a virtual clock: a pause or an idle look for
// input moves the clock on instead of sleeping.
std::unique_ptr<Backend> make_headless_backend();

}  // namespace platform
