#include "platform/graphics/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

bool write_png(const std::string& path, const Framebuffer& picture) {
  // Written beside the target and renamed over it, so a reader never sees half a picture.
  std::string temporary = path + ".XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return false;
  fchmod(descriptor, 0644);
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    unlink(temporary.c_str());
    return false;
  }

  png_color colour_map[16];
  for (std::size_t i = 0; i < 16; ++i) {
    colour_map[i] = {picture.palette()[i].red, picture.palette()[i].green,
                     picture.palette()[i].blue};
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width());
  image.height = static_cast<png_uint_32>(picture.height());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  // A 16-entry colour map makes libpng write a 4-bit palette image.
  const bool written =
      png_image_write_to_stdio(&image, file, 0, picture.row(0), picture.width(), colour_map) != 0;
  png_image_free(&image);

  bool ok = written && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  ok = std::fclose(file) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace platform
