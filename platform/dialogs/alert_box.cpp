// The alert box: a title band, an icon beside the message lines, and a row of buttons.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dialogs/dialog_drawing.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/modal_loop.h"

namespace platform {
namespace {

using dialog::AfterInput;
using dialog::Colours;
using dialog::KeyMeaning;
using dialog::MarkedText;
using runtime::Rect;

// The first piece is the title, so at most fifteen message lines are kept and further pieces are
// dropped.
constexpr std::size_t most_lines = 16;
constexpr int frame_px = 2;
constexpr int padding_px = 12;
constexpr int icon_gap_px = 16;
constexpr int smallest_content_width_px = 208;
constexpr int button_padding_px = 16;
constexpr int smallest_button_width_px = 64;
constexpr int button_gap_px = 16;
constexpr Colours box_colours_if_unset{runtime::colour::white, runtime::colour::black};
constexpr Colours button_colours_if_unset{runtime::colour::yellow, runtime::colour::red};

// Splits first and reads the marks afterwards, so that a "|" made literal by "\" stays inside its
// piece. An empty text still gives one empty piece, so the box has a title line and at least one
// button even when both texts are empty.
std::vector<MarkedText> parse_pieces(std::string_view raw, std::size_t most) {
  std::vector<MarkedText> pieces;
  for (std::string_view piece : dialog::split_at_bars(raw)) {
    if (pieces.size() == most) break;
    pieces.push_back(dialog::parse_marked_text(piece));
  }
  return pieces;
}

// Keeps the whole characters that fit in the width, and the marks among them.
void cut_to_width(MarkedText& text, int width_px) {
  // A width of 83 pixels holds 10 characters of 8. A negative width is raised to 0 before the
  // conversion, which would otherwise turn it into a huge count and cut nothing.
  const std::size_t fitting =
      static_cast<std::size_t>(std::max(width_px, 0) / dialog::char_width_px);
  if (text.shown.size() <= fitting) return;
  text.shown.resize(fitting);
  // Marks beyond the cut have to go with their characters: the underlines are drawn at these
  // positions and hot_letter() reads `shown` there, both without a range check.
  std::erase_if(text.underlined, [fitting](std::size_t position) { return position >= fitting; });
}

struct AlertLayout {
  Rect box;
  Rect inside;  // within the frame: nothing is drawn beyond it
  Rect title_band;
  int title_x = 0;
  int icon_left = 0;
  int block_top = 0;  // the icon and the first message line
  int lines_x = 0;
  int line_pitch_px = 0;
  std::vector<Rect> buttons;
};

// Sized to its texts and buttons, centred on the screen; a box too wide for the screen takes
// the screen's width and its lines are cut.
AlertLayout lay_out_alert(const std::vector<MarkedText>& lines, runtime::Icon icon,
                          const std::vector<MarkedText>& labels, int char_height_px,
                          int screen_width_px, int screen_height_px) {
  AlertLayout layout;
  layout.line_pitch_px = char_height_px + 2;  // a free row under each line for its marks
  // The gap belongs to the icon, so without an icon the message lines start at the left padding.
  // With one they start 32 + 16 = 48 pixels further right.
  const int icon_width = icon == runtime::Icon::none ? 0 : dialog::icon_size_px + icon_gap_px;
  const int title_width = lines.empty() ? 0 : dialog::text_width_px(lines.front().shown);
  int message_width = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    message_width = std::max(message_width, dialog::text_width_px(lines[i].shown));
  }
  std::vector<int> button_widths;
  int row_width = 0;
  for (const MarkedText& label : labels) {
    // "OK" needs 16 + 2 * 16 = 48 pixels and is widened to 64; a label of eight characters gets
    // 96.
    button_widths.push_back(std::max(smallest_button_width_px,
                                     dialog::text_width_px(label.shown) + 2 * button_padding_px));
    row_width += button_widths.back();
  }
  // Gaps lie only between buttons: two buttons of 64 pixels make a row of 64 + 64 + 16 = 144.
  row_width += button_gap_px * (static_cast<int>(labels.size()) - 1);

  const int content_width =
      std::max({title_width, icon_width + message_width, row_width, smallest_content_width_px});
  const int message_lines = std::max(static_cast<int>(lines.size()) - 1, 0);
  // The taller of the message and the icon counts. With 16-pixel characters one line takes 18
  // pixels and the icon's 32 decide; two lines take 36 and decide themselves.
  const int block_height = std::max(message_lines * layout.line_pitch_px,
                                    icon == runtime::Icon::none ? 0 : dialog::icon_size_px);
  const int title_band_height = char_height_px + 6;
  const int button_height = char_height_px + 10;

