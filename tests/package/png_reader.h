#pragma once
// A screenshot that the program wrote, read back into a framebuffer of its palette colours, so
// that the text on it can be read as on the screen of a run in this process.

#include <png.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/framebuffer.h"

namespace testing_support {

inline std::optional<platform::Framebuffer> read_screenshot(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  bool read = png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  if (!read) return std::nullopt;
  platform::Framebuffer screen;
  int width = static_cast<int>(image.width);
  int height = static_cast<int>(image.height);
  screen.set_mode(height == 350   ? runtime::ScreenMode::graphics_640x350
                  : height == 400 ? runtime::ScreenMode::text_80x25
                                  : runtime::ScreenMode::graphics_640x480);
  if (screen.width() != width || screen.height() != height) return std::nullopt;
  const auto palette = screen.palette();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int colour = 0; colour < 16; ++colour) {
        const runtime::Rgb& entry = palette[colour];
        if (entry.red == pixel[0] && entry.green == pixel[1] && entry.blue == pixel[2]) {
          if (colour != 0) screen.fill_rect(x, y, x, y, colour, runtime::DrawMode::replace);
          break;
        }
      }
    }
  }
  return screen;
}

}  // namespace testing_support
