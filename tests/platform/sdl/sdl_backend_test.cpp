/*
 * Drives the SDL window backend with synthetic events and drawings and checks what comes out:
 * window pixels, BIOS key words, mouse presses, files and queued sound. Events enter through SDL's
 * queue and reach InputState when the backend is polled or the machine looks for input. Drawings
 * go into the machine's Framebuffer, are handed over with frame_changed and are read back from the
 * window. The fixture opens a default window before each test; a test that needs other options
 * opens a second one, which destroys the first machine and its backend, so options must be
 * complete before that call.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/script.h"
#include "platform/sdl/private/picture_place.h"
#include "platform/sdl/private/test_hooks.h"

namespace platform {
namespace {

using runtime::ScreenMode;
namespace colour = runtime::colour;

// Alpha is always full, as in the pixels read back from the window: {0x12, 0x34, 0x56} becomes
// 0xFF123456.
std::uint32_t argb_of(runtime::Rgb rgb) {
  return 0xFF000000u | std::uint32_t{rgb.red} << 16 | std::uint32_t{rgb.green} << 8 | rgb.blue;
}

// A file that cannot be opened gives an empty string, so a caller's comparison fails instead of an
// exception ending the test.
std::string whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A window on SDL's dummy drivers (a 1024 x 768 desktop, so a 640 x 480 window) with a machine
// around it, as a run with a window has.
class SdlBackendTest : public testing::Test {
 protected:
  // SDL reads these variables when its video and audio start, so they are set before the suite's
  // first window. The last argument, 0, keeps a driver that the environment already names.
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }

  void SetUp() override { open_window(); }

  void open_window(Options options = {}) {
    // The old machine goes first, and its backend with it, so that two windows never stand open
    // together. From here until the new backend is stored, backend_ points at nothing usable.
    machine_.reset();
    std::string error;
    std::unique_ptr<Backend> backend = make_sdl_backend(options.window, error);
    ASSERT_NE(backend, nullptr) << error;
    // Kept as a plain pointer because ownership moves into the machine on the next line; it is
    // good for as long as machine_ is.
    backend_ = backend.get();
    machine_ = std::make_unique<Machine>(std::move(options), std::move(backend));
    // A zero interval keeps the frame pace from holding pictures back, so a test can count or read
    // them straight after drawing.
    sdl::set_frame_interval_us(*backend_, 0);
  }

  // These go through backend_ and machine_ at each call, so they follow a window reopened by
  // open_window. A reference kept from before that call would dangle.
  Backend& backend() { return *backend_; }
  Framebuffer& screen() { return machine_->screen; }
  InputState& input() { return machine_->input; }
  SDL_Window* window() { return SDL_GetWindowFromID(sdl::window_id(*backend_)); }

  // SDL copies the event, so a local one will do. A result of 0 means that a filter dropped it,
  // which is why the check is for exactly 1.
  void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // Only the press is sent, with the modifiers inside the event itself rather than as keys of
  // their own. The layout's key code stays zero, so the scan code is all that tells the backend
  // which key it was.
  void push_key(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = sdl::window_id(*backend_);
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    push(event);
  }
  void push_text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = sdl::window_id(*backend_);
    // The copy stops one byte short of the field, and the zeroed event supplies the terminator.
    // Longer text would be cut.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    push(event);
  }
  void push_button(Uint32 type, Uint8 button, int window_x, int window_y) {
    SDL_Event event{};
    event.type = type;
    event.button.windowID = sdl::window_id(*backend_);
    event.button.button = button;
    // SDL tells press from release both in the type and in this field, so the two are kept in
    // agreement.
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = window_x;
    event.button.y = window_y;
    push(event);
  }
  void push_motion(int window_x, int window_y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = sdl::window_id(*backend_);
    event.motion.x = window_x;
    event.motion.y = window_y;
    push(event);
  }

  // The key words that the waiting events bring.
  std::vector<std::uint16_t> poll_keys() {
    backend().poll(input(), 0);
    std::vector<std::uint16_t> keys(input().keys.begin(), input().keys.end());
    // Emptied so that the next call returns only what arrives after this one;
    // ClosingTheWindowIsAltF4 relies on that.
    input().keys.clear();
    return keys;
  }
  // The same through the machine, which answers what the window asks of it (bell, screenshot).
  std::vector<std::uint16_t> look_for_keys() {
    machine_->look_for_input();
    std::vector<std::uint16_t> keys(input().keys.begin(), input().keys.end());
    input().keys.clear();
    return keys;
  }

  // Quarters of the picture in four colours, one of them a changed colour register.
  void draw_quarters(ScreenMode mode) {
    // The mode comes first because the sizes below are read from it. With 350 lines middle_y is
    // 175, so the upper quarters cover rows 0 to 174 and the lower ones 175 to 349; the corners
    // given to fill_rect are inclusive.
    screen().set_mode(mode);
    screen().set_palette_entry(colour::green, {0x12, 0x34, 0x56});
    int right = screen().width() - 1;
    int bottom = screen().height() - 1;
    int middle_y = screen().height() / 2;
    screen().fill_rect(0, 0, 319, middle_y - 1, colour::light_red, runtime::DrawMode::replace);
    screen().fill_rect(320, 0, right, middle_y - 1, colour::green, runtime::DrawMode::replace);
    screen().fill_rect(0, middle_y, 319, bottom, colour::blue, runtime::DrawMode::replace);
    screen().fill_rect(320, middle_y, right, bottom, colour::yellow, runtime::DrawMode::replace);
  }
  // Looks the colour up in the screen's present palette, so the green that draw_quarters changes
  // is expected in its changed form.
  std::uint32_t shown(int colour_index) { return argb_of(screen().palette()[colour_index]); }

  std::unique_ptr<Machine> machine_;
  Backend* backend_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Presenting

struct ShownCase {
  ScreenMode mode;
  PictureScale scale;
  int window_width_px;
  int window_height_px;
  sdl::Rect place;  // the 4:3 rectangle that every mode fills
};

// GoogleTest finds this by its name and argument type and uses it to describe the parameter when a
// case fails.
void PrintTo(const ShownCase& shown, std::ostream* out) {
  *out << "mode " << static_cast<int>(shown.mode)
       << (shown.scale == PictureScale::sharp ? " sharp" : " integer") << " in "
       << shown.window_width_px << " x " << shown.window_height_px;
}

class ShownPicture : public SdlBackendTest, public testing::WithParamInterface<ShownCase> {};

TEST_P(ShownPicture, FillsItsFourByThreeRectangleInItsPaletteColours) {
  const ShownCase& shown_case = GetParam();
  Options options;
  // The scale is a window option, so it takes a new window; the one that SetUp opened has the
  // default.
  options.window.scale = shown_case.scale;
  open_window(options);
  // A window opens 640 pixels wide here, so the cases of that width need no resizing.
  if (shown_case.window_width_px != 640) {
    SDL_SetWindowSize(window(), shown_case.window_width_px, shown_case.window_height_px);
  }
  draw_quarters(shown_case.mode);
  backend().frame_changed(screen());
  sdl::WindowPixels pixels = sdl::read_window_pixels(backend());
  ASSERT_EQ(pixels.width_px, shown_case.window_width_px);
  ASSERT_EQ(pixels.height_px, shown_case.window_height_px);

  const sdl::Rect& place = shown_case.place;
  // The middle of a pixel of the 640 x 480 rectangle.
  auto at = [&](int logical_x, int logical_y) {
    // Twice the coordinate plus one, over 1280, is the middle of a logical pixel. In a place 1280
    // wide at x = 60, logical 0 reads window column 60 + 1 = 61 and logical 639 reads 60 + 1279 =
    // 1339. The division by 960 does the same for the rows.
    return pixels.at(place.x_px + (2 * logical_x + 1) * place.width_px / 1280,
                     place.y_px + (2 * logical_y + 1) * place.height_px / 960);
  };
  EXPECT_EQ(at(0, 0), shown(colour::light_red));
  EXPECT_EQ(at(639, 0), shown(colour::green));
  EXPECT_EQ(at(0, 479), shown(colour::blue));
  EXPECT_EQ(at(639, 479), shown(colour::yellow));
  // The outermost pixels of the place must already be pure picture, and the pixels just beyond it
  // pure black. Together they pin the rectangle to the pixel.
  EXPECT_EQ(pixels.at(place.x_px, place.y_px), shown(colour::light_red));
  EXPECT_EQ(pixels.at(place.x_px + place.width_px - 1, place.y_px + place.height_px - 1),
            shown(colour::yellow));
  if (place.x_px > 0) {
    EXPECT_EQ(pixels.at(place.x_px - 1, place.y_px), 0xFF000000u);
  }
  if (place.y_px > 0) {
    EXPECT_EQ(pixels.at(place.x_px, place.y_px - 1), 0xFF000000u);
  }
  // A side is looked at only if there is a bar on it. With the sharp scale at 1400 x 1000 the
  // place ends at 33 + 1333 = 1366, so column 1366 is the first of the right bar.
  if (place.x_px + place.width_px < pixels.width_px) {
    EXPECT_EQ(pixels.at(place.x_px + place.width_px, place.y_px), 0xFF000000u);
  }

  // Stretched or not, the picture is sharp: at most one row of the window blends the halves.
  int blended_rows = 0;
  // Walks down one column, a sixth of the way in, where the upper half is light red and the lower
  // half blue. A pixel of neither colour is a blend of the two.
  for (int y = 0; y < place.height_px; ++y) {
    std::uint32_t pixel = pixels.at(place.x_px + place.width_px / 6, place.y_px + y);
    if (pixel != shown(colour::light_red) && pixel != shown(colour::blue)) ++blended_rows;
  }
  EXPECT_LE(blended_rows, 1);
  // Logical row 240 is where the halves meet in each mode; four rows to either side the colour
  // must be settled.
  EXPECT_EQ(at(100, 236), shown(colour::light_red));
  EXPECT_EQ(at(100, 244), shown(colour::blue));
}

constexpr PictureScale sharp = PictureScale::sharp;
constexpr PictureScale integer = PictureScale::integer;
// The three modes share each rectangle although their line counts differ. At 1001 x 751 the width
// decides: 1001 x 3 / 4 gives 750 rows and leaves one over.
INSTANTIATE_TEST_SUITE_P(
    Modes, ShownPicture,
    testing::Values(
        ShownCase{ScreenMode::graphics_640x480, sharp, 640, 480, {0, 0, 640, 480}},
        ShownCase{ScreenMode::graphics_640x350, sharp, 640, 480, {0, 0, 640, 480}},
        ShownCase{ScreenMode::text_80x25, sharp, 640, 480, {0, 0, 640, 480}},
        ShownCase{ScreenMode::graphics_640x480, integer, 1400, 1000, {60, 20, 1280, 960}},
        ShownCase{ScreenMode::graphics_640x350, integer, 1400, 1000, {60, 20, 1280, 960}},
        ShownCase{ScreenMode::text_80x25, integer, 1400, 1000, {60, 20, 1280, 960}},
        ShownCase{ScreenMode::graphics_640x480, sharp, 1400, 1000, {33, 0, 1333, 1000}},
        ShownCase{ScreenMode::graphics_640x350, sharp, 1400, 1000, {33, 0, 1333, 1000}},
        ShownCase{ScreenMode::text_80x25, sharp, 1400, 1000, {33, 0, 1333, 1000}},
        ShownCase{ScreenMode::graphics_640x480, sharp, 1001, 751, {0, 0, 1001, 750}},
        ShownCase{ScreenMode::graphics_640x480, sharp, 1920, 1080, {240, 0, 1440, 1080}}));

// Columns (or rows) of black and white, one picture pixel each, filled into an odd window:
// each picture pixel has at least half of some window pixel (none is dropped); a window pixel that
// lies inside one picture pixel, half a window pixel from its edges, shows it unblended (none is
// blurred beyond its edges); and the pointer on a window pixel reads the picture pixel that the
// user sees most of there.
struct OddSize {
  int width_px;
  int height_px;
};

class SharpScale : public SdlBackendTest, public testing::WithParamInterface<OddSize> {};

TEST_P(SharpScale, KeepsEveryPixelSharpAndThePointerOnIt) {
  const OddSize& size = GetParam();
  SDL_SetWindowSize(window(), size.width_px, size.height_px);
  screen().set_mode(ScreenMode::graphics_640x480);
  // Columns above, rows below; white where the column (row) is odd.
  for (int x = 0; x < 640; ++x) {
    // Both patterns share one frame: single-pixel columns fill the upper half and single-pixel
    // rows the lower, so one presentation serves both directions.
    screen().fill_rect(x, 0, x, 239, x % 2 == 1 ? colour::white : colour::black,
                       runtime::DrawMode::replace);
  }
  for (int y = 240; y < 480; ++y) {
    screen().fill_rect(0, y, 639, y, y % 2 == 1 ? colour::white : colour::black,
                       runtime::DrawMode::replace);
  }
  backend().frame_changed(screen());
  sdl::WindowPixels pixels = sdl::read_window_pixels(backend());
  // Worked out here as the backend should have placed it, from the window's size alone: 1366 x 768
  // gives 1024 columns starting at (1366 - 1024) / 2 = 171.
  sdl::Rect place = sdl::picture_place(size.width_px, size.height_px, PictureScale::sharp);

  enum class Along { columns, rows };
  for (Along along : {Along::columns, Along::rows}) {
    SCOPED_TRACE(along == Along::columns ? "columns" : "rows");
    const bool columns = along == Along::columns;
    // Window pixels j of the place along the line, covering picture pixels j x S / P onwards;
    // down the rows, from the first window pixel of the rows' half of the picture.
    const int picture_px = columns ? 640 : 480;
    const int place_px = columns ? place.width_px : place.height_px;
    const int first_pixel = columns ? 0 : 240;
    // Rounded up, so that a window pixel straddling the columns' half and the rows' half is left
    // out. With 959 rows, picture row 240 starts at 479.5 and the walk begins at 480.
    const int first_j = (first_pixel * place_px + picture_px - 1) / picture_px;
    auto window_point = [&](int j) {
      // Columns are sampled halfway down the upper half of the picture, rows at the middle of its
      // width, so neither line runs through the other pattern.
      return columns ? std::pair{place.x_px + j, place.y_px + place.height_px / 4}
                     : std::pair{place.x_px + place.width_px / 2, place.y_px + j};
    };
    std::vector<bool> seen(static_cast<std::size_t>(picture_px), false);
    for (int j = first_j; j < place_px; ++j) {
      auto [x, y] = window_point(j);
      // Black, white and their blends are greys, so the lowest byte alone gives the brightness.
      int white = static_cast<int>(pixels.at(x, y) & 0xFF);
      push_motion(x, y);
      backend().poll(input(), 0);
      int read = columns ? input().mouse_x : input().mouse_y;
      // The picture pixels that the window pixel overlaps.
      int first = j * picture_px / place_px;
      // The end of the window pixel less one, so that a picture pixel it merely touches does not
      // count. At 1001 columns, j = 1 runs from 640 / 1001 to 1280 / 1001 and overlaps picture
      // pixels 0 and 1; j = 2 ends at 1920 / 1001 and lies wholly in 1. The place is never smaller
      // than the picture here, so a window pixel meets two picture pixels at most.
      int last = std::min(picture_px - 1, ((j + 1) * picture_px - 1) / place_px);
      // White picture pixels have odd numbers, so a clearly light window pixel must read odd and a
      // clearly dark one even. 160 and 95 mirror each other around the middle of 0 to 255; between
      // them the shares are too close to call, and either neighbour will do.
      if (white >= 160) {
        EXPECT_EQ(read % 2, 1) << "at " << j << " the pointer reads " << read;
      } else if (white <= 95) {
        EXPECT_EQ(read % 2, 0) << "at " << j << " the pointer reads " << read;
      } else {
        EXPECT_TRUE(read == first || read == last) << "at " << j << " the pointer reads " << read;
      }
      if (first == last) {
        EXPECT_EQ(white, first % 2 == 1 ? 255 : 0) << "blurred at " << j;
      } else {
        // Across an edge, each in its share of the window pixel: a smooth scale, not nearest.
        int last_share = 255 * ((j + 1) * picture_px - last * place_px) / picture_px;
        // The last pixel's share counts towards white if that pixel is odd, otherwise the rest
        // does. At 1001 columns and j = 1 the share is 255 x (1280 - 1001) / 640 = 111; pixel 1 is
        // white, so 111 is expected.
        int expected = last % 2 == 1 ? last_share : 255 - last_share;
        EXPECT_NEAR(white, expected, 4) << "at " << j;
      }
      // Half of a window pixel at least, give or take the rounding of the blend.
      for (int pixel = first; pixel <= last; ++pixel) {
        // 120 and 135 are the middle with some slack to either side. In the example above, 111 is
        // dark enough to count for black pixel 0 but not light enough for white pixel 1, which is
        // then seen at j = 2.
        if (pixel % 2 == 1 ? white >= 120 : white <= 135) {
          seen[static_cast<std::size_t>(pixel)] = true;
        }
      }
    }
    // Down the rows the check starts at 240, since the picture rows above belong to the columns'
    // pattern and were never sampled.
    for (int pixel = first_pixel; pixel < picture_px; ++pixel) {
      EXPECT_TRUE(seen[static_cast<std::size_t>(pixel)]) << "pixel " << pixel << " dropped";
    }
  }
}

// Sizes that are no whole multiple of the picture. At 641 x 481 just one extra column is spread
// over the width while the 480 rows stay unscaled.
INSTANTIATE_TEST_SUITE_P(OddSizes, SharpScale,
                         testing::Values(OddSize{641, 481}, OddSize{1001, 751}, OddSize{1279, 959},
                                         OddSize{1366, 768}, OddSize{1500, 1131}));

TEST_F(SdlBackendTest, PresentsOnlyWhenThePictureChangedAndAtMostAtThePace) {
  draw_quarters(ScreenMode::graphics_640x480);
  backend().frame_changed(screen());
  int presented = sdl::present_count(backend());
  // Handing over an unchanged picture must cost nothing, however often it happens.
  for (int call = 0; call < 100; ++call) backend().frame_changed(screen());
  EXPECT_EQ(sdl::present_count(backend()), presented);

  // An hour in microseconds, far longer than the test runs, so no further frame falls due.
  sdl::set_frame_interval_us(backend(), 3'600'000'000);
  for (int call = 0; call < 100; ++call) {
    screen().fill_rect(call, 0, call, 0, colour::white, runtime::DrawMode::replace);
    backend().frame_changed(screen());
  }
  // Polling also presents a frame that is due; this one is not, so the count must stand still here
  // too.
  backend().poll(input(), 0);
  EXPECT_EQ(sdl::present_count(backend()), presented);

  // The frame held back is not lost: it is shown when the pace allows.
  sdl::set_frame_interval_us(backend(), 0);
  backend().poll(input(), 0);
  // A hundred changes held back are shown as a single frame, and the pixel checked below is the
  // last of them.
  EXPECT_EQ(sdl::present_count(backend()), presented + 1);
  EXPECT_EQ(sdl::read_window_pixels(backend()).at(99, 0), shown(colour::white));
}

TEST_F(SdlBackendTest, ThePointerIsDrawnOverThePictureAndNeverIntoIt) {
  screen().set_mode(ScreenMode::graphics_640x480);
  screen().fill_rect(0, 0, 639, 479, colour::light_grey, runtime::DrawMode::replace);
  backend().frame_changed(screen());
  push_motion(100, 100);
  backend().poll(input(), 0);
  EXPECT_EQ(input().mouse_x, 100);
  EXPECT_EQ(input().mouse_y, 100);

  sdl::WindowPixels arrow = sdl::read_window_pixels(backend());
  // The window is as large as the picture, so window and picture coordinates are the same here.
  // The arrow's tip lies on the pointer's position.
  EXPECT_EQ(arrow.at(100, 100), 0xFF000000u);  // the tip, outlined
  EXPECT_EQ(arrow.at(101, 103), 0xFFFFFFFFu);  // inside the arrow
  // Grey under the arrow, so that black at this same point further down can come only from the
  // hourglass.
  EXPECT_EQ(arrow.at(95, 93), shown(colour::light_grey));
  // The framebuffer keeps its grey where the window shows the arrow's white.
  EXPECT_EQ(screen().at(101, 103), colour::light_grey);

  // The hourglass is centred on the point.
  backend().pointer_changed(runtime::PointerShape::busy, true);
  EXPECT_EQ(sdl::read_window_pixels(backend()).at(95, 93), 0xFF000000u);

  // With false the pointer is taken away, and both points that the arrow covered show the picture
  // again.
  backend().pointer_changed(runtime::PointerShape::arrow, false);
  sdl::WindowPixels hidden = sdl::read_window_pixels(backend());
  EXPECT_EQ(hidden.at(100, 100), shown(colour::light_grey));
  EXPECT_EQ(hidden.at(101, 103), shown(colour::light_grey));
}

// ---------------------------------------------------------------------------------------------
// Keyboard

struct KeyCase {
  const char* what;
  SDL_Scancode scancode;  // SDL_SCANCODE_UNKNOWN: text alone
  Uint16 modifiers;
  const char* text;  // the text event the system sends after the key, if any
  // A word holds the scan code in its high byte and the character in its low byte: 0x1E61 is 0x1E
  // with the letter a, 0x61. An empty list means that the event must bring no key at all.
  std::vector<std::uint16_t> words;
};

void PrintTo(const KeyCase& key, std::ostream* out) {
  *out << key.what;
}

class KeyWords : public SdlBackendTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(KeyWords, KeyAndTextEventsBecomeBiosKeyWords) {
  const KeyCase& key = GetParam();
  // The key goes into the queue before its text, the order in which the system sends them. Both
  // are taken in one poll, and comparing the whole list catches a key that came twice.
  if (key.scancode != SDL_SCANCODE_UNKNOWN) push_key(key.scancode, key.modifiers);
  if (key.text != nullptr) push_text(key.text);
  EXPECT_EQ(poll_keys(), key.words) << key.what;
}

// Where text follows a plain key, the text decides: z typed on the US Y key gives 0x2C, the scan
// code of Z, with 0x7A. Text arrives as UTF-8 and leaves in code page 437, so C3 A9 becomes 0x82,
// with scan code 0 because no US key types it.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWords,
    testing::Values(
        KeyCase{"Alt+R, whose text is ignored", SDL_SCANCODE_R, KMOD_LALT, "r", {0x1300}},
        KeyCase{"Alt+F4", SDL_SCANCODE_F4, KMOD_RALT, nullptr, {0x6B00}},
        KeyCase{"a, not doubled by its text", SDL_SCANCODE_A, KMOD_NONE, "a", {0x1E61}},
        KeyCase{"Shift+A", SDL_SCANCODE_A, KMOD_LSHIFT, "A", {0x1E41}},
        KeyCase{"Caps Lock a", SDL_SCANCODE_A, KMOD_CAPS, "A", {0x1E41}},
        KeyCase{"Ctrl+A", SDL_SCANCODE_A, KMOD_LCTRL, nullptr, {0x1E01}},
        KeyCase{"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, nullptr, {0x1C0D}},
        KeyCase{"Space without its text", SDL_SCANCODE_SPACE, KMOD_NONE, nullptr, {0x3920}},
        KeyCase{"keypad 8", SDL_SCANCODE_KP_8, KMOD_NONE, nullptr, {0x4800}},
        KeyCase{"keypad 8 with Num Lock", SDL_SCANCODE_KP_8, KMOD_NUM, "8", {0x4838}},
        KeyCase{"grey Up with Num Lock", SDL_SCANCODE_UP, KMOD_NUM, nullptr, {0x4800}},
        KeyCase{"a layout's z on the US Y key", SDL_SCANCODE_Y, KMOD_NONE, "z", {0x2C7A}},
        KeyCase{
            "o umlaut on the US ; key", SDL_SCANCODE_SEMICOLON, KMOD_NONE, "\xC3\xB6", {0x0094}},
        KeyCase{
            "e acute from a compose key", SDL_SCANCODE_UNKNOWN, KMOD_NONE, "\xC3\xA9", {0x0082}},
        KeyCase{"text of several characters",
                SDL_SCANCODE_UNKNOWN,
                KMOD_NONE,
                "\xC3\xA9t\xC3\xA9",
                {0x0082, 0x1474, 0x0082}},
        KeyCase{"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, nullptr, {}},
        KeyCase{"Insert", SDL_SCANCODE_INSERT, KMOD_NONE, nullptr, {0x5200}},
        KeyCase{"Shift+Insert, the paste", SDL_SCANCODE_INSERT, KMOD_LSHIFT, nullptr, {0xA700}},
        KeyCase{"Ctrl+Insert, the copy", SDL_SCANCODE_INSERT, KMOD_RCTRL, nullptr, {0x9200}},
        KeyCase{"Shift and the keypad's 0 without Num Lock, a digit",
                SDL_SCANCODE_KP_0,
                KMOD_LSHIFT,
                nullptr,
                {0x5230}}));

TEST_F(SdlBackendTest, ACharacterThatCodePage437LacksRingsTheBell) {
  std::filesystem::path log = std::filesystem::path(testing::TempDir()) / "kelmar-sdl-sound.log";
  // A log left by an earlier run could hold a bell of its own and satisfy the check.
  std::filesystem::remove(log);
  Options options;
  options.sound_log_path = log.string();
  open_window(options);
  push_text("\xE2\x82\xAC");  // the euro sign
  // The window merely asks for the bell and the machine rings it, so this must go through the
  // machine; polling the backend alone would log nothing.
  EXPECT_EQ(look_for_keys(), std::vector<std::uint16_t>{});
  machine_.reset();  // closes the log
  std::ifstream in(log);
  std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("bell"), std::string::npos) << logged;
}

TEST_F(SdlBackendTest, AltEnterTogglesFullScreen) {
  push_key(SDL_SCANCODE_RETURN, KMOD_LALT);
  // The chord is used up by the window and never reaches the program as a key.
  EXPECT_EQ(poll_keys(), std::vector<std::uint16_t>{});
  // This SDL flag contains the bit of plain full screen as well, so the result is zero only when
  // the window is in neither state.
  EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  push_key(SDL_SCANCODE_RETURN, KMOD_LALT);
  backend().poll(input(), 0);
  EXPECT_EQ(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// A request to quit and the closing of this window arrive as different SDL events. Each is polled
// by itself, so each has to produce the Alt+F4 word on its own.
TEST_F(SdlBackendTest, ClosingTheWindowIsAltF4) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  EXPECT_EQ(poll_keys(), std::vector<std::uint16_t>{0x6B00});

  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = sdl::window_id(backend());
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(close);
  EXPECT_EQ(poll_keys(), std::vector<std::uint16_t>{0x6B00});
}

TEST_F(SdlBackendTest, KeysTypedDuringAPauseWaitForTheNextLook) {
  push_key(SDL_SCANCODE_ESCAPE);
  push_key(SDL_SCANCODE_B);
  push_text("b");
  // The time to wake up has already come, so this returns without a real pause, yet it still has
  // to collect the waiting events.
  backend().sleep_until(backend().now_us());
  EXPECT_FALSE(SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT));  // taken off SDL's queue
  // The backend holds the keys itself until it is polled; they must not show up in the program's
  // input during the pause.
  EXPECT_TRUE(input().keys.empty());
  EXPECT_EQ(poll_keys(), (std::vector<std::uint16_t>{0x011B, 0x3062}));
}

// PrtSc writes into the desktop's pictures folder, in Kelmar/, as user-dirs.dirs names it;
// without one, into the start directory. A number a picture has is never taken again.
TEST_F(SdlBackendTest, PrintScreenWritesFreshPicturesIntoThePicturesFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::TempDir()) / "kelmar-sdl-shots";
  // Pictures left by an earlier run would shift the numbers expected below.
  fs::remove_all(root);
  const fs::path start = root / "start";
  const fs::path config = root / "config";
  fs::create_directories(start);
  fs::create_directories(config);
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because setenv may invalidate the text that getenv returned. Afterwards
  // old_config serves only to tell unset from set.
  std::string kept_config = old_config != nullptr ? old_config : "";
  // The folder is still empty, so no pictures folder is named and the first pictures go to the
  // start directory.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  fs::path before = fs::current_path();
  // The working directory is changed only while the window opens. The pictures must land in this
  // directory although the process has left it by the time the key is pressed.
  fs::current_path(start);
  open_window();
  fs::current_path(before);
  draw_quarters(ScreenMode::graphics_640x480);
  backend().frame_changed(screen());

  std::ofstream(start / "kelmar-001.png") << "taken";
  push_key(SDL_SCANCODE_PRINTSCREEN);
  push_key(SDL_SCANCODE_PRINTSCREEN);
  // Both presses are handled in this one look, and the second must skip the number that the first
  // has just used. PrtSc itself brings no key word.
  EXPECT_EQ(look_for_keys(), std::vector<std::uint16_t>{});
  EXPECT_GT(fs::file_size(start / "kelmar-002.png"), 100u);
  EXPECT_GT(fs::file_size(start / "kelmar-003.png"), 100u);
  // Still the five bytes of the word written above, so the existing picture was not overwritten.
  EXPECT_EQ(fs::file_size(start / "kelmar-001.png"), 5u);

  // Written while the window is open, so the next picture shows that the folder is looked up anew
  // and not remembered from the start. The temporary stream closes at the end of the statement,
  // before the key is handled.
  std::ofstream(config / "user-dirs.dirs")
      << "XDG_PICTURES_DIR=\"" << (root / "Bilder").string() << "\"\n";
  push_key(SDL_SCANCODE_PRINTSCREEN);
  look_for_keys();
  // The test never creates this folder, so taking the picture has to. Numbers are counted per
  // folder and start again at 001.
  EXPECT_GT(fs::file_size(root / "Bilder/Kelmar/kelmar-001.png"), 100u);
  EXPECT_FALSE(fs::exists(start / "kelmar-004.png"));
  // Put back for the tests that follow; a variable that was unset is removed again rather than
  // left empty.
  if (old_config != nullptr) {
    setenv("XDG_CONFIG_HOME", kept_config.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// ---------------------------------------------------------------------------------------------
// Drops and the window's state

// SDL's own events, as its X11 driver sends them for a drop of several items.
TEST_F(SdlBackendTest, OfADropTheFirstFileIsTakenFoldersSkipped) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "kelmar-sdl-drop";
  fs::create_directories(folder);
  auto push_drop = [&](Uint32 type, const std::string& file = "") {
    SDL_Event event{};
    event.type = type;
    event.drop.windowID = sdl::window_id(backend());
    // The receiver of a drop event releases the name with SDL_free, so it has to come from SDL's
    // own allocator.
    event.drop.file = type == SDL_DROPFILE ? SDL_strdup(file.c_str()) : nullptr;
    push(event);
  };
  // The second round proves that a new drop starts afresh: its first file replaces the one taken
  // before, while the later file of the same drop is passed over.
  for (int drop = 0; drop < 2; ++drop) {
    push_drop(SDL_DROPBEGIN);
    push_drop(SDL_DROPFILE, folder.string());
    push_drop(SDL_DROPFILE, drop == 0 ? "/first/a.idx" : "/second/c.idx");
    push_drop(SDL_DROPFILE, "/first/b.idx");
    push_drop(SDL_DROPCOMPLETE);
    backend().poll(input(), 0);
    EXPECT_EQ(input().dropped_file, drop == 0 ? "/first/a.idx" : "/second/c.idx");
  }
  push_drop(SDL_DROPBEGIN);
  push_drop(SDL_DROPFILE, folder.string());
  push_drop(SDL_DROPCOMPLETE);
  // Cleared so that the path from the last round cannot pass for a result of this drop.
  input().dropped_file.clear();
  backend().poll(input(), 0);
  EXPECT_EQ(input().dropped_file, "") << "a folder alone is no file";
}

struct RememberedCase {
  const char* what;
  std::string state;  // the file's text before the window opens
  // The place of the window proper; for a case that opens in full screen it is compared after
  // leaving that state.
  sdl::Rect opens_at;
  bool full_screen;
};

void PrintTo(const RememberedCase& remembered, std::ostream* out) {
  *out << remembered.what;
}

class RememberedWindow : public SdlBackendTest,
                         public testing::WithParamInterface<RememberedCase> {};

// The dummy driver's one display is 1024 x 768 at (0, 0).
TEST_P(RememberedWindow, OpensAsTheLastRunLeftItWhereThatStillFits) {
  const RememberedCase& remembered = GetParam();
  // The process id in the folder's name keeps test processes that run side by side out of each
  // other's files.
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) /
                                     ("kelmar-sdl-state-" + std::to_string(::getpid())) / "window";
  std::filesystem::remove_all(file.parent_path());
  // For the first run neither file nor folder exists, so closing the window must create both.
  if (!remembered.state.empty()) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << remembered.state;
  }
  Options options;
  options.window.state_file = file.string();
  open_window(options);
  bool full = (SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  EXPECT_EQ(full, remembered.full_screen);
  // Leaving full screen must bring back the remembered size and position, which is what the
  // comparison below then sees.
  if (full) push_key(SDL_SCANCODE_RETURN, KMOD_LALT);  // back to the window
  backend().poll(input(), 0);
  sdl::Rect at;
  SDL_GetWindowPosition(window(), &at.x_px, &at.y_px);
  SDL_GetWindowSize(window(), &at.width_px, &at.height_px);
  EXPECT_EQ(at, remembered.opens_at);

  SDL_SetWindowSize(window(), 700, 500);
  SDL_SetWindowPosition(window(), 30, 40);
  // The window closes in full screen, yet the file must hold the 700 x 500 at (30, 40) from before
  // and not the size of the display.
  push_key(SDL_SCANCODE_RETURN, KMOD_LALT);
  backend().poll(input(), 0);
  // The file is written as the window closes, so it can be read only after this.
  machine_.reset();  // the window closes
  EXPECT_EQ(whole_file(file),
            "# Kelmar's window as the last run left it; written by Kelmar at its end\n"
            "x = 30\ny = 40\nwidth = 700\nheight = 500\nfull_screen = yes\n");
  std::filesystem::remove_all(file.parent_path());
}

// A window without a usable place is centred: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. If
// only the position is useless the size is kept, as with x = -780, where 20 columns would show:
// 800 x 600 is centred at (112, 84). A size beyond the display or a damaged file falls back to 640
// x 480.
INSTANTIATE_TEST_SUITE_P(
    States, RememberedWindow,
    testing::Values(
        RememberedCase{"the first run", "", {192, 144, 640, 480}, false},
        RememberedCase{"a place on the display",
                       "x = 10\ny = 20\nwidth = 800\nheight = 600\nfull_screen = no\n",
                       {10, 20, 800, 600},
                       false},
        RememberedCase{"full screen, with the size before it",
                       "x = 10\ny = 20\nwidth = 800\nheight = 600\nfull_screen = yes\n",
                       {10, 20, 800, 600},
                       true},
        RememberedCase{"a place off every display",
                       "x = 5000\ny = 20\nwidth = 800\nheight = 600\nfull_screen = no\n",
                       {112, 84, 800, 600},
                       false},
        RememberedCase{"only a sliver left on the display",
                       "x = -780\ny = 20\nwidth = 800\nheight = 600\nfull_screen = no\n",
                       {112, 84, 800, 600},
                       false},
        RememberedCase{"a size larger than the display",
                       "x = 0\ny = 0\nwidth = 3000\nheight = 2000\nfull_screen = no\n",
                       {192, 144, 640, 480},
                       false},
        RememberedCase{"a damaged file", "x = 10\nwidth = wide\n", {192, 144, 640, 480}, false}));

TEST_F(SdlBackendTest, FullScreenOnRequestWhateverWasRemembered) {
  Options options;
  options.window.start = WindowStart::full_screen;
  open_window(options);
  EXPECT_NE(SDL_GetWindowFlags(window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

// ---------------------------------------------------------------------------------------------
// Mouse

struct ClickCase {
  ScreenMode mode;
  int window_width_px;
  int window_height_px;
  int window_x;
  int window_y;
  // When false, the picture coordinates below are not looked at.
  bool inside;
  // In pixels of the mode, not of the 640 x 480 rectangle. In a 1400 x 1000 window, (260, 500) is
  // (260 - 60) / 2 = 100 and (500 - 20) / 2 = 240, which with 350 lines becomes 240 x 350 / 480 =
  // 175.
  int picture_x;
  int picture_y;
};

void PrintTo(const ClickCase& click, std::ostream* out) {
  *out << "mode " << static_cast<int>(click.mode) << " in " << click.window_width_px << " x "
       << click.window_height_px << " at " << click.window_x << ", " << click.window_y;
}

class Clicks : public SdlBackendTest, public testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, ArriveInPicturePixelsAndOutsideThePictureAreIgnored) {
  const ClickCase& click = GetParam();
  Options options;
  // Whole factors leave bars on all four sides at 1400 x 1000, which gives the clicks outside the
  // picture somewhere to land.
  options.window.scale = PictureScale::integer;
  open_window(options);
  if (click.window_width_px != 640) {
    SDL_SetWindowSize(window(), click.window_width_px, click.window_height_px);
  }
  screen().set_mode(click.mode);
  // Handed over after the resize and the change of mode, so that the click falls on the picture
  // now shown.
  backend().frame_changed(screen());
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, click.window_x, click.window_y);
  backend().poll(input(), 0);
  if (!click.inside) {
    EXPECT_TRUE(input().presses.empty());
    // A press on a bar must not count as held either, or the program would see a button down that
    // it was never told about.
    EXPECT_EQ(input().buttons_held, 0);
    return;
  }
  ASSERT_EQ(input().presses.size(), 1u);
  EXPECT_EQ(input().presses.front().x, click.picture_x);
  EXPECT_EQ(input().presses.front().y, click.picture_y);
  EXPECT_EQ(input().presses.front().buttons, 1);
  EXPECT_EQ(input().buttons_held, 1);
  push_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, click.window_x, click.window_y);
  backend().poll(input(), 0);
  EXPECT_EQ(input().buttons_held, 0);
  // The latch outlasts the release, so a click that begins and ends between two looks can still be
  // noticed.
  EXPECT_EQ(input().buttons_latched, 1);
}

// A 1400 x 1000 window shows the picture twice as large with whole factors, 60 pixels in from
// the left and 20 from the top.
INSTANTIATE_TEST_SUITE_P(
    Windows, Clicks,
    testing::Values(ClickCase{ScreenMode::graphics_640x480, 640, 480, 100, 240, true, 100, 240},
                    ClickCase{ScreenMode::graphics_640x350, 640, 480, 100, 240, true, 100, 175},
                    ClickCase{ScreenMode::graphics_640x350, 640, 480, 639, 479, true, 639, 349},
                    ClickCase{ScreenMode::text_80x25, 640, 480, 100, 240, true, 100, 200},
                    ClickCase{ScreenMode::graphics_640x480, 1400, 1000, 260, 500, true, 100, 240},
                    ClickCase{ScreenMode::graphics_640x480, 1400, 1000, 1339, 979, true, 639, 479},
                    ClickCase{ScreenMode::graphics_640x350, 1400, 1000, 260, 500, true, 100, 175},
                    ClickCase{ScreenMode::graphics_640x480, 1400, 1000, 30, 500, false, 0, 0},
                    ClickCase{ScreenMode::graphics_640x480, 1400, 1000, 500, 990, false, 0, 0}));

TEST_F(SdlBackendTest, RightButtonIsTwoAndOthersAreIgnored) {
  screen().set_mode(ScreenMode::graphics_640x480);
  // The middle button is pushed first: if it were recorded, it would be at the front of the list
  // and the checks below would fail.
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 30);
  push_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 30);
  backend().poll(input(), 0);
  ASSERT_EQ(input().presses.size(), 1u);
  EXPECT_EQ(input().presses.front().buttons, 2);
  EXPECT_EQ(input().buttons_held, 2);
}

// ---------------------------------------------------------------------------------------------
// Sound

TEST_F(SdlBackendTest, ATonePlaysThroughTheSoundDeviceAndANewOneCutsIt) {
  // 44100 samples a second of two bytes each, 88200 bytes.
  constexpr std::uint32_t bytes_per_second = 44100 * 2;
  // Ten seconds of tone, which would be 882000 bytes if it were queued whole.
  backend().start_tone(440, 10'000'000);
  EXPECT_TRUE(sdl::sound_device_open(backend()));
  // A long tone is queued a second ahead, not all at once.
  EXPECT_GT(sdl::queued_sound_bytes(backend()), bytes_per_second / 2);
  EXPECT_LE(sdl::queued_sound_bytes(backend()), bytes_per_second);

  backend().start_tone(880, 50'000);
  EXPECT_GT(sdl::queued_sound_bytes(backend()), 0u);
  // 50 milliseconds are a twentieth of a second, 4410 bytes at most. More would mean that the rest
  // of the first tone is still queued.
  EXPECT_LE(sdl::queued_sound_bytes(backend()), bytes_per_second / 20);
}

TEST_F(SdlBackendTest, WithoutASoundDeviceTheWindowStaysSilentAndWorks) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  std::string kept = driver != nullptr ? driver : "";
  // The window is already open at this point. The sound device is opened only when the first tone
  // is asked for, so a driver that does not exist still makes it fail.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  backend().start_tone(440, 100'000);
  // A second sound after the failure has to be just as harmless as the first.
  machine_->bell();
  // Restored before the checks, so that later tests find their driver whatever the outcome here.
  setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  EXPECT_TRUE(sdl::sound_unavailable(backend()));
  EXPECT_FALSE(sdl::sound_device_open(backend()));
  // Keyboard and picture are tried after the failure to show that losing the sound affects
  // neither.
  push_key(SDL_SCANCODE_W, KMOD_LALT);
  EXPECT_EQ(poll_keys(), std::vector<std::uint16_t>{0x1100});
  draw_quarters(ScreenMode::graphics_640x480);
  backend().frame_changed(screen());
  EXPECT_EQ(sdl::read_window_pixels(backend()).at(639, 479), shown(colour::yellow));
}

}  // namespace
}  // namespace platform
