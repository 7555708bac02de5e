#pragma once

#include <string>

#include "platform/graphics/framebuffer.h"

namespace platform {

// Writes the picture as a PNG at its own size, in its palette colours. False when the file
// cannot be written; a failed write leaves no partial file behind.
bool write_png(const std::string& path, const Framebuffer& picture);

}  // namespace platform
