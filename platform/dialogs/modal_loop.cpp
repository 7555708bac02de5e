/*
 * Runs a dialog over the saved screen, turning the machine's queued keys and presses into calls on
 * it. Each turn takes at most one input, and the dialog's answer decides whether the loop goes on,
 * moves the saved area or ends. Button tracking runs inside such a call and holds the loop up
 * until the release.
 */
#include "platform/dialogs/modal_loop.h"

#include "platform/dialogs/dialog_drawing.h"

namespace platform::dialog {
namespace {

AfterInput hand_over(Dialog& dialog, const DialogInput& input) {
  if (input.key) return dialog.take_key(*input.key);
  if (input.press) return dialog.take_press(*input.press);
  return dialog.follow_pointer();
}

}  // namespace

DialogInput next_input(Machine& machine) {
  // The machine is polled only when both queues are empty, so waiting input is used up first, keys
  // ahead of presses.
  if (machine.input.keys.empty() && machine.input.presses.empty()) machine.look_for_input();
  DialogInput input;
  if (!machine.input.keys.empty()) {
    input.key = machine.take_key();
  } else if (!machine.input.presses.empty()) {
    input.press = machine.take_press();
  }
  return input;
}

ButtonPress wait_for_release(Machine& machine) {
  while ((machine.input.buttons_held & left_button) != 0) machine.look_for_input();
  return {machine.input.mouse_x, machine.input.mouse_y, 0};
}

int press_on_target(Machine& machine, const ButtonPress& press,
                    const std::function<int(int x, int y)>& target_at,
                    const std::function<void(int target, bool pressed)>& show_pressed) {
  if ((press.buttons & left_button) == 0) return -1;
  const int target = target_at(press.x, press.y);
  if (target < 0) return -1;
  show_pressed(target, true);
  const ButtonPress released = wait_for_release(machine);
  // The pressed look is taken back before the release point is judged, so a press let go elsewhere
  // does not leave it showing.
  show_pressed(target, false);
  if (target_at(released.x, released.y) != target) return -1;
  machine.forget_presses();
  return target;
}

void run_modal(Machine& machine, Dialog& dialog) {
  // A press made before the dialog was there was meant for what the user saw then (a loop that
  // polled the buttons has seen it already); it must not choose anything in the dialog.
  machine.forget_presses();
  ClipScope whole_screen(machine.screen);
  SavedArea under = machine.screen.save(dialog.area());
  dialog.draw();
  for (AfterInput after = AfterInput::stay; after != AfterInput::close;) {
    after = hand_over(dialog, next_input(machine));
    if (after != AfterInput::move) continue;
    // area() already gives the new place, while the saved pixels belong to the old one. Restoring
    // must precede the next save, or where the two overlap the old dialog would be kept as
    // background.
    machine.screen.restore(under);
    machine.drawn();
    under = machine.screen.save(dialog.area());
    dialog.draw();
  }
  machine.screen.restore(under);
  machine.drawn();
}

}  // namespace platform::dialog
