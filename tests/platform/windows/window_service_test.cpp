// The window service as the program uses it: windows opened over the screen and taken away
// again without a trace, drawing inside the current window, and the events of wait_event from
// the user's clicks, drags, keys and wheel.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/runtime/drawing.h"
#include "app/runtime/keys.h"
#include "app/runtime/windows.h"
#include "platform/windows/window_layout.h"
#include "tests/platform/dialogs/dialog_test_machine.h"
#include "tests/support/screen_text.h"

namespace {

using dialog_tests::difference;
using platform::Framebuffer;
using platform::InputState;
using runtime::Rect;
using runtime::Slider;
using runtime::WindowElements;
using runtime::WindowEvent;
using Kind = runtime::WindowEventKind;
namespace colour = runtime::colour;

constexpr WindowElements every_element{true, true, true, true, true, true, true, true};

// Where two pictures differ outside an area, or "" when they are alike there.
std::string difference_outside(const Framebuffer& expected, const Framebuffer& actual, Rect area) {
  // Goes row by row, so the difference reported is the topmost one, and the leftmost in its row.
  // The expected picture gives the size of the search.
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (platform::dialog::contains(area, x, y)) continue;
      if (expected.at(x, y) != actual.at(x, y)) {
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

// Whether the pixels of the area are alike in both pictures, the second seen at an offset.
bool same_pixels(const Framebuffer& first, Rect area, const Framebuffer& second, int dx, int dy) {
  // The area is given in the first picture's coordinates. With an offset of (200, 150) its pixel
  // (100, 100) is compared with (300, 250) in the second.
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) {
      if (first.at(x, y) != second.at(x + dx, y + dy)) return false;
    }
  }
  return true;
}

// Lines up the user's actions as steps that run later, while `wait_event` looks at the input. A
// test therefore calls the `then_` methods first and `wait_event` or `next_event` after them.
class WindowService : public dialog_tests::DialogTest {
 protected:
  // Starts with output window 0 on the work area, so that drawing with no window open has its
  // origin below the menu bar.
  WindowService() { machine().select_window({0, machine().work_area()}); }

  // The viewer's window: every element, on the whole work area.
  void open_viewer(int number = 1) {
    runtime::open_window(number, machine().work_area(), every_element);
    runtime::set_window_title(number, "KELMAR.IDX");
    runtime::set_window_information(number, "Recipe  Category");
  }

  // Worked out anew on each call from the current window's frame and the screen mode, so it is
  // right after a move or a change of mode. It takes the window to have every element; for another
  // set the places would differ.
  platform::windows::WindowLayout layout() {
    return platform::windows::lay_out_window(runtime::window_frame(), every_element,
                                             platform::geometry_of(screen().mode()).char_height_px);
  }

  // `buttons` is 1 for the left button and 2 for the right one.
  void then_press(int x, int y, int buttons = 1) {
    // The values are copied into the step because it runs after this method has returned.
    then([=](InputState& input) { input.press(x, y, buttons); });
  }
  void then_move(int x, int y) {
    then([=](InputState& input) {
      input.mouse_x = x;
      input.mouse_y = y;
    });
  }
  void then_release() {
    // Lets go of whatever is held when the step runs, so it ends a press of either button.
    then([](InputState& input) { input.release(input.buttons_held); });
  }
  // A press, the pointer taken to each point in turn, and the release at the last.
  void then_drag(int x, int y, const std::vector<std::pair<int, int>>& path) {
    // Press, moves and release are steps of their own, so the service can see the pointer at the
    // points on the way and not just at the last.
    then_press(x, y);
    for (auto [to_x, to_y] : path) then_move(to_x, to_y);
    then_release();
  }

  void clicks_on_the_elements(const std::string& mode);

