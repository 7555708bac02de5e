/*
 * Shows the records of the store as lines of text in a window and turns window events into changes
 * of one ViewerState until the user closes it. The event loop hands each event to act_on, which
 * looks it up among the scroll events first and then treats keys, boxes, moves and resizes. A
 * scroll reads the sliders, lets the viewer rules compute the new state, redraws the lines and
 * sets the sliders again. Minimising, restoring and the full box close the window and open it anew
 * under the same number, so the state kept here is what carries the reading position across.
 */
#include "viewer/text_viewer.h"

#include "app/runtime.h"
#include "app/settings.h"
#include "charset/conversion.h"
#include "store/record_store.h"

namespace viewer {

namespace {

using runtime::Slider;
using runtime::WindowEvent;
using runtime::WindowEventKind;
using namespace runtime::colour;

// Lives for one run_text_viewer call. It borrows the texts through a pointer, so the caller's
// ViewerTexts must outlast that call.
struct Viewer {
  int window = 1;
  const ViewerTexts* texts = nullptr;
  ViewerState state;
  // The frame as last noted by a scroll, a minimise, a restore or a slider size update. A move or
  // a resize does not note it by itself. The full box reopens the window at this frame.
  runtime::Rect recorded_geometry;
  runtime::Rect minimised_geometry;
  SliderSizes sizes;  // as last computed; given again to a window opened anew
  bool minimised = false;
  bool closing = false;
};

// Used for the first opening and for each return to full form, so that the window has the same
// elements, title and information line every time. It draws no lines and sets no sliders; the
// callers do that afterwards.
void open_shown(const Viewer& viewer, runtime::Rect frame) {
  runtime::WindowElements elements;
  elements.title_bar = true;
  elements.close_box = true;
  elements.minimise_box = true;
  elements.full_box = true;
  elements.information_line = !viewer.texts->viewer_info_line.empty();
  elements.vertical_scroll_bar = true;
  elements.horizontal_scroll_bar = true;
  elements.size_box = true;
  runtime::open_window(viewer.window, frame, elements);
  runtime::set_window_title(viewer.window, viewer.texts->viewer_title);
  if (elements.information_line) {
    runtime::set_window_information(viewer.window, viewer.texts->viewer_info_line);
  }
}

void set_slider_positions(const ViewerState& state) {
  runtime::set_slider_position(Slider::vertical, state.vertical_position);
  runtime::set_slider_position(Slider::horizontal, state.horizontal_position);
}

void set_slider_sizes(const SliderSizes& sizes) {
  runtime::set_slider_size(Slider::vertical, sizes.vertical);
  runtime::set_slider_size(Slider::horizontal, sizes.horizontal);
}

// Needs the window to be open already, because the sizes come from its actual frame. They are kept
// in the viewer so that restore can give them again without computing them.
void update_slider_sizes(Viewer& viewer) {
  viewer.recorded_geometry = runtime::window_frame();
  viewer.sizes = slider_sizes(viewer.recorded_geometry, viewer.state.line_count);
  set_slider_sizes(viewer.sizes);
}

void scroll(Viewer& viewer, ScrollAction action, int position = 0) {
  viewer.recorded_geometry = runtime::window_frame();
  scroll_window(viewer.state, action, position);
}

// The frame and the slider positions must be read before the window closes, since the window
// opened next under this number is the small box.
void minimise(Viewer& viewer) {
  viewer.recorded_geometry = runtime::window_frame();
  viewer.minimised_geometry = viewer.recorded_geometry;
  viewer.state.vertical_position = runtime::slider_position(Slider::vertical);
  viewer.state.horizontal_position = runtime::slider_position(Slider::horizontal);
  runtime::close_window(viewer.window);
  const runtime::Rect area = app::settings.work_area;
  // A tenth of the work area each way, 10 pixels from the left and from the bottom. For an area of
  // 640 by 400 the box is 64 by 40 with its top at 400 - 10 - 40 = 350, so it ends at 390.
  const runtime::Rect small_box{10, area.height - 10 - area.height / 10, area.width / 10,
                                area.height / 10};
  runtime::open_window(viewer.window, small_box, runtime::WindowElements{});
  runtime::set_text_colours(yellow, dark_grey);
  runtime::draw_text(0, 14, app::settings.program_title);
  viewer.minimised = true;
}

// The slider sizes are given again as they were, since a window opened anew has its own.
void restore(Viewer& viewer) {
  runtime::close_window(viewer.window);
  viewer.recorded_geometry = viewer.minimised_geometry;
  open_shown(viewer, viewer.minimised_geometry);
  set_slider_sizes(viewer.sizes);
  draw_lines(viewer.state);
  set_slider_positions(viewer.state);
  viewer.minimised = false;
}

// Unlike restore, this computes the slider sizes afresh from the reopened window instead of giving
// the old ones again.
void full_box_action(Viewer& viewer) {
  runtime::close_window(viewer.window);
  open_shown(viewer, viewer.recorded_geometry);
  set_slider_positions(viewer.state);
  update_slider_sizes(viewer);
  draw_lines(viewer.state);
}

// The keys and the events of the scroll bars that scroll, and how.
struct KeyScroll {
  int key_code;
  ScrollAction action;
};
// Keys carry no slider position, so scroll passes 0 for them. The first and the last line are
// reached directly by key only, while paging sideways has no key.
constexpr KeyScroll key_scrolls[] = {
    {runtime::key::up, ScrollAction::line_up},
    {runtime::key::down, ScrollAction::line_down},
    {runtime::key::left, ScrollAction::column_left},
    {runtime::key::right, ScrollAction::column_right},
    {runtime::key::page_up, ScrollAction::page_up},
    {runtime::key::page_down, ScrollAction::page_down},
    {runtime::key::home, ScrollAction::first_line},
    {runtime::key::end, ScrollAction::last_line},
};

struct EventScroll {
  WindowEventKind kind;
  ScrollAction action;  // a slider's carries the event's position
};
constexpr EventScroll event_scrolls[] = {
    {WindowEventKind::line_up, ScrollAction::line_up},
    {WindowEventKind::line_down, ScrollAction::line_down},
    {WindowEventKind::column_left, ScrollAction::column_left},
    {WindowEventKind::column_right, ScrollAction::column_right},
    {WindowEventKind::page_up, ScrollAction::page_up},
    {WindowEventKind::page_down, ScrollAction::page_down},
    {WindowEventKind::page_left, ScrollAction::page_left},
    {WindowEventKind::page_right, ScrollAction::page_right},
    {WindowEventKind::vertical_slider, ScrollAction::vertical_slider},
    {WindowEventKind::horizontal_slider, ScrollAction::horizontal_slider},
};

// Ctrl+Insert: every line of the text on the clipboard, in UTF-8, a line end after each.
void copy_text(const Viewer& viewer) {
  // Whole lines are taken from slot 0 on, whatever the scroll position and the window's width cut
  // from view. With no lines the clipboard is given an empty text.
  std::string text;
  for (int slot = 0; slot < viewer.state.line_count; ++slot) {
    charset::append_utf8_of_cp437(text, store::record_line(slot));
    text += '\n';
  }
  runtime::set_clipboard_text(text);
}

void act_on_key(Viewer& viewer, int key_code) {
  for (const KeyScroll& entry : key_scrolls) {
    if (entry.key_code == key_code) {
      scroll(viewer, entry.action);
      return;
    }
  }
  if (key_code == runtime::key::escape || key_code == runtime::key::alt_f4) viewer.closing = true;
  if (key_code == runtime::key::ctrl_insert) copy_text(viewer);
}

// A scroll event returns from the loop over the table, so the switch sees only the other kinds.
// What event.first means depends on the kind: a slider position, a key code, or the first value of
// a move or a resize.
void act_on(Viewer& viewer, const WindowEvent& event) {
  for (const EventScroll& entry : event_scrolls) {
    if (entry.kind == event.kind) {
      scroll(viewer, entry.action, event.first);
      return;
    }
  }
  switch (event.kind) {
    case WindowEventKind::key:
      act_on_key(viewer, event.first);
      break;
    case WindowEventKind::close_box:
      viewer.closing = true;
      break;
    case WindowEventKind::minimise_box:
      minimise(viewer);
      break;
    case WindowEventKind::work_area_click:
      if (viewer.minimised) restore(viewer);
      break;
    case WindowEventKind::full_box:
      full_box_action(viewer);
      break;
    case WindowEventKind::moved:
      runtime::move_window(viewer.window, event.first, event.second);
      break;
    case WindowEventKind::sized:
      runtime::resize_window(viewer.window, event.first, event.second);
      // The height decides how many lines are written and the width where each is cut, so a new
      // size needs a new drawing.
      draw_lines(viewer.state);
      break;
    default:
      break;
  }
}

// The button whose press made the event and may still be held: the arrows, the page areas and
// the work area act at the press, the boxes and the drags at the release. Holding a button on
// an arrow therefore moves one step only.
int button_of(const WindowEvent& event) {
  switch (event.kind) {
    case WindowEventKind::line_up:
    case WindowEventKind::line_down:
    case WindowEventKind::column_left:
    case WindowEventKind::column_right:
    case WindowEventKind::page_up:
    case WindowEventKind::page_down:
    case WindowEventKind::page_left:
    case WindowEventKind::page_right:
    case WindowEventKind::work_area_click:
      return runtime::mouse_button::left;
    default:
      return 0;
  }
}

}  // namespace

void draw_lines(const ViewerState& state) {
  const runtime::Rect area = runtime::window_work_area();
  runtime::set_draw_mode(runtime::DrawMode::replace);
  runtime::set_fill_pattern(runtime::FillPattern::solid);
  // Clears the whole area first, since a shorter line or a shorter page would otherwise leave
  // parts of the former text standing.
  runtime::fill_rect(0, 0, area.width, area.height, black);
  runtime::set_text_colours(yellow, black);
  // The 16-pixel cells of the 640 x 480 mode are taller than the line pitch: painting only the
  // glyphs keeps the next line's cell from cutting off this line's descenders.
  runtime::set_draw_mode(runtime::DrawMode::reverse);
  const std::int32_t count = shown_line_count(state, area.height);
  for (std::int32_t i = 0; i < count; ++i) {
    std::string_view line = store::record_line(state.top_line + i);
    // With the pitch of 14 and the first line at 16, the lines go to y = 16, 30, 44 and so on; for
    // i = 2 that is 16 + 2 * 14 = 44.
    runtime::draw_text(left_margin_px, first_line_y + i * line_pitch_px,
                       shown_part(line, state.column_offset, area.width));
  }
  runtime::set_draw_mode(runtime::DrawMode::replace);
}

void scroll_window(ViewerState& state, ScrollAction action, int position) {
  // The sliders are read before the rules run, because the window may hold newer positions than
  // the state does. They are set only after the move, from the new state.
  state.vertical_position = runtime::slider_position(Slider::vertical);
  state.horizontal_position = runtime::slider_position(Slider::horizontal);
  state = scrolled(state, action, position);
  draw_lines(state);
  set_slider_positions(state);
}

void run_text_viewer(int window, const ViewerTexts& texts) {
  Viewer viewer;
  viewer.window = window;
  viewer.texts = &texts;
  // The count is taken once, so the store must keep these records until the viewer returns.
  viewer.state.line_count = store::records.record_count;
  open_shown(viewer, app::settings.work_area);
  set_slider_positions(viewer.state);
  update_slider_sizes(viewer);
  draw_lines(viewer.state);
  while (!viewer.closing) {
    WindowEvent event = runtime::wait_event();
    int held = button_of(event);
    // Holds only when the right button alone is down. The event just fetched is still carried out
    // below, and the loop ends after the wait for the right button's release.
    if (runtime::mouse_state().buttons == runtime::mouse_button::right) {
      viewer.closing = true;
      held = runtime::mouse_button::right;
    }
    act_on(viewer, event);
    runtime::wait_for_release(held);
  }
  runtime::close_window(window);
}

}  // namespace viewer
