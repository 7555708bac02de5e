// Kelmar in a real window on a virtual X server, driven as a user and the desktop drive it,
// with real X events: a file dropped by the drag-and-drop protocol, the clipboard's selection
// pasted from and copied to, keys through XTest, the window moved, sized, put full screen and
// opened again after a restart, its icon and class, PrtSc's pictures, and the picture filling
// the window. Skipped where Xvfb is not installed.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/x_session.h"
#include "tests/package/png_reader.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"

namespace fs = std::filesystem;

namespace {

using testing_support::file_uri;
using testing_support::screen_shows;
using testing_support::VirtualDisplay;
using testing_support::Window;
using testing_support::WindowGeometry;
using testing_support::WindowRun;
using testing_support::XClient;

constexpr int display_width_px = 1600;
constexpr int display_height_px = 1200;

class WindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.problem().empty()) GTEST_SKIP() << display_.problem();
    client_ = std::make_unique<XClient>(display_.name());
    ASSERT_TRUE(client_->connected()) << "no connection to " << display_.name();
    fs::create_directories(collection());
  }

  fs::path collection() const { return scratch_.path() / "collection"; }
  fs::path home() const { return scratch_.path() / "home"; }

  // Kelmar in its window, started in the collection; its window once it shows its first
  // picture (by then the program runs: it answers a request to end as it always does).
  Window start(const std::vector<std::string>& arguments = {}) {
    run_ = std::make_unique<WindowRun>(display_, collection(), home(), arguments);
    Window window = client_->window_of(run_->pid());
    EXPECT_NE(window, 0u) << "no window: " << run_->errors();
    if (window == 0) return window;
    EXPECT_TRUE(client_->wait_until([&] {
      WindowGeometry size = client_->geometry(window);
      std::vector<std::uint32_t> shown = client_->pixels(window, size);
      return std::any_of(shown.begin(), shown.end(),
                         [](std::uint32_t pixel) { return pixel != 0; });
    })) << "nothing drawn: "
        << run_->errors();
    return window;
  }

  // Moved and sized as a window manager does it, again until it holds: a window that has just
  // been shown may still be placing itself.
  bool move_and_size(Window window, const WindowGeometry& geometry) {
    return client_->wait_until([&] {
      if (client_->geometry(window) == geometry) return true;
      client_->move_and_size(window, geometry);
      return false;
    });
  }

  // PrtSc, again and again, until a picture shows the text; the picture.
  std::optional<platform::Framebuffer> picture_showing(Window window, const std::string& text,
                                                       const fs::path& folder) {
    std::optional<platform::Framebuffer> shown;
    int taken = 0;
    client_->wait_until([&] {
      client_->press(window, {XK_Print});
      char name[32];
      std::snprintf(name, sizeof name, "kelmar-%03d.png", ++taken);
      std::optional<platform::Framebuffer> picture;
      client_->wait_until(
          [&] {
            return (picture = testing_support::read_screenshot((folder / name).string()))
                .has_value();
          },
          testing_support::milliseconds{5000});
      if (picture && screen_shows(*picture, text)) shown = picture;
      return shown.has_value();
    });
    return shown;
  }

  void close_the_about_box(Window window) { client_->press(window, {XK_space}); }

  testing_support::ScratchDirectory scratch_;
  VirtualDisplay display_{display_width_px, display_height_px};
  std::unique_ptr<XClient> client_;
  std::unique_ptr<WindowRun> run_;
};

TEST_F(WindowOnX, AFileDroppedOnTheWindowIsReadAsReadReadsIt) {
  const fs::path books = scratch_.path() / "my books";
  fs::create_directories(books);
  scratch_.write("my books/soups.idx",
                 testing_support::index_bytes({testing_support::record_line("Onion soup"),
                                               testing_support::record_line("Leek soup"),
                                               testing_support::record_line("Pea soup")}));
  scratch_.write("my books/other.idx", testing_support::demo_file("kelmar.idx"));
  Window window = start();
  ASSERT_NE(window, 0u);
  close_the_about_box(window);
  // A folder, then two files, as a file manager drags a selection: the first file is read.
  ASSERT_TRUE(client_->drop(
      window, {file_uri(books), file_uri(books / "soups.idx"), file_uri(books / "other.idx")}));
  EXPECT_TRUE(client_->wait_until([&] {
    return client_->title(window) == "Kelmar v3.3 - soups.idx (3)";
  })) << client_->title(window);

  // With records in memory, Read's own refusal.
  ASSERT_TRUE(client_->drop(window, {file_uri(books / "other.idx")}));
  EXPECT_TRUE(picture_showing(window, "CLEAR first!", collection()).has_value());
  EXPECT_EQ(client_->title(window), "Kelmar v3.3 - soups.idx (3)");
}

