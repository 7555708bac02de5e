// Draws the program's icon at build time, from its own picture: the bold "K" of the 8 x 16
// font in the menu bar's yellow on its blue, at whole multiples of 16 x 16 pixels.
// Usage: kelmar_icongen FILE.png SIZE

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/font.h"

namespace {

struct Rgb {
  unsigned char red, green, blue;
};
constexpr Rgb blue{0x00, 0x00, 0xAA};
constexpr Rgb yellow{0xFF, 0xFF, 0x55};
constexpr int design_px = 16;

// The 16 x 16 design: true where the letter is.
std::vector<bool> design() {
  std::vector<bool> set(static_cast<std::size_t>(design_px) * design_px, false);
  auto rows = platform::glyph(16, 'K');
  for (int row = 0; row < design_px; ++row) {
    for (int column = 0; column < 8; ++column) {
      if ((rows[row] & (0x80 >> column)) == 0) continue;
      // Bold as the program draws it: the glyph and itself one pixel to the right.
      set[row * design_px + 4 + column] = true;
      set[row * design_px + 5 + column] = true;
    }
  }
  return set;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelmar_icongen FILE.png SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  if (size < design_px || size % design_px != 0) {
    std::fprintf(stderr, "kelmar_icongen: SIZE must be a multiple of %d\n", design_px);
    return 2;
  }
  const int scale = size / design_px;
  std::vector<bool> letter = design();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 3);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgb colour = letter[(y / scale) * design_px + x / scale] ? yellow : blue;
      unsigned char* pixel = &pixels[(static_cast<std::size_t>(y) * size + x) * 3];
      pixel[0] = colour.red;
      pixel[1] = colour.green;
      pixel[2] = colour.blue;
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    std::fclose(out);
    std::remove(argv[1]);
    return 1;
  }
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) {
    png_write_row(png, &pixels[static_cast<std::size_t>(y) * size * 3]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 ? 0 : 1;
}
