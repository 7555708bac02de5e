/*
 * Saves a Framebuffer through write_png and reads the file back with libpng, so that the decoded
 * picture is checked and not the file's bytes. PngWriter gives each test a temporary directory of
 * its own and removes it afterwards; files() lists it, which is how a leftover file is noticed.
 * read_png fills a ReadBack whose ok stays false when libpng refuses the file.
 */
#include "platform/graphics/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PngWriter : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kelmar_png_XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so directory_ can be taken from pattern only
    // after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override { fs::remove_all(directory_); }

  std::vector<fs::path> files() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(directory_)) found.push_back(entry.path());
    return found;
  }

  fs::path directory_;
};

struct ReadBack {
  bool ok = false;
  bool palette_image = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

ReadBack read_png(const fs::path& path) {
  ReadBack result;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  result.palette_image = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  // The stored format has to be looked at before this line overwrites it. PNG_IMAGE_SIZE depends
  // on it too: 640 x 350 in RGB needs 672000 bytes.
  image.format = PNG_FORMAT_RGB;
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  result.ok = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return result;
}

TEST_F(PngWriter, WritesThePictureInItsPaletteColours) {
  platform::Framebuffer screen;
  screen.set_mode(runtime::ScreenMode::graphics_640x350);
  for (int colour = 0; colour < 16; ++colour) {
    screen.fill_rect(colour * 40, 0, colour * 40 + 39, 349, colour, runtime::DrawMode::replace);
  }
  screen.draw_text(3, 100, "Kelmar", platform::TextStyle{});
  // Changed after the drawing: the pixels hold colour numbers, so the bar from x 240 to 279 must
  // come out in this colour.
  screen.set_palette_entry(6, {0x12, 0x34, 0x56});

  const fs::path target = directory_ / "shot.png";
  ASSERT_TRUE(platform::write_png(target.string(), screen));
  const ReadBack back = read_png(target);
  ASSERT_TRUE(back.ok);
  EXPECT_TRUE(back.palette_image);
  ASSERT_EQ(back.width, 640);
  ASSERT_EQ(back.height, 350);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      const runtime::Rgb want = screen.palette()[screen.at(x, y)];
      const std::uint8_t* got = &back.rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
      ASSERT_EQ((runtime::Rgb{got[0], got[1], got[2]}), want) << x << "," << y;
    }
  }
  EXPECT_EQ(files(), std::vector<fs::path>{target}) << "no temporary file is left";
}

TEST_F(PngWriter, ReplacesAnOldFile) {
  const fs::path target = directory_ / "shot.png";
  std::ofstream(target) << "old";
  ASSERT_TRUE(platform::write_png(target.string(), platform::Framebuffer{}));
  // The three letters are no PNG and would read back with height 0; 480 is the height of a default
  // Framebuffer.
  EXPECT_EQ(read_png(target).height, 480);
}

TEST_F(PngWriter, AFailedWriteLeavesNothingBehind) {
  const platform::Framebuffer screen;
  EXPECT_FALSE(platform::write_png((directory_ / "missing" / "shot.png").string(), screen));
  // A directory in the way: the picture is written, but cannot take its place.
  fs::create_directory(directory_ / "taken.png");
  fs::path in_the_way = directory_ / "taken.png" / "inside";
  // files() does not look inside subdirectories, so this file fills taken.png without showing in
  // the list below.
  std::ofstream(in_the_way) << "x";
  EXPECT_FALSE(platform::write_png((directory_ / "taken.png").string(), screen));
  EXPECT_EQ(files(), std::vector<fs::path>{directory_ / "taken.png"});
}

}  // namespace
