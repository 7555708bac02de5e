#pragma once
// The loop that every dialog runs in while it holds the screen: the screen under it kept and put
// back, each key or press handed to it until it is done; and the ways of input that dialogs
// share.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/machine.h"

namespace platform::dialog {

inline constexpr int left_button = runtime::mouse_button::left;

// The next key or, when no key waits, the next button press; neither when nothing came (the
// processor has then been given away for a moment). This is the one input step of the dialogs,
// and it takes input in the same order as the event step.
struct DialogInput {
  std::optional<std::uint16_t> key;
  std::optional<ButtonPress> press;
};
DialogInput next_input(Machine& machine);

// Waits until the left button is let go and gives where the pointer was then.
ButtonPress wait_for_release(Machine& machine);

// A press on one of a dialog's targets (a button, a menu entry), numbered by the dialog;
// target_at gives the target under a screen point, -1 for none. A left press on a target calls
// show_pressed(target, true), waits until the button is let go, calls show_pressed(target,
// false), and gives the target when it was let go over the same one, the press then forgotten so
// that it counts once. Any other press, or one let go elsewhere, gives -1.
int press_on_target(Machine& machine, const ButtonPress& press,
                    const std::function<int(int x, int y)>& target_at,
                    const std::function<void(int target, bool pressed)>& show_pressed);

// What a dialog wants after it has taken an input.
enum class AfterInput {
  stay,   // more input, please
  move,   // it now covers area() anew: the screen under the old area is put back first
  close,  // done: the screen is put back
};

// A dialog as run_modal runs it.
class Dialog {
 public:
  // The part of the screen that the dialog covers, while it stays where it is.
  virtual runtime::Rect area() const = 0;
  // Draws the whole dialog, over the screen kept under its area.
  virtual void draw() = 0;
  virtual AfterInput take_key(std::uint16_t key_word) = 0;
  virtual AfterInput take_press(const ButtonPress& press) = 0;
  // After a look for input that brought neither a key nor a press: a dialog that follows the
  // pointer while a button is held reads the machine's input here.
  virtual AfterInput follow_pointer() { return AfterInput::stay; }

  virtual ~Dialog() = default;
};

// Keeps the screen under the dialog's area, draws it, and hands it each key and press until it
// closes; then puts the screen back as it was. The dialog may draw anywhere meanwhile, the menu
// bar included.
void run_modal(Machine& machine, Dialog& dialog);

}  // namespace platform::dialog