TEST_F(WindowOnX, ShiftInsertTypesTheClipboardIntoTheField) {
  scratch_.write("collection/kelmar.idx", testing_support::demo_file("kelmar.idx"));
  Window window = start();
  ASSERT_NE(window, 0u);
  client_->own_clipboard(
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e\nthe second line");
  close_the_about_box(window);
  client_->press(window, {XK_Alt_L, XK_i});
  client_->press(window, {XK_Shift_L, XK_Insert});
  std::optional<platform::Framebuffer> form = picture_showing(window,
                                                              "Cr\x8Ame br\x96l\x82"
                                                              "e",
                                                              collection());
  ASSERT_TRUE(form.has_value()) << run_->errors();
  EXPECT_TRUE(screen_shows(*form, "DATA ENTRY"));
  EXPECT_FALSE(screen_shows(*form, "second line"));
}

TEST_F(WindowOnX, CtrlInsertOnACardPutsItsRecordOnTheDesktopsClipboard) {
  scratch_.write("collection/kelmar.idx", testing_support::demo_file("kelmar.idx"));
  Window window = start();
  ASSERT_NE(window, 0u);
  close_the_about_box(window);
  client_->press(window, {XK_Alt_L, XK_v});
  client_->press(window, {XK_f});
  client_->press(window, {XK_Return});
  client_->press(window, {XK_Control_L, XK_Insert});
  const std::string expected = "Apple and walnut crumble\tDessert\tOrchard Kitchen\t34";
  std::optional<std::string> copied;
  EXPECT_TRUE(client_->wait_until([&] { return (copied = client_->clipboard_text()) == expected; }))
      << (copied ? *copied : "(nothing)") << run_->errors();
}

TEST_F(WindowOnX, TheWindowOpensAsTheLastRunLeftItWhereThatStillFits) {
  const fs::path state = home() / ".local/state/kelmar/window";
  // The first run: the largest whole multiple of the picture that fits, centred.
  Window window = start();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(client_->geometry(window), (WindowGeometry{160, 120, 1280, 960}));
  const WindowGeometry moved{100, 50, 1001, 751};
  ASSERT_TRUE(move_and_size(window, moved));
  EXPECT_EQ(run_->end(), 0) << run_->errors();
  EXPECT_EQ(testing_support::read_file(state),
            "# Kelmar's window as the last run left it; written by Kelmar at its end\n"
            "x = 100\ny = 50\nwidth = 1001\nheight = 751\nfull_screen = no\n");

  window = start();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(client_->wait_until([&] { return client_->geometry(window) == moved; }))
      << "opened at " << client_->geometry(window).x << ", " << client_->geometry(window).y;
  client_->press(window, {XK_Alt_L, XK_Return});
  const WindowGeometry whole_display{0, 0, display_width_px, display_height_px};
  ASSERT_TRUE(client_->wait_until([&] { return client_->geometry(window) == whole_display; }));
  EXPECT_EQ(run_->end(), 0);

  // Full screen again, with the size and place before it kept for Alt+Enter.
  window = start();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(client_->wait_until([&] { return client_->geometry(window) == whole_display; }));
  client_->press(window, {XK_Alt_L, XK_Return});
  EXPECT_TRUE(client_->wait_until([&] { return client_->geometry(window) == moved; }));
  EXPECT_EQ(run_->end(), 0);

  // A place that lies on no display any more is not used; the size is.
  std::ofstream(state) << "x = 5000\ny = 50\nwidth = 1001\nheight = 751\nfull_screen = no\n";
  window = start();
  ASSERT_NE(window, 0u);
  const WindowGeometry centred{(display_width_px - 1001) / 2, (display_height_px - 751) / 2, 1001,
                               751};
  EXPECT_TRUE(client_->wait_until([&] { return client_->geometry(window) == centred; }));

  // --fullscreen, whatever was remembered.
  EXPECT_EQ(run_->end(), 0);
  window = start({"--fullscreen"});
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(client_->wait_until([&] { return client_->geometry(window) == whole_display; }));
}

// The icon a dock shows: the drawing of the icons installed for the desktop entry, whose name
// the window's class is.
TEST_F(WindowOnX, TheWindowCarriesTheEntrysIconAndName) {
  Window window = start();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(client_->window_class(window), (std::vector<std::string>{"kelmar", "kelmar"}));
  EXPECT_TRUE(fs::exists(fs::path(KELMAR_SOURCE_DIR) / "desktop" /
                         (client_->window_class(window).at(1) + ".desktop")));
  std::vector<unsigned long> icon = client_->icon(window);
  ASSERT_GE(icon.size(), 2u);
  const unsigned long size = icon[0];
  ASSERT_EQ(icon[1], size);
  ASSERT_EQ(icon.size(), 2 + size * size);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const std::string installed = std::string(KELMAR_BUILD_DIR) + "/icons/" + std::to_string(size) +
                                "x" + std::to_string(size) + "/apps/kelmar.png";
  ASSERT_TRUE(png_image_begin_read_from_file(&image, installed.c_str())) << installed;
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  png_image_free(&image);
  int differing = 0;
  for (unsigned long i = 0; i < size * size; ++i) {
    unsigned long expected = 0xFF000000ul | static_cast<unsigned long>(rgb[i * 3]) << 16 |
                             static_cast<unsigned long>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    differing += (icon[2 + i] & 0xFFFFFFFFul) != expected ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(WindowOnX, PrintScreenWritesIntoThePicturesFolder) {
  fs::create_directories(home() / ".config");
  std::ofstream(home() / ".config/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  Window window = start();
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(picture_showing(window, "Kelmar v3.3", home() / "Bilder/Kelmar").has_value());
  EXPECT_FALSE(fs::exists(collection() / "kelmar-001.png"));
}

// The picture fills the window at 4:3 from its corner, or, with whole factors, lies in the
// middle with black borders: read back from what the X server shows.
TEST_F(WindowOnX, ThePictureFillsTheWindowOrLiesInBordersAtWholeFactors) {
  struct Case {
    std::vector<std::string> arguments;
    int picture_x;  // where the picture's first pixel shows in a 1001 x 751 window
    int picture_y;
  };
  for (const Case& c : {Case{{}, 0, 0}, Case{{"--scale=integer"}, 180, 135}}) {
    SCOPED_TRACE(c.arguments.empty() ? "sharp" : "integer");
    Window window = start(c.arguments);
    ASSERT_NE(window, 0u);
    const WindowGeometry size{100, 50, 1001, 751};
    ASSERT_TRUE(move_and_size(window, size));
    std::optional<platform::Framebuffer> picture =
        picture_showing(window, "Kelmar v3.3", collection());
    ASSERT_TRUE(picture.has_value());
    const runtime::Rgb corner = picture->palette()[picture->at(0, 0)];
    const std::uint32_t corner_rgb = static_cast<std::uint32_t>(corner.red) << 16 |
                                     static_cast<std::uint32_t>(corner.green) << 8 | corner.blue;
    ASSERT_NE(corner_rgb, 0u) << "the picture's corner must not be black";
    std::vector<std::uint32_t> shown;
    EXPECT_TRUE(client_->wait_until([&] {
      shown = client_->pixels(window, size);
      return shown.size() == 1001u * 751 && shown[c.picture_y * 1001 + c.picture_x] == corner_rgb;
    }));
    if (c.picture_x > 0) {
      EXPECT_EQ(shown[0], 0u) << "a black border";
    }
    EXPECT_EQ(shown[750 * 1001 + 500], 0u) << "the row below the 4:3 picture is black";
    EXPECT_EQ(run_->end(), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(collection())) {
      fs::remove(entry.path());
    }
  }
}

}  // namespace