  const int width = std::min(content_width + 2 * (frame_px + padding_px), screen_width_px);
  // The three paddings lie above the icon and lines, above the buttons and below them. With
  // 16-pixel characters, an icon and one message line this gives 4 + 22 + 32 + 26 + 36 = 120. When
  // the screen height limits the box, the parts below keep their places and the clip to `inside`
  // cuts them off.
  const int height =
      std::min(2 * frame_px + title_band_height + block_height + button_height + 3 * padding_px,
               screen_height_px);
  layout.box = {(screen_width_px - width) / 2, (screen_height_px - height) / 2, width, height};
  layout.inside = {layout.box.left + frame_px, layout.box.top + frame_px, width - 2 * frame_px,
                   height - 2 * frame_px};
  layout.title_band = {layout.inside.left, layout.inside.top, layout.inside.width,
                       title_band_height};
  const int free_title_width = layout.inside.width - title_width;
  // Centred while at least the padding stays free on both sides; a wider title starts at the left
  // padding and is shortened later by cut_lines_to_box().
  layout.title_x =
      layout.inside.left + (free_title_width >= 2 * padding_px ? free_title_width / 2 : padding_px);
  layout.icon_left = layout.inside.left + padding_px;
  layout.block_top = layout.title_band.top + title_band_height + padding_px;
  layout.lines_x = layout.icon_left + icon_width;

  // The row is centred on the box even when it is wider than the box; it then starts left of it,
  // and drawing and clicks are both limited to `inside`.
  int x = layout.box.left + (width - row_width) / 2;
  const int buttons_top = layout.block_top + block_height + padding_px;
  for (int button_width : button_widths) {
    layout.buttons.push_back({x, buttons_top, button_width, button_height});
    x += button_width + button_gap_px;
  }
  return layout;
}

// Texts, colours and layout are settled in the constructor; while the box is open only
// default_button_ and answer_ change. Keys and presses are both reduced to an answer, which
// answered() stores and turns into staying or closing.
class AlertBox : public dialog::Dialog {
 public:
  // A default button outside 1 to the number of buttons becomes 0, so with three buttons 3 is kept
  // and 4 means no default.
  AlertBox(Machine& machine, runtime::Icon icon, std::string_view text, int default_button,
           std::string_view buttons)
      : machine_(machine),
        icon_(icon),
        lines_(parse_pieces(text, most_lines)),
        labels_(parse_pieces(buttons, SIZE_MAX)),
        box_colours_(dialog::slot_colours(machine, 4, box_colours_if_unset)),
        button_colours_(dialog::slot_colours(machine, 8, button_colours_if_unset)),
        char_height_px_(dialog::char_height_px(machine.screen)),
        layout_(lay_out_alert(lines_, icon_, labels_, char_height_px_, machine.screen.width(),
                              machine.screen.height())),
        default_button_(default_button >= 1 && default_button <= button_count() ? default_button
                                                                                : 0) {
    // Cutting comes last because it needs the positions in the layout, which was measured from the
    // full texts.
    cut_lines_to_box();
  }

  // The button chosen, from 1, or 0 when the box was closed with Esc; -1 while it is open.
  int answer() const { return answer_; }

  runtime::Rect area() const override { return layout_.box; }

  void draw() override {
    Framebuffer& screen = machine_.screen;
    // Painted from back to front, as each step covers what lies beneath it.
    dialog::fill_area(screen, layout_.box, box_colours_.background);
    dialog::draw_frame(screen, layout_.box, box_colours_.text, frame_px);
    {
      dialog::ClipScope inside(screen, layout_.inside);
      dialog::fill_area(screen, layout_.title_band, box_colours_.text);
      if (!lines_.empty()) {
        // The colours are swapped because the band was filled with the text colour. The band is 6
        // pixels higher than the characters, so 3 rows stay free above the title and 3 below, the
        // first of these for its marks.
        dialog::draw_marked_text(screen, layout_.title_x,
                                 layout_.title_band.top + 3 + char_height_px_ - 1, lines_.front(),
                                 {box_colours_.background, box_colours_.text}, char_height_px_);
      }
      dialog::draw_icon(screen, layout_.icon_left, layout_.block_top, icon_, box_colours_.text);
      for (std::size_t i = 1; i < lines_.size(); ++i) {
        // Message lines count from index 1, the title being index 0. With a pitch of 18 and
        // 16-pixel characters, the third message line ends 2 * 18 + 15 = 51 rows below block_top.
        const int y_bottom = layout_.block_top + static_cast<int>(i - 1) * layout_.line_pitch_px +
                             char_height_px_ - 1;
        dialog::draw_marked_text(screen, layout_.lines_x, y_bottom, lines_[i], box_colours_,
                                 char_height_px_);
      }
    }
    for (int number = 1; number <= button_count(); ++number) draw_button(number, Pressed::no);
    machine_.drawn();
  }

  AfterInput take_key(std::uint16_t key_word) override { return answered(answer_of_key(key_word)); }

  AfterInput take_press(const ButtonPress& press) override {
    return answered(answer_of_press(press));
  }

 private:
  int button_count() const { return static_cast<int>(labels_.size()); }

