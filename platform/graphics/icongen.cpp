// Draws the program's icon at build time (platform/graphics/icon.h) into a PNG, at whole
// multiples of 16 x 16 pixels.
// Usage: kelmar_icongen FILE.png SIZE

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/icon.h"

// The exit status is 2 for bad arguments and 1 when the PNG cannot be opened or written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelmar_icongen FILE.png SIZE\n");
    return 2;
  }
  // Text that is not a number gives 0 here, which the lower bound then turns away. 48 passes as 3
  // x 16, while 40 is refused.
  const int size = std::atoi(argv[2]);
  if (size < platform::icon_design_px || size % platform::icon_design_px != 0) {
    std::fprintf(stderr, "kelmar_icongen: SIZE must be a multiple of %d\n",
                 platform::icon_design_px);
    return 2;
  }
  std::vector<std::uint32_t> argb = platform::icon_argb(size);
  std::vector<unsigned char> pixels(argb.size() * 3);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    // The cast keeps the low 8 bits, so 0xFFFFFF55 becomes FF, FF, 55 and the opaque alpha is
    // dropped.
    pixels[i * 3] = static_cast<unsigned char>(argb[i] >> 16);
    pixels[i * 3 + 1] = static_cast<unsigned char>(argb[i] >> 8);
    pixels[i * 3 + 2] = static_cast<unsigned char>(argb[i]);
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here, so this must come before
  // them; the unfinished file is then removed.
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
  // Buffered bytes may reach the disk only in fclose, so its result decides success.
  return std::fclose(out) == 0 ? 0 : 1;
}
