// The text viewer in its window, driven by scripts: what the keys, the arrows, the sliders and
// the boxes do to the text on the screen, and how the window closes.

#include "viewer/text_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/runtime.h"
#include "app/settings.h"
#include "platform/dialogs/scroll_bar.h"
#include "platform/windows/window_layout.h"
#include "store/record_store.h"
#include "tests/support/current_machine.h"
#include "tests/support/harness.h"
#include "tests/support/records.h"
#include "tests/support/screen_text.h"
#include "ui/screen.h"

namespace {

using testing_support::same_pixels;

using testing_support::area_shows;
using testing_support::Point;
using testing_support::read_text;
using testing_support::RunResult;
using testing_support::screen_shows;

// The frame in which the tests expect the window to open: the full width of the 640 x 480 screen,
// from y 20 down to its last row.
constexpr runtime::Rect work_area_frame{0, 20, 640, 460};

runtime::WindowElements all_elements() {
  return {true, true, true, true, true, true, true, true};
}

// Clicks and pixel checks take their positions from this layout, so its elements and its last
// argument must agree with those of the viewer's window. With other values the scripts would press
// beside the boxes.
platform::windows::WindowLayout layout_of(runtime::Rect frame) {
  return platform::windows::lay_out_window(frame, all_elements(), 16);
}

// Where row `row` (from 0) of the text stands on the screen in a frame.
Point text_row(runtime::Rect frame, int row) {
  // The y of a row is the bottom line of its character cells, not the top: the colour check
  // further down takes the 16 pixel rows from y - 15 to y.
  const runtime::Rect area = layout_of(frame).work_area;
  return {area.left + viewer::left_margin_px,
          area.top + viewer::first_line_y + row * viewer::line_pitch_px};
}

// Reads characters back from the pixels of a text row. The frame must be the one the window has at
// the moment of the shot, as the position is worked out from it and not searched for.
std::string shown(const platform::Framebuffer& screen, int row, int count = 8,
                  runtime::Rect frame = work_area_frame) {
  const Point at = text_row(frame, row);
  return read_text(screen, at.x, at.y, count);
}

Point centre(runtime::Rect rect) {
  return {rect.left + rect.width / 2, rect.top + rect.height / 2};
}

// Every script piece ends with a line feed, so that pieces can be joined with + without running
// two commands into one line.
std::string click_at(Point point) {
  return "click " + std::to_string(point.x) + " " + std::to_string(point.y) + "\n";
}

// The pointer goes to the target in a single move while the button is down, with no points in
// between.
std::string drag(Point from, Point to) {
  return "press " + std::to_string(from.x) + " " + std::to_string(from.y) + "\nmove " +
         std::to_string(to.x) + " " + std::to_string(to.y) + "\nrelease\n";
}

// Lines "Line 001", "Line 002", ... as record lines of 75 characters.
std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int number = 1; number <= count; ++number) {
    std::string name = std::to_string(number);
    lines.push_back(
        testing_support::record_line("Line " + std::string(3 - name.size(), '0') + name));
  }
  return lines;
}

// The right and bottom edges are exclusive. The area must lie within the screen, since nothing is
// clipped here.
int count_colour(const platform::Framebuffer& screen, runtime::Rect area, int colour) {
  int count = 0;
  for (int y = area.top; y < area.top + area.height; ++y) {
    for (int x = area.left; x < area.left + area.width; ++x) count += screen.at(x, y) == colour;
  }
  return count;
}

// Adds to the script's own results what only the code around the viewer can see. These fields are
// filled in while the script runs.
struct ViewerRun : RunResult {
  bool finished = false;         // the viewer returned before the script ran out
  platform::Framebuffer before;  // the screen just before the viewer opened
  std::int32_t count_after = 0;  // the record count when it returned
};