  // In a box as wide as the screen, lines that are wider still end at the padding on the right.
  void cut_lines_to_box() {
    const int right = layout_.inside.left + layout_.inside.width - padding_px;
    if (lines_.empty()) return;
    cut_to_width(lines_.front(), right - layout_.title_x);
    for (std::size_t i = 1; i < lines_.size(); ++i)
      cut_to_width(lines_[i], right - layout_.lines_x);
  }

  // Only a negative answer keeps the box open; 0, the answer of Esc, closes it like a button
  // number does.
  AfterInput answered(int answer) {
    answer_ = answer;
    return answer < 0 ? AfterInput::stay : AfterInput::close;
  }

  enum class Pressed { no, yes };

  void draw_button(int number, Pressed pressed) {
    dialog::ClipScope inside(machine_.screen, layout_.inside);
    // Pressed goes before default, so the default button also changes its look while it is held
    // down.
    dialog::ButtonLook look = pressed == Pressed::yes     ? dialog::ButtonLook::pressed
                              : number == default_button_ ? dialog::ButtonLook::default_choice
                                                          : dialog::ButtonLook::plain;
    dialog::draw_button(machine_.screen, layout_.buttons[number - 1], labels_[number - 1],
                        button_colours_, look, char_height_px_);
  }

  // Moves the default by one button and wraps at both ends, redrawing just the buttons concerned.
  void move_default(int step) {
    if (button_count() == 0) return;
    const int previous = default_button_;
    // Without a default the start is chosen so that the first step right lands on button 1 and the
    // first step left on the last one.
    int from = default_button_ == 0 ? (step > 0 ? 0 : 1) : default_button_;
    // The remainder of a negative number is negative in C++, hence the count added before the
    // second remainder. With three buttons, a step left from 1 gives -1, then 2, and so button 3;
    // a step right from 3 gives button 1.
    default_button_ = ((from - 1 + step) % button_count() + button_count()) % button_count() + 1;
    // default_button_ has already changed here, so the previous button is drawn without its thick
    // frame.
    if (previous != 0) draw_button(previous, Pressed::no);
    draw_button(default_button_, Pressed::no);
    machine_.drawn();
  }

  // The button under a point of the box, from 1; 0 for none.
  int button_at(int x, int y) const {
    // Parts of a button cut off by the clip are not on the screen and must not take clicks.
    if (!dialog::contains(layout_.inside, x, y)) return 0;
    for (int number = 1; number <= button_count(); ++number) {
      if (dialog::contains(layout_.buttons[number - 1], x, y)) return number;
    }
    return 0;
  }

  // The answer a key gives, or -1 while the box stays open.
  int answer_of_key(std::uint16_t key_word) {
    switch (dialog::meaning_of(key_word)) {
      case KeyMeaning::enter:
        // Without a default button Enter leaves the box open.
        return default_button_ != 0 ? default_button_ : -1;
      case KeyMeaning::escape:
        return 0;
      case KeyMeaning::right:
      case KeyMeaning::next:
        move_default(1);
        return -1;
      case KeyMeaning::left:
      case KeyMeaning::previous:
        move_default(-1);
        return -1;
      default:
        break;
    }
    const char letter = dialog::letter_of_key(key_word);
    // This must come before the loop: a label without a mark also has hot letter 0 and would match
    // a key that gives no letter.
    if (letter == 0) return -1;
    for (int number = 1; number <= button_count(); ++number) {
      // When labels share a letter, the first of them is chosen.
      if (labels_[number - 1].hot_letter() == letter) return number;
    }
    return -1;
  }

  // A left click on a button chooses it once let go over it again; other clicks are ignored.
  int answer_of_press(const ButtonPress& press) {
    return dialog::press_on_target(
        machine_, press,
        [this](int x, int y) {
          const int number = button_at(x, y);
          // The 0 of button_at() must not get out as an answer, where it would mean Esc.
          return number == 0 ? -1 : number;
        },
        [this](int number, bool pressed) {
          draw_button(number, pressed ? Pressed::yes : Pressed::no);
          machine_.drawn();
        });
  }

  // Members are initialised in the order declared here: layout_ is computed from the lines, labels
  // and character height, and default_button_ is checked against the labels, so they must stay
  // below these.
  Machine& machine_;
  runtime::Icon icon_;
  std::vector<MarkedText> lines_;
  std::vector<MarkedText> labels_;
  Colours box_colours_;
  Colours button_colours_;
  int char_height_px_;
  AlertLayout layout_;
  int default_button_;  // from 1; 0 when none is
  int answer_ = -1;
};

}  // namespace

int run_alert(Machine& machine, runtime::Icon icon, std::string_view text, int default_button,
              std::string_view buttons) {
  AlertBox box(machine, icon, text, default_button, buttons);
  dialog::run_modal(machine, box);
  return box.answer();
}

}  // namespace platform
