#pragma once
// What the dialogs share: their texts with hot-letter marks, the keys they answer, their
// frames, buttons and icons. Screen pixels throughout; the way they take input is in
// modal_loop.h.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/runtime/dialogs.h"
#include "app/runtime/keys.h"
#include "platform/machine.h"

namespace platform::dialog {

// --- Texts with marks

// A text as shown, its marks taken out: "\" makes the next character literal, "_" marks the
// next character as a hot letter.
struct MarkedText {
  std::string shown;
  std::vector<std::size_t> underlined;  // positions in `shown` of the marked characters

  // The first marked character in capitals, the key that chooses it; 0 when none is marked.
  char hot_letter() const;
};

MarkedText parse_marked_text(std::string_view raw);

// The pieces of a text between the "|" that no "\" makes literal; each keeps its marks.
std::vector<std::string_view> split_at_bars(std::string_view raw);

// --- Keys

namespace key = runtime::key;  // the key words, as dialog::key::enter and so on

enum class KeyMeaning { other, up, down, left, right, enter, escape, next, previous };

// What a key word means to a dialog: the grey and the keypad arrows alike, either Enter.
KeyMeaning meaning_of(std::uint16_t key_word);

// The key as a hot letter: the printable character it gives (letters in capitals), or the
// letter or digit it gives with Alt; 0 for any other key.
char letter_of_key(std::uint16_t key_word);

// --- Drawing

struct Colours {
  int text = runtime::colour::white;
  int background = runtime::colour::black;
};

// The colours of an interface slot (first the text, second the background). A slot that was
// never set has both colours alike and would show nothing; the dialog's own colours stand in.
Colours slot_colours(const Machine& machine, int slot, Colours if_unset);

// The cell height of dialog text: the automatic character height of the screen's mode.
int char_height_px(const Framebuffer& screen);

inline constexpr int char_width_px = 8;
inline int text_width_px(std::string_view shown) {
  return char_width_px * static_cast<int>(shown.size());
}

// The bottom row of text cells centred in the height of an area.
inline int text_bottom(const runtime::Rect& area, int height_px) {
  return area.top + (area.height - height_px) / 2 + height_px - 1;
}

inline bool contains(const runtime::Rect& area, int x, int y) {
  return x >= area.left && x < area.left + area.width && y >= area.top &&
         y < area.top + area.height;
}

// Lets a dialog draw anywhere on the screen, menu bar included, or only inside an area, and
// puts back the clip that was set before.
class ClipScope {
 public:
  explicit ClipScope(Framebuffer& screen);
  ClipScope(Framebuffer& screen, runtime::Rect area);
  ~ClipScope();
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  Framebuffer& screen_;
  runtime::Rect previous_;
};

// Text in replace mode with y_bottom the bottom row of its cells. Marked characters are
// underlined on the pixel row below the cells, which therefore must be free: inside the cell
// the line would run through descenders and the cell would no longer show its glyph.
// Returns the x after the last cell.
int draw_marked_text(Framebuffer& screen, int x, int y_bottom, const MarkedText& text,
                     Colours colours, int height_px);

void fill_area(Framebuffer& screen, runtime::Rect area, int colour);
// An outline of the given thickness drawn inwards from the edge of the area.
void draw_frame(Framebuffer& screen, runtime::Rect area, int colour, int thickness_px);

enum class ButtonLook { plain, default_choice, pressed };

// A button: a frame, thick for the default choice, around its label centred; pressed shows
// it in swapped colours.
void draw_button(Framebuffer& screen, runtime::Rect area, const MarkedText& label, Colours colours,
                 ButtonLook look, int height_px);

inline constexpr int icon_size_px = 32;

// A 32 x 32 icon with its top left corner at (left, top); `outline` keeps it apart from a
// box of any colour.
void draw_icon(Framebuffer& screen, int left, int top, runtime::Icon icon, int outline);

}  // namespace platform::dialog