  // The first event that is not `none`, within the looks the test lined up.
  WindowEvent next_event() {
    // `wait_event` also returns when it has nothing to tell, so one call may not be enough. The
    // limit of 20 ends a test whose event never comes.
    for (int attempt = 0; attempt < 20; ++attempt) {
      WindowEvent event = runtime::wait_event();
      if (event.kind != Kind::none) return event;
    }
    return {};
  }
};

TEST_F(WindowService, TheScreenUnderWindowsComesBackByteForByte) {
  const Framebuffer tiles = screen();
  open_viewer(1);
  const Rect second{100, 100, 200, 150};
  runtime::open_window(2, second, every_element);
  // Larger than window 2, so its whole work area turns yellow. A pixel lost in the moves below
  // would then show.
  runtime::fill_rect(0, 0, 500, 500, colour::yellow);
  const Framebuffer both = screen();

  // The lower window goes from under the other, which stays as it was.
  runtime::close_window(1);
  // Window 1 covered the whole work area, so the tiles must be back everywhere but under window 2.
  EXPECT_EQ(difference_outside(tiles, screen(), second), "");
  EXPECT_TRUE(same_pixels(both, second, screen(), 0, 0));

  // From (100, 100) to (300, 250), the offset of 200 and 150 used in the comparison below.
  runtime::move_window(2, 300, 250);
  EXPECT_EQ(difference_outside(tiles, screen(), {300, 250, 200, 150}), "");
  EXPECT_TRUE(same_pixels(both, second, screen(), 200, 150)) << "the window moved whole";

  runtime::resize_window(2, 120, 120);
  // The strips the window gave up at the right and below must show the tiles again, not remains of
  // its larger frame.
  EXPECT_EQ(difference_outside(tiles, screen(), {300, 250, 120, 120}), "");

  runtime::close_window(2);
  EXPECT_EQ(difference(tiles, screen()), "");
}

// Window 1 lies partly under window 2 both before and after its move. What is to come back when 2
// closes is therefore window 1 at its new place.
TEST_F(WindowService, AMovedWindowKeepsItsPlaceUnderTheOnesAbove) {
  const Framebuffer tiles = screen();
  runtime::open_window(1, {50, 50, 300, 200}, every_element);
  runtime::fill_rect(0, 0, 999, 999, colour::light_green);
  runtime::open_window(2, {200, 100, 200, 200}, every_element);
  runtime::fill_rect(0, 0, 999, 999, colour::light_red);
  const Framebuffer before_move = screen();

  runtime::move_window(1, 100, 60);
  EXPECT_TRUE(same_pixels(before_move, {200, 100, 200, 200}, screen(), 0, 0)) << "2 stays on top";
  // The upper window goes first, then the moved one. A picture kept from before the move would
  // leave pieces of window 1 on the screen.
  runtime::close_window(2);
  runtime::close_window(1);
  EXPECT_EQ(difference(tiles, screen()), "");
}

TEST_F(WindowService, ALowerWindowChangesUnderTheOneAboveAndComesUpWhenSelected) {
  const Framebuffer tiles = screen();
  runtime::open_window(1, {50, 50, 300, 200}, every_element);
  runtime::fill_rect(0, 0, 999, 999, colour::light_green);
  const Rect upper{200, 60, 200, 200};  // over the end of 1's title bar
  runtime::open_window(2, upper, every_element);
  runtime::fill_rect(0, 0, 999, 999, colour::light_red);
  const Framebuffer both = screen();

  runtime::set_window_title(1, "UNDERNEATH");
  // 40 characters of 8 pixels are wider than the window, so the line certainly runs on under
  // window 2, which begins at x 200.
  runtime::set_window_information(1, "0123456789012345678901234567890123456789");
  EXPECT_TRUE(same_pixels(both, upper, screen(), 0, 0)) << "2 is not drawn over";
  EXPECT_FALSE(testing_support::find_text(screen(), "UNDERNEATH").has_value()) << "it is under 2";

  runtime::select_window(1);
  EXPECT_TRUE(testing_support::find_text(screen(), "UNDERNEATH").has_value());
  // The point lies in both frames, so its colour tells which window is on top.
  EXPECT_EQ(screen().at(300, 150), colour::light_green) << "1 is on top now";
  // Window 2 is the lower one by now and closes from underneath.
  runtime::close_window(2);
  runtime::close_window(1);
  EXPECT_EQ(difference(tiles, screen()), "");
}

TEST_F(WindowService, OnlyTheWindowOnTopHasItsTitleBarInTheMenuBarsColours) {
  const Framebuffer tiles = screen();
  runtime::open_window(1, {50, 50, 300, 200}, every_element);
  runtime::open_window(2, {200, 150, 300, 200}, every_element);
  // Both title bars at a point of their own, away from the boxes and the text.
  const auto title_colour = [&](int window) {
    return window == 1 ? screen().at(80, 55) : screen().at(230, 155);
  };
  EXPECT_EQ(title_colour(1), colour::dark_grey);
  EXPECT_EQ(title_colour(2), colour::blue);
  runtime::select_window(1);
  EXPECT_EQ(title_colour(1), colour::blue);
  EXPECT_EQ(title_colour(2), colour::dark_grey);
  // Closing the window on top brings the next one up, and its title bar changes colour without a
  // call to `select_window`.
  runtime::close_window(1);
  EXPECT_EQ(title_colour(2), colour::blue);
  runtime::close_window(2);
  EXPECT_EQ(difference(tiles, screen()), "");
}

TEST_F(WindowService, DrawingTakesTheWorkAreaOfTheCurrentWindowAndStaysInside) {
  const Rect frame{100, 100, 300, 200};
  runtime::open_window(3, frame, every_element);
  const Rect work = runtime::window_work_area();
  EXPECT_EQ(work, layout().work_area);
  const Framebuffer opened = screen();
  // Begins above and to the left of the work area and ends far beyond it. Only the work area may
  // change, and the two corner checks show that it is filled to its last pixel.
  runtime::fill_rect(-50, -50, 999, 999, colour::yellow);
  EXPECT_EQ(difference_outside(opened, screen(), work), "");
  EXPECT_EQ(screen().at(work.left, work.top), colour::yellow);
  EXPECT_EQ(screen().at(work.left + work.width - 1, work.top + work.height - 1), colour::yellow);

  runtime::select_output_window_0();
  // Both corners are included, so equal corners draw a single pixel. It shows where the current
  // window's (0, 0) is: for window 0 at (0, 20) on the screen.
  runtime::fill_rect(0, 0, 0, 0, colour::light_cyan);
  EXPECT_EQ(screen().at(0, 20), colour::light_cyan);
  EXPECT_EQ(runtime::window_frame(), machine().work_area());

  // Drawing goes back to window 3 with its own origin; the stay in window 0 has not changed that.
  runtime::select_window(3);
  runtime::fill_rect(0, 0, 0, 0, colour::light_cyan);
  EXPECT_EQ(screen().at(work.left, work.top), colour::light_cyan);
  runtime::close_window(3);
  runtime::fill_rect(0, 0, 0, 0, colour::white);
  EXPECT_EQ(screen().at(0, 20), colour::white) << "closing the current window selects window 0";
}

TEST_F(WindowService, FrameShowsTheTitleTheInformationAndTheSliders) {
  // Both graphics modes, with the character height taken from the mode, since the layout and the
  // search for text depend on it.
  for (auto mode : {runtime::ScreenMode::graphics_640x480, runtime::ScreenMode::graphics_640x350}) {
    use_mode(mode);
    const int height_px = platform::geometry_of(mode).char_height_px;
    open_viewer();
    const auto title = testing_support::find_text(screen(), "KELMAR.IDX", height_px);
    // An assertion that ends the test, because the place found is used in the next line.
    ASSERT_TRUE(title.has_value()) << "mode " << static_cast<int>(mode);
    EXPECT_TRUE(platform::dialog::contains(layout().title_text, title->x, title->y));
    const auto information = testing_support::find_text(screen(), "Recipe  Category", height_px);
    ASSERT_TRUE(information.has_value());
    EXPECT_TRUE(
        platform::dialog::contains(layout().information_line, information->x, information->y));
    EXPECT_GE(layout().work_area.height, 260) << "a useful share of the small screen";
    // Each box and arrow shows its glyph in the middle of its square.
    const auto glyph_in = [&](Rect box) {
      // The glyph is 8 pixels wide: in a box 20 wide it starts 6 pixels from the left, in an arrow
      // 16 wide 4 pixels.
      return testing_support::read_text(screen(), box.left + (box.width - 8) / 2,
                                        platform::dialog::text_bottom(box, height_px), 1,
                                        height_px);
    };
    const auto l = layout();
    EXPECT_EQ(glyph_in(l.close_box), "\xFE");
    EXPECT_EQ(glyph_in(l.minimise_box), "\x19");
    EXPECT_EQ(glyph_in(l.full_box), "\x12");
    EXPECT_EQ(glyph_in(l.vertical.first_arrow), "\x1E");
    EXPECT_EQ(glyph_in(l.vertical.last_arrow), "\x1F");
    EXPECT_EQ(glyph_in(l.horizontal.first_arrow), "\x11");
    EXPECT_EQ(glyph_in(l.horizontal.last_arrow), "\x10");
    // Window 1 is opened again in the next mode, so it has to be closed here.
    runtime::close_window(1);
  }
}

TEST_F(WindowService, SliderValuesAreKeptWithinTheScale) {
  open_viewer();
  struct Case {
    int given;
    int kept;
  };
  // The horizontal slider gets the mirrored value, so both ends are tried on both bars: 1001
  // becomes -1 there and is kept at 0, and -1 becomes 1001 and is kept at 1000.
  for (const Case& c : {Case{0, 0}, Case{600, 600}, Case{1000, 1000}, Case{1001, 1000},
                        Case{99999, 1000}, Case{-1, 0}}) {
    runtime::set_slider_position(Slider::vertical, c.given);
    runtime::set_slider_position(Slider::horizontal, 1000 - c.given);
    EXPECT_EQ(runtime::slider_position(Slider::vertical), c.kept) << c.given;
    EXPECT_EQ(runtime::slider_position(Slider::horizontal), std::clamp(1000 - c.given, 0, 1000));
  }
  // At 1000 a half-size thumb sits at the end of its track.
  runtime::set_slider_size(Slider::vertical, 500);
  runtime::set_slider_size(Slider::horizontal, -3);
  runtime::set_slider_position(Slider::vertical, 1000);
  // The reference is to a part of a temporary layout, which lives as long as the reference does.
  const auto& bar = layout().vertical;
  const int thumb_colour = colour::dark_grey;
  // The track's last pixel, where the thumb must end at position 1000. Half the track further up,
  // one pixel below the middle is still thumb and one above it is not. The pixel between them is
  // left out, as rounding decides it. `left + 8` is the middle of the bar.
  const int last = bar.track.top + bar.track.height - 1;
  EXPECT_EQ(screen().at(bar.area.left + 8, last), thumb_colour);
  EXPECT_EQ(screen().at(bar.area.left + 8, last - bar.track.height / 2 + 1), thumb_colour);
  EXPECT_NE(screen().at(bar.area.left + 8, last - bar.track.height / 2 - 1), thumb_colour);
}

TEST_F(WindowService, ClicksOnTheElementsAreTheirEvents) {
  for (auto mode : {runtime::ScreenMode::graphics_640x480, runtime::ScreenMode::graphics_640x350}) {
    use_mode(mode);
    clicks_on_the_elements(std::to_string(static_cast<int>(mode)));
  }
}

// Opens the window, clicks once on each element and closes the window again, so that it can be run
// in one mode after another.
void WindowService::clicks_on_the_elements(const std::string& mode) {
  open_viewer();
  // A thumb a fifth of the track long and in its middle, so there is free track on both sides of
  // it for the four page events.
  runtime::set_slider_size(Slider::vertical, 200);
  runtime::set_slider_size(Slider::horizontal, 200);
  runtime::set_slider_position(Slider::vertical, 500);
  runtime::set_slider_position(Slider::horizontal, 500);
  const auto l = layout();
  const int v = l.vertical.area.left + 8;
  const int h = l.horizontal.area.top + 8;
  struct Case {
    const char* name;
    int x;
    int y;
    Kind kind;
  };
  // The places come from the layout and so fit both modes. The title bar, the slider and the size
  // box do something only when dragged, so a mere click on them gives `none`, as does the
  // information line.
  const Case cases[] = {
      {"work area", 300, 200, Kind::work_area_click},
      {"close box", l.close_box.left + 5, l.close_box.top + 5, Kind::close_box},
      {"minimise box", l.minimise_box.left + 5, l.minimise_box.top + 5, Kind::minimise_box},
      {"full box", l.full_box.left + 5, l.full_box.top + 5, Kind::full_box},
      {"up arrow", v, l.vertical.first_arrow.top + 4, Kind::line_up},
      {"down arrow", v, l.vertical.last_arrow.top + 4, Kind::line_down},
      {"left arrow", l.horizontal.first_arrow.left + 4, h, Kind::column_left},
      {"right arrow", l.horizontal.last_arrow.left + 4, h, Kind::column_right},
      {"above the slider", v, l.vertical.track.top + 2, Kind::page_up},
      {"below the slider", v, l.vertical.track.top + l.vertical.track.height - 2, Kind::page_down},
      {"left of the slider", l.horizontal.track.left + 2, h, Kind::page_left},
      {"right of the slider", l.horizontal.track.left + l.horizontal.track.width - 2, h,
       Kind::page_right},
      {"information line", 300, l.information_line.top + 4, Kind::none},
      {"title bar, not dragged", 300, l.title_bar.top + 4, Kind::none},
      {"slider, not dragged", v, l.vertical.track.top + l.vertical.track.height / 2, Kind::none},
      {"size box, not dragged", l.size_box.left + 4, l.size_box.top + 4, Kind::none},
  };
  const Framebuffer opened = screen();
  for (const Case& c : cases) {
    then_click(c.x, c.y);
    // One call takes the press and the release together and returns the event.
    const WindowEvent event = runtime::wait_event();
    EXPECT_EQ(event.kind, c.kind) << c.name << " in mode " << mode;
    EXPECT_EQ(difference(opened, screen()), "") << c.name << ": nothing is left drawn";
  }
  // A box pressed and let go elsewhere is not chosen.
  then_drag(l.close_box.left + 5, l.close_box.top + 5, {{300, 200}});
  // The press was on the close box but the release in the work area, so the window must not be
  // reported as closed.
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  runtime::close_window(1);
}

TEST_F(WindowService, ClicksOutsideTheWindowAreNoEventsAndARightPressIsLeftToBeRead) {
  runtime::open_window(1, {100, 100, 200, 150}, every_element);
  // The window spans x 100-299 and y 100-249, so this point and the next one are outside it.
  then_click(50, 50);
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  then_click(400, 300, 2);
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  // The service gives no event for the right press outside, but must not swallow it: the program
  // still finds it in the mouse state.
  EXPECT_EQ(runtime::mouse_state().buttons, 2) << "the viewer closes on it";
  // Inside the work area the right button counts as a click like the left one.
  then_click(150, 200, 2);
  EXPECT_EQ(runtime::wait_event().kind, Kind::work_area_click);
}

TEST_F(WindowService, ReturnsWithinTenTicksWhenNothingHappens) {
  open_viewer();
  const std::int64_t start = machine().now_ticks();
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  // Ten ticks, with one allowed either way because the clock may change between the readings.
  EXPECT_LE(machine().now_ticks() - start, 11);
  EXPECT_GE(machine().now_ticks() - start, 9);
}

TEST_F(WindowService, KeysAreEventsAndTheMenusOpenWithTheirChoiceDropped) {
  open_viewer();
  then_keys({"PgDn"});
  WindowEvent event = runtime::wait_event();
  EXPECT_EQ(event.kind, Kind::key);
  EXPECT_EQ(event.first, runtime::key::page_down);

  const Framebuffer opened = screen();
  bool menu_seen = false;
  then_keys({"F1"});
  // Runs while the menu is open inside `wait_event`, the only moment when its text can be seen,
  // and then chooses an entry. The variables are captured by reference, which works because the
  // call below runs the step before the test ends.
  then([&](InputState& input) {
    menu_seen = testing_support::screen_shows(screen(), "rite");
    input.keys.push_back(dialog_tests::key("Enter"));
  });
  // The choice made in the menu is not passed on as an event, nor is the Enter that made it.
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  EXPECT_TRUE(menu_seen);
  // The menu lay over the window, and all of it has to be put back.
  EXPECT_EQ(difference(opened, screen()), "");

  menu_seen = false;
  then_click(20, 10);  // the File title
  then([&](InputState& input) {
    menu_seen = testing_support::screen_shows(screen(), "rite");
    input.keys.push_back(dialog_tests::key("Esc"));
  });
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  EXPECT_TRUE(menu_seen);
  EXPECT_EQ(difference(opened, screen()), "");
}

TEST_F(WindowService, DraggedSlidersGiveTheirPositionWithinTheScale) {
  open_viewer();
  runtime::set_slider_size(Slider::vertical, 100);
  runtime::set_slider_size(Slider::horizontal, 100);
  const auto l = layout();
  const int v = l.vertical.area.left + 8;
  const int h = l.horizontal.area.top + 8;
  const int top = l.vertical.track.top + 3;  // on the thumb at 0
  const Framebuffer opened = screen();

  // The press is at the bar's left edge, not in the middle of the thumb, and the drag goes on
  // below the bar: it still counts, and the position stops at 1000.
  then_drag(l.vertical.area.left, top, {{l.vertical.area.left, 479}});  // beside the thumb
  EXPECT_EQ(next_event().first, 1000);

  bool outline_seen = false;
  then_press(v, top);
  then_move(v, top + 100);
  // Between the move and the release, because the outline is on the screen only during the drag.
  then([&](InputState& input) {
    outline_seen = difference(opened, screen()) != "";
    input.mouse_y = 470;  // beyond the bar's end
  });
  then_release();
  WindowEvent event = next_event();
  EXPECT_EQ(event.kind, Kind::vertical_slider);
  EXPECT_EQ(event.first, 1000);
  EXPECT_TRUE(outline_seen) << "an outline follows the pointer";
  EXPECT_EQ(difference(opened, screen()), "") << "and goes at the release";
  // The drag only reports a position. The slider stays at 0 until the program sets it.
  EXPECT_EQ(runtime::slider_position(Slider::vertical), 0) << "the program moves the slider";

  // Moves the horizontal thumb to the end of its track, where the next drag takes hold of it.
  runtime::set_slider_position(Slider::horizontal, 1000);
  const int right = l.horizontal.track.left + l.horizontal.track.width - 3;
  // Leaves the bar to the side and passes the screen's left edge. The pointer's height has no
  // effect, and the position stops at 0.
  then_drag(right, h, {{300, h}, {-40, h + 50}});
  event = next_event();
  EXPECT_EQ(event.kind, Kind::horizontal_slider);
  EXPECT_EQ(event.first, 0);

  // Half way along the room the thumb has.
  const int room = l.vertical.track.height - l.vertical.track.height / 10;
  // A thumb of a tenth can travel the other nine tenths. On a track of 368 pixels the thumb is 36
  // and the room 332, so 166 pixels are half the scale. One pixel is about 3 steps of 1000, hence
  // the tolerance.
  then_drag(v, top, {{v, top + room / 2}});
  event = next_event();
  EXPECT_EQ(event.kind, Kind::vertical_slider);
  EXPECT_NEAR(event.first, 500, 3);
}

TEST_F(WindowService, DraggedTitleBarAndSizeBoxGiveTheNewFrameKeptOnTheScreen) {
  runtime::open_window(1, {100, 100, 300, 200}, every_element);
  const auto l = layout();
  const int title_x = 200;
  const int title_y = l.title_bar.top + 5;
  struct Case {
    const char* name;
    int to_x;
    int to_y;
    int x;
    int y;
  };
  // The frame moves as far as the pointer does: 50 and 30 take (100, 100) to (150, 130). Beyond
  // the edges it stops at 640 - 300 = 340 and 480 - 200 = 280, or at 0 and the menu bar's lower
  // edge, 20.
  const Case moves[] = {
      {"within the screen", title_x + 50, title_y + 30, 150, 130},
      {"off the bottom right", 900, 900, 340, 280},
      {"over the menu bar", title_x - 150, 0, 0, 20},
  };
  // A drag reports the new place but does not move the window, so every case starts from (100,
  // 100) again and the screen must be as before.
  for (const Case& c : moves) {
    const Framebuffer opened = screen();
    then_drag(title_x, title_y, {{c.to_x, c.to_y}});
    const WindowEvent event = next_event();
    EXPECT_EQ(event.kind, Kind::moved) << c.name;
    EXPECT_EQ(event.first, c.x) << c.name;
    EXPECT_EQ(event.second, c.y) << c.name;
    EXPECT_EQ(difference(opened, screen()), "") << c.name;
  }

  const int corner_x = l.size_box.left + 4;
  const int corner_y = l.size_box.top + 4;
  const auto smallest = platform::windows::smallest_frame_size(every_element, 16);
  // Here the last two numbers are a width and a height. The corner at (100, 100) stays, so the
  // largest size is 640 - 100 = 540 by 480 - 100 = 380.
  const Case sizes[] = {
      {"larger", corner_x + 40, corner_y + 20, 340, 220},
      {"past the screen's corner", 900, 900, 540, 380},
      {"below the smallest", 0, 30, smallest.width, smallest.height},
  };
  for (const Case& c : sizes) {
    then_drag(corner_x, corner_y, {{c.to_x, c.to_y}});
    const WindowEvent event = next_event();
    EXPECT_EQ(event.kind, Kind::sized) << c.name;
    EXPECT_EQ(event.first, c.x) << c.name;
    EXPECT_EQ(event.second, c.y) << c.name;
  }

  // The program's own calls are held to the same limits as the user's drags.
  runtime::resize_window(1, 5, 5);
  EXPECT_EQ(runtime::window_frame(), (Rect{100, 100, smallest.width, smallest.height}));
  runtime::move_window(1, 2000, -50);
  // At the smallest size the window can go further right than before: its left edge stops at 640
  // less that width.
  EXPECT_EQ(runtime::window_frame().left, 640 - smallest.width);
  EXPECT_EQ(runtime::window_frame().top, 20);
}

TEST_F(WindowService, TheWheelOverTheWorkAreaGivesThreeLinesANotch) {
  open_viewer();
  then([](InputState& input) {
    input.mouse_x = 300;
    input.mouse_y = 200;
    // Notches are added up, not set, and a positive one goes down.
    input.wheel_notches += 1;
  });
  std::vector<Kind> kinds;
  // The three lines of a notch come one for each call, so the service keeps the rest between
  // calls.
  for (int i = 0; i < 3; ++i) kinds.push_back(runtime::wait_event().kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::line_down, Kind::line_down, Kind::line_down}));

  then([](InputState& input) { input.wheel_notches -= 2; });
  kinds.clear();
  // Two notches up are six lines. The seventh call shows that nothing is left over.
  for (int i = 0; i < 7; ++i) kinds.push_back(runtime::wait_event().kind);
  std::vector<Kind> expected(6, Kind::line_up);
  expected.push_back(Kind::none);
  EXPECT_EQ(kinds, expected);

  then([](InputState& input) {
    input.mouse_y = 30;  // over the title bar
    input.wheel_notches += 1;
  });
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
  // A second look, in case the notch had only been put off by the first.
  EXPECT_EQ(runtime::wait_event().kind, Kind::none);
}

}  // namespace
