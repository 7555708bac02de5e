#pragma once
// Scripts: input for a run, one action a line, taken when the program looks for input.
//
//   key NAME          one key press (see key_word_of_name)
//   type TEXT         the rest of the line (UTF-8), each character one key press
//   click X Y         left button pressed at screen pixel (X, Y), held down until the next look
//                     for input and let go there, as a user's click is
//   rclick X Y        the same with the right button
//   press X Y [right] a button held down at (X, Y)
//   move X Y          the pointer moved (a drag when a button is held)
//   release           the held buttons let go
//   wait N            N clock ticks pass with no input
//   wait N for TEXT   no input until TEXT (the rest of the line) shows on the screen; when N
//                     ticks have passed without it, the run ends with exit status 1
//   wheel N           the wheel turned N notches where the pointer is (+ towards the user)
//   shot FILE         a PNG of the screen at this point
//   drop FILE         FILE dropped on the window, as the desktop drops a file
//   clipboard TEXT    the rest of the line (UTF-8) put on the clipboard, as another program
//                     puts it there
//
// Blank lines and lines starting with "#" are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace platform {

struct ScriptAction {
  enum class Kind {
    key,
    click,
    press,
    move,
    release,
    wait,
    wait_for_text,
    wheel,
    shot,
    drop,
    clipboard
  };
  Kind kind = Kind::key;
  std::uint16_t key_word = 0;  // key
  int x = 0;                   // click, press, move
  int y = 0;
  int buttons = 1;            // click, press: 1 left, 2 right
  std::int64_t ticks = 0;     // wait, wait_for_text: at most
  int notches = 0;            // wheel
  std::string file;           // shot, drop
  std::string text;           // wait_for_text: in CP437
  std::string text_as_given;  // wait_for_text, clipboard: UTF-8, as the script gave it
  int line = 0;               // where it stands in the script
};

// Parses a whole script. A line that cannot be understood gives nothing, with `error` saying
// "line N: " and what is wrong. A typed character that CP437 lacks becomes a bell action
// (key_word 0), as the keyboard refuses it.
std::optional<std::vector<ScriptAction>> parse_script(std::string_view text, std::string& error);

// The exit status of a run whose script waited in vain for a text.
inline constexpr int exit_text_not_shown = 1;

// Plays a script into a machine's input, at the pace of a user: an action is taken only by a
// look for input that follows one which found nothing new, so that each comes when the
// program has come to rest and waits.
class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptAction> actions);

  // At a look for input: lets go of a click's buttons when the previous look pressed them,
  // else takes the next action if its time has come. `rested` says the previous look found
  // nothing new. Returns whether input came. A text waited for in vain ends the run
  // (RunEnded), named on standard error.
  bool take_action(Machine& machine, bool rested);

  bool done() const { return next_ >= actions_.size() && buttons_to_let_go_ == 0; }

 private:
  // Whether the wait that is the next action is over: its time is up, or its text shows.
  bool wait_is_over(Machine& machine);

  std::vector<ScriptAction> actions_;
  std::size_t next_ = 0;
  std::optional<std::int64_t> wait_until_us_;
  // A click's buttons, held for one look so that a loop that polls the buttons sees them down,
  // as one that reads the presses sees the press.
  int buttons_to_let_go_ = 0;
};

}  // namespace platform