// Sets up a 640 x 480 screen with a known text on it, fills the store with the lines and opens the
// viewer over it, while the script supplies the keys and the mouse. Each call starts from a newly
// created store, so cases do not depend on one another.
ViewerRun run_viewer(const std::string& script, const std::vector<std::string>& lines) {
  ViewerRun run;
  // Only the base part is assigned. The lambda writes the other fields of run during the call, and
  // assigning a whole ViewerRun afterwards would wipe them.
  static_cast<RunResult&>(run) = testing_support::run_headless(script, [&] {
    runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
    app::settings.work_area = runtime::work_area();
    ui::reset_work_area();
    runtime::set_text_colours(runtime::colour::black, runtime::colour::light_grey);
    // The text is drawn before the picture is saved in run.before. Tests look for it to tell
    // whether the screen under the window has come back.
    runtime::draw_text(100, 200, "Under the window");
    store::create_store(std::int64_t{10'000} * store::record_length);
    for (std::size_t slot = 0; slot < lines.size(); ++slot) {
      store::set_record_line(static_cast<std::int32_t>(slot), lines[slot]);
    }
    store::records.record_count = static_cast<std::int32_t>(lines.size());
    run.before = platform::machine().screen;
    viewer::run_text_viewer(1, {"A title", "An information line"});
    run.count_after = store::records.record_count;
    run.finished = true;
    return 0;
  });
  return run;
}

struct ScrollCase {
  const char* name;
  std::string keys;
  std::string first_row;   // the first 8 cells of the top row
  std::string second_row;  // and of the row below it
};

std::string keys(const std::string& name, int times = 1) {
  std::string script;
  for (int i = 0; i < times; ++i) script += "key " + name + "\n";
  return script;
}

TEST(TextViewer, KeysScrollThirtyLinesAsTheirRulesSay) {
  const ScrollCase cases[] = {
      {"at opening", "", "Line 001", "Line 002"},
      {"Page Down from the top", keys("PgDn"), "Line 019", "Line 020"},
      {"End shows the last line alone", keys("End"), "Line 030", "        "},
      {"a second Page Down stops at the last", keys("PgDn", 2), "Line 030", "        "},
      {"Page Up back", keys("PgDn") + keys("PgUp"), "Line 001", "Line 002"},
      {"Up on the first line", keys("Up"), "Line 001", "Line 002"},
      {"Down twice", keys("Down", 2), "Line 003", "Line 004"},
      {"the first Right shifts every line", keys("Right"), "ine 001 ", "ine 002 "},
      {"Home keeps the column", keys("Right") + keys("PgDn") + keys("Home"), "ine 001 ",
       "ine 002 "},
      {"offset 74 shows only the 75th character", keys("Right", 75), "2       ", "2       "},
      {"Left back to the start", keys("Right", 3) + keys("Left", 5), "Line 001", "Line 002"},
      {"other keys do nothing", keys("a") + keys("Enter") + keys("F5"), "Line 001", "Line 002"},
  };
  // Every case opens a new viewer at the first line, so the expected rows follow from that case's
  // keys alone.
  for (const ScrollCase& c : cases) {
    ViewerRun run = run_viewer(c.keys + "wait 2\nshot view\nkey Esc\n", numbered_lines(30));
    const platform::Framebuffer& view = run.shots.at("view");
    EXPECT_EQ(shown(view, 0), c.first_row) << c.name;
    EXPECT_EQ(shown(view, 1), c.second_row) << c.name;
    EXPECT_TRUE(run.finished) << c.name << ": Esc closes";
  }
}

TEST(TextViewer, TheWindowShowsItsTextsAndLinesCutAtItsWidth) {
  std::vector<std::string> lines = numbered_lines(40);
  // The first line is far wider than the window, so the row can only end where the viewer cuts it.
  lines[0] = std::string(300, 'x');
  ViewerRun run = run_viewer("wait 2\nshot view\nkey Esc\n", lines);
  const platform::Framebuffer& view = run.shots.at("view");
  EXPECT_TRUE(area_shows(view, layout_of(work_area_frame).title_text, "A title"));
  EXPECT_TRUE(area_shows(view, layout_of(work_area_frame).information_line, "An information line"));
  const runtime::Rect area = layout_of(work_area_frame).work_area;
  const int chars = area.width / 8 - 1;
  EXPECT_EQ(shown(view, 0, chars), std::string(chars, 'x'));
  // One more cell than fits is read, and it must be blank. An x there would mean that the text
  // runs on into the spare cell at the edge.
  EXPECT_EQ(shown(view, 0, chars + 1).back(), ' ') << "the line is cut, one cell to spare";
  const Point second = text_row(work_area_frame, 1);
  // The rectangle covers the first eight cells of the second row, 8 pixels wide each. Any yellow
  // pixel will do, since the letters themselves are checked by shown().
  EXPECT_GT(count_colour(view, {second.x, second.y - 15, 64, 16}, runtime::colour::yellow), 0)
      << "yellow text";
  EXPECT_EQ(view.at(area.left + area.width - 2, area.top + area.height - 2),
            runtime::colour::black);
  // As many rows as the height shows: the last one within it, none below.
  const int rows = (area.height - viewer::first_line_y) / viewer::line_pitch_px + 1;
  EXPECT_EQ(shown(view, rows - 1), "Line 0" + std::to_string(rows));
}

// The thumb of a slider: a pixel in its middle, and one just beyond its end.
struct ThumbPixels {
  Point inside;
  Point past_end;
};

// Position and size are in thousandths. Top + height is already the first pixel row below the
// thumb, and the + 1 goes one row further.
ThumbPixels vertical_thumb(runtime::Rect frame, int position, int size) {
  const platform::dialog::ScrollBar& bar = layout_of(frame).vertical;
  const runtime::Rect thumb = platform::dialog::slider_thumb_of(bar, position, size);
  return {centre(thumb), {thumb.left + thumb.width / 2, thumb.top + thumb.height + 1}};
}

TEST(TextViewer, TheVerticalSliderFollowsTheText) {
  // 100 lines in a frame of 32 rows: the slider is 310 thousandths long.
  struct Case {
    const char* name;
    std::string keys;
    int position;
  };
  // The position is the top slot in thousandths of the line count: Page Down to slot 18 of 100
  // gives 180, End at slot 99 gives 990.
  const Case cases[] = {
      {"at opening", "", 0},
      {"Page Down", keys("PgDn"), 180},
      {"End", keys("End"), 990},
      {"End, then Home", keys("End") + keys("Home"), 0},
  };
  for (const Case& c : cases) {
    ViewerRun run = run_viewer(c.keys + "wait 2\nshot view\nkey Esc\n", numbered_lines(100));
    const platform::Framebuffer& view = run.shots.at("view");
    const ThumbPixels thumb = vertical_thumb(work_area_frame, c.position, 310);
    // The two pixels work together: the first shows that the slider covers the expected place, the
    // second that it stops where it should. A slider that is too long would pass the first check
    // alone.
    EXPECT_EQ(view.at(thumb.inside.x, thumb.inside.y), runtime::colour::dark_grey) << c.name;
    EXPECT_NE(view.at(thumb.past_end.x, thumb.past_end.y), runtime::colour::dark_grey) << c.name;
  }
}

// Both drags run in one viewer, the second picking the slider up where the first left it. Their
// targets lie beyond the track, at the last screen row and 40 pixels above the track, so the
// position has to be held at its ends.
TEST(TextViewer, DraggingTheSliderToAnEndShowsThatEnd) {
  const platform::dialog::ScrollBar& bar = layout_of(work_area_frame).vertical;
  const Point thumb = centre(platform::dialog::slider_thumb_of(bar, 0, 310));
  const Point bottom{thumb.x, 479};
  const Point top{thumb.x, bar.track.top - 40};
  const runtime::Rect thumb_at_end = platform::dialog::slider_thumb_of(bar, 1000, 310);
  ViewerRun run = run_viewer(drag(thumb, bottom) + "wait 2\nshot end\n" +
                                 drag(centre(thumb_at_end), top) + "wait 2\nshot start\nkey Esc\n",
                             numbered_lines(100));
  EXPECT_EQ(shown(run.shots.at("end"), 0), "Line 100");
  // The last line stands alone at the top, as after the End key, and the row below it is blank.
  EXPECT_EQ(shown(run.shots.at("end"), 1), "        ");
  EXPECT_EQ(shown(run.shots.at("start"), 0), "Line 001");
}

// A click on an arrow moves one line or column, one on a page area 18 lines, and a notch of the
// wheel three lines. Holding the button down does not repeat the step.
TEST(TextViewer, ArrowsAndPageAreasScrollOneStepAPress) {
  const platform::windows::WindowLayout layout = layout_of(work_area_frame);
  const Point down_arrow = centre(layout.vertical.last_arrow);
  const Point right_arrow = centre(layout.horizontal.last_arrow);
  const Point up_arrow = centre(layout.vertical.first_arrow);
  const Point left_arrow = centre(layout.horizontal.first_arrow);
  const Point below_thumb{down_arrow.x, layout.vertical.last_arrow.top - 4};
  const Point above_thumb{up_arrow.x, layout.vertical.track.top + 4};
  struct Case {
    const char* name;
    std::string script;
    std::string first_row;
  };
  const Case cases[] = {
      {"the down arrow", click_at(down_arrow), "Line 002"},
      {"the down arrow, then the up arrow", click_at(down_arrow) + click_at(up_arrow), "Line 001"},
      {"the page area below the slider twice, then above it",
       click_at(below_thumb) + click_at(below_thumb) + click_at(above_thumb), "Line 019"},
      {"the right arrow twice, then the left arrow",
       click_at(right_arrow) + click_at(right_arrow) + click_at(left_arrow), "ine 001 "},

      {"held on the down arrow: one step only",
       "press " + std::to_string(down_arrow.x) + " " + std::to_string(down_arrow.y) +
           "\nwait 40\nrelease\n",
       "Line 002"},
      {"the right arrow", click_at(right_arrow), "ine 001 "},
      {"the page area below the slider", click_at(below_thumb), "Line 019"},
      {"a notch of the wheel towards the user", "move 300 300\nwheel 1\nwait 10\n", "Line 004"},
      {"and back", "move 300 300\nwheel 2\nwait 10\nwheel -1\nwait 10\n", "Line 004"},
  };
  for (const Case& c : cases) {
    ViewerRun run = run_viewer(c.script + "wait 2\nshot view\nkey Esc\n", numbered_lines(100));
    EXPECT_EQ(shown(run.shots.at("view"), 0), c.first_row) << c.name;
  }
}

// The text is wider than a narrow window: the horizontal slider is shorter than its track, with
// page areas on either side of it.
TEST(TextViewer, TheHorizontalPageAreasAndSliderOfANarrowWindow) {
  // The size box is pressed where the opening window has it, but everything after that drag is
  // placed by the narrow layout: 640 - 200 = 440 wide and 460 - 200 = 260 high.
  const Point size_box = centre(layout_of(work_area_frame).size_box);
  const runtime::Rect narrow{0, 20, 440, 260};
  const platform::dialog::ScrollBar& bar = layout_of(narrow).horizontal;
  // A scroll records the narrow frame, which the full box then opens with sliders sized for it.
  const std::string narrowed = drag(size_box, {size_box.x - 200, size_box.y - 200}) + keys("Down") +
                               keys("Up") + click_at(centre(layout_of(narrow).full_box)) +
                               "wait 2\n";
  const Point right_of_thumb{bar.last_arrow.left - 4, centre(bar.track).y};
  // With the text at its first column the slider covers this point. It is left of the slider only
  // after a page to the right, and the drag case uses the point 20 pixels further on to take hold
  // of the slider itself.
  const Point left_of_thumb{bar.track.left + 4, centre(bar.track).y};
  const std::vector<std::string> lines = numbered_lines(100);
  // The first eight cells from a column of the first line, blank past its end.
  const auto cells_from = [&](std::size_t column) {
    // Eight blanks are added before cutting, so a column near the end still gives eight
    // characters. The column must not be past the end of the line, where substr throws.
    return (lines[0].substr(column) + std::string(8, ' ')).substr(0, 8);
  };
  struct Case {
    const char* name;
    std::string script;
    std::string first_row;
  };
  const Case cases[] = {
      {"the page area right of the slider", click_at(right_of_thumb),
       cells_from(viewer::page_columns)},
      {"then the one left of it", click_at(right_of_thumb) + click_at(left_of_thumb), "Line 001"},
      {"the slider dragged to its end", drag({left_of_thumb.x + 20, left_of_thumb.y}, {639, 470}),
       cells_from(viewer::line_width - 1)},
  };
  for (const Case& c : cases) {
    ViewerRun run = run_viewer(narrowed + c.script + "wait 2\nshot view\nkey Esc\n", lines);
    EXPECT_EQ(shown(run.shots.at("view"), 0, 8, narrow), c.first_row) << c.name;
  }
}

// No shot is taken here: the script ends with the close request itself, and finished tells whether
// the viewer returned. The last screen must then equal the one saved before it opened, pixel by
// pixel, and the records must still number 30.
TEST(TextViewer, EveryCloseRequestClosesAndTheScreenComesBack) {
  const platform::windows::WindowLayout layout = layout_of(work_area_frame);
  struct Case {
    const char* name;
    std::string script;
  };
  const Case cases[] = {
      {"Esc", "key Esc\n"},
      {"Alt+F4", "key Alt+F4\n"},
      {"the close box", click_at(centre(layout.close_box))},
      {"the right button on the text", "rclick 300 300\n"},
      {"the right button on the title bar",
       "rclick 300 " + std::to_string(centre(layout.title_bar).y) + "\n"},
      {"the right button on a slider",
       "rclick " + std::to_string(centre(layout.vertical.track).x) + " 200\n"},
      {"the right button on the menu bar", "rclick 300 5\n"},
  };
  for (const Case& c : cases) {
    ViewerRun run = run_viewer(c.script, numbered_lines(30));
    EXPECT_TRUE(run.finished) << c.name;
    EXPECT_EQ(run.count_after, 30) << c.name;
    EXPECT_TRUE(same_pixels(run.last_screen, run.before)) << c.name << ": the screen under it";
  }
}

TEST(TextViewer, MinimiseRestoreAndTheFullBox) {
  const platform::windows::WindowLayout layout = layout_of(work_area_frame);
  // The small box: x 10, y 460 - 10 - 46, 64 x 46.
  const Point small_box{40, 425};
  ViewerRun run =
      run_viewer(keys("PgDn") + click_at(centre(layout.minimise_box)) + "wait 2\nshot small\n" +
                     click_at(small_box) + "wait 2\nshot restored\n" + "key Esc\n",
                 numbered_lines(100));
  const platform::Framebuffer& small = run.shots.at("small");
  // Its work area (x 11, y 405, 62 x 44) shows the program title, yellow on dark grey.
  const runtime::Rect title_cells{11, 405, 62, 15};
  // The title strip has 62 x 15 = 930 pixels. The limits are lower bounds and not exact counts, so
  // the check does not depend on the exact shapes of the letters.
  EXPECT_GT(count_colour(small, title_cells, runtime::colour::yellow), 40) << "the program title";
  EXPECT_GT(count_colour(small, title_cells, runtime::colour::dark_grey), 400);
  EXPECT_TRUE(screen_shows(small, "Under the window")) << "the screen under the big window is back";
  EXPECT_EQ(shown(run.shots.at("restored"), 0), "Line 019") << "restored where it was";
  EXPECT_TRUE(screen_shows(run.shots.at("restored"), "A title"));
  EXPECT_TRUE(run.finished);
}

TEST(TextViewer, TheFullBoxUndoesAMoveSinceTheLastScroll) {
  const platform::windows::WindowLayout layout = layout_of(work_area_frame);
  const Point size_box = centre(layout.size_box);
  // Smaller by 200 x 200, a scroll action records that frame, then a move of 100 x 50.
  const runtime::Rect smaller{0, 20, 440, 260};
  // The title bar is taken hold of after the resize, so its centre comes from the smaller layout.
  // In the same way the full box is clicked where the move has put it, in the frame at 100, 70.
  const Point title = centre(layout_of(smaller).title_text);
  ViewerRun run = run_viewer(
      drag(size_box, {size_box.x - 200, size_box.y - 200}) + "wait 2\nshot smaller\n" +
          keys("Down") + "wait 2\n" + drag(title, {title.x + 100, title.y + 50}) +
          "wait 2\nshot moved\n" + click_at(centre(layout_of({100, 70, 440, 260}).full_box)) +
          "wait 2\nshot full\nkey Esc\n",
      numbered_lines(100));
  const platform::Framebuffer& smaller_shot = run.shots.at("smaller");
  EXPECT_EQ(shown(smaller_shot, 0, 8, smaller), "Line 001");
  const int rows =
      (layout_of(smaller).work_area.height - viewer::first_line_y) / viewer::line_pitch_px + 1;
  EXPECT_EQ(shown(smaller_shot, rows - 1, 8, smaller), "Line 0" + std::to_string(rows));
  // One row further down lies outside the smaller window, so the next line of the text must not
  // appear there.
  EXPECT_NE(shown(smaller_shot, rows, 8, smaller), "Line 0" + std::to_string(rows + 1))
      << "fewer lines in the smaller window";
  EXPECT_EQ(shown(run.shots.at("moved"), 0, 8, {100, 70, 440, 260}), "Line 002");
  EXPECT_EQ(shown(run.shots.at("full"), 0, 8, smaller), "Line 002") << "back where it was";
  // The sizes stay 310 thousandths after the resize; the full box sizes them for the frame
  // again: 260 / 14 - 1 = 17 rows of 100 lines, at the position of slot 1.
  const ThumbPixels kept = vertical_thumb(smaller, 0, 310);
  EXPECT_EQ(smaller_shot.at(kept.inside.x, kept.inside.y), runtime::colour::dark_grey);
  EXPECT_NE(smaller_shot.at(kept.past_end.x, kept.past_end.y), runtime::colour::dark_grey);
  const ThumbPixels sized_again = vertical_thumb(smaller, 10, 170);
  const platform::Framebuffer& full = run.shots.at("full");
  EXPECT_EQ(full.at(sized_again.inside.x, sized_again.inside.y), runtime::colour::dark_grey);
  EXPECT_NE(full.at(sized_again.past_end.x, sized_again.past_end.y), runtime::colour::dark_grey);
  EXPECT_TRUE(run.finished);
}

// A drag may start at any moment after the last event, the tick of a key or of the release on
// an arrow included.
TEST(TextViewer, ADragStartedAnyTicksAfterAKeyOrAClickIsTaken) {
  const platform::windows::WindowLayout layout = layout_of(work_area_frame);
  const Point right_arrow = centre(layout.horizontal.last_arrow);
  const Point thumb = centre(platform::dialog::slider_thumb_of(layout.vertical, 0, 310));
  const Point size_box = centre(layout.size_box);
  // Smaller by 400 x 300 uncovers the text under the window; then moved by 100 x 50.
  const runtime::Rect smaller{0, 20, 240, 160};
  const runtime::Rect moved{100, 70, 240, 160};
  const Point title = centre(layout_of(smaller).title_text);
  // One run for each delay from 0 to 30 ticks, with the same delay before all three drags. A delay
  // at which a press is lost fails under its own trace.
  for (int ticks = 0; ticks <= 30; ++ticks) {
    SCOPED_TRACE(std::to_string(ticks) + " ticks after");
    const std::string wait = "wait " + std::to_string(ticks) + "\n";
    const std::string pause = "key Right\n" + wait;
    // Press and release are written out instead of a click, so that the wait counts from the
    // release on the arrow.
    const std::string arrow_click = "press " + std::to_string(right_arrow.x) + " " +
                                    std::to_string(right_arrow.y) + "\nrelease\n" + wait;
    ViewerRun run = run_viewer(
        arrow_click + drag(thumb, {thumb.x, 479}) + "wait 2\nshot slid\n" + pause +
            drag(size_box, {size_box.x - 400, size_box.y - 300}) + "wait 2\nshot sized\n" + pause +
            drag(title, {title.x + 100, title.y + 50}) + "wait 2\nshot moved\nkey Esc\n",
        numbered_lines(100));
    EXPECT_EQ(shown(run.shots.at("slid"), 0), "ine 100 ") << "the slider";
    EXPECT_TRUE(screen_shows(run.shots.at("sized"), "Under the window")) << "the size box";
    EXPECT_EQ(shown(run.shots.at("moved"), 0, 8, moved), "e 100   ") << "the title bar";
    EXPECT_TRUE(run.finished);
  }
}

TEST(TextViewer, AnEmptyTextShowsAnEmptyWindowAndScrollsNowhere) {
  const platform::windows::WindowLayout layout = layout_of(work_area_frame);
  // With no lines the slider is 1000 thousandths long and fills its track, so the drag down has
  // nowhere to take it.
  const Point thumb = centre(platform::dialog::slider_thumb_of(layout.vertical, 0, 1000));
  ViewerRun run = run_viewer(keys("PgDn") + keys("End") + keys("Down") + keys("Right") +
                                 click_at(centre(layout.vertical.last_arrow)) +
                                 drag(thumb, {thumb.x, thumb.y + 100}) + keys("Home") +
                                 "wait 2\nshot view\nkey Esc\n",
                             {});
  const platform::Framebuffer& view = run.shots.at("view");
  EXPECT_TRUE(screen_shows(view, "A title"));
  const runtime::Rect area = layout.work_area;
  // One point is near the top left corner, where a first line would stand, the other in the
  // middle. Background colour at both shows that the keys and clicks before brought no text up.
  for (Point at : {Point{area.left + 4, area.top + 10}, centre(area)}) {
    EXPECT_EQ(view.at(at.x, at.y), runtime::colour::black);
  }
  // Only the inner pixel is checked: a slider of full length has no free track beyond its end to
  // compare with.
  const ThumbPixels full = vertical_thumb(work_area_frame, 0, 1000);
  EXPECT_EQ(view.at(full.inside.x, full.inside.y), runtime::colour::dark_grey) << "full length";
  EXPECT_TRUE(run.finished);
  // Scrolling and closing must leave the record count at 0, with no record added for an empty
  // text.
  EXPECT_EQ(run.count_after, 0);
}

}  // namespace
