/*
 * Turns the text of a script into a list of actions, then feeds that list into a machine's input
 * one look at a time. Parsing cuts the text into lines, and a line parser appends the actions of
 * each to one shared list; the first bad line ends it, and its message travels back as a plain
 * string, empty for success. The player keeps an index into the finished list. At a look it first
 * lets go of a click's buttons, then passes any waits that are over, then plays a single action.
 * The waits stay in the list as actions, but the player measures them against the machine's clock.
 */
#include "platform/script.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "charset/cp437.h"
#include "charset/utf8.h"
#include "platform/graphics/text_on_screen.h"
#include "platform/keyboard.h"
#include "platform/whole_number.h"

namespace platform {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The words are views into the given text, not copies, so they live no longer than it does;
// parse_wait also relies on this to work out where a word stood. Runs of blanks give no empty
// words: " a  b" gives "a" and "b".
std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The code points of UTF-8 text; nothing when any of it is malformed.
std::optional<std::vector<char32_t>> decode_utf8(std::string_view text) {
  // Empty text gives an empty list, not nothing, so callers that need some text check for that
  // themselves.
  std::vector<char32_t> code_points;
  for (std::size_t at = 0; at < text.size();) {
    charset::DecodedCharacter character = charset::decode_character(text, at);
    if (!character.valid) return std::nullopt;
    code_points.push_back(character.code_point);
    at += character.length;
  }
  return code_points;
}

// One line of a script, which may give several actions (type) or none.
class LineParser {
 public:
  // Keeps a view of the line and a reference to the list, so both must outlive the parser. Actions
  // go straight into the caller's list.
  LineParser(std::string_view line, int number, std::vector<ScriptAction>& actions)
      : line_(line), number_(number), actions_(actions) {}

  // Returns what is wrong with the line, or "" when it was understood.
  std::string parse() {
    std::string_view text = line_;
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    // The emptiness test has to come first: front() on an empty view is undefined.
    if (trim(text).empty() || text.front() == '#') return "";

    std::size_t verb_end = 0;
    while (verb_end < text.size() && !is_blank(text[verb_end])) ++verb_end;
    std::string_view verb = text.substr(0, verb_end);
    // After the verb and the one blank that ends it: what type takes as it stands.
    std::string_view rest = verb_end < text.size() ? text.substr(verb_end + 1) : std::string_view{};
    // The words serve the verbs that take separate arguments; those that take free text get rest
    // instead, with its blanks intact. From "type  hi" rest is " hi", so a blank is typed before
    // the h.
    std::vector<std::string_view> arguments = split_words(rest);

    if (verb == "key") return parse_key(arguments);
    if (verb == "type") return parse_type(rest);
    if (verb == "click") return parse_point(ScriptAction::Kind::click, 1, arguments);
    if (verb == "rclick") return parse_point(ScriptAction::Kind::click, 2, arguments);
    if (verb == "press") return parse_press(arguments);
    if (verb == "move") return parse_point(ScriptAction::Kind::move, 0, arguments);
    if (verb == "release") {
      if (!arguments.empty()) return "release takes nothing after it";
      add(ScriptAction::Kind::release);
      return "";
    }
    if (verb == "wait") return parse_wait(rest);
    if (verb == "wheel") return parse_wheel(arguments);
    if (verb == "shot") return parse_shot(rest);
    if (verb == "drop") return parse_drop(rest);
    if (verb == "clipboard") return parse_clipboard(rest);
    return "unknown action \"" + std::string(verb) + "\"";
  }

 private:
  // The reference points into the vector and holds only until the next add, which may move the
  // elements. Fill in one action before adding another.
  ScriptAction& add(ScriptAction::Kind kind) {
    ScriptAction& action = actions_.emplace_back();
    action.kind = kind;
    action.line = number_;
    return action;
  }

  std::string parse_key(const std::vector<std::string_view>& arguments) {
    if (arguments.size() != 1) return "key needs one key name";
    std::optional<std::uint16_t> key_word = key_word_of_name(arguments[0]);
    if (!key_word) return "unknown key \"" + std::string(arguments[0]) + "\"";
    add(ScriptAction::Kind::key).key_word = *key_word;
    return "";
  }

  // One line gives one key action per character, all with the same line number: "type Hi" adds
  // two, and the player takes them at separate looks. The whole text is decoded before the first
  // is added. Blanks at the end are typed too.
  std::string parse_type(std::string_view text) {
    if (text.empty()) return "type needs text";
    std::optional<std::vector<char32_t>> code_points = decode_utf8(text);
    if (!code_points) return "the text to type is not UTF-8";
    for (char32_t code_point : *code_points) {
      int byte = charset::cp437_of_unicode(code_point);
      // A word of 0 is a character the keyboard refuses: the player rings the bell.
      add(ScriptAction::Kind::key).key_word =
          byte < 0 ? 0 : key_word_of_character(static_cast<std::uint8_t>(byte));
    }
    return "";
  }

  std::string parse_point(ScriptAction::Kind kind, int buttons,
                          const std::vector<std::string_view>& arguments) {
    std::string verb(line_verb());
    if (arguments.size() != 2) return verb + " needs X and Y";
    // Limiting the numbers to the range of int here makes the casts below lossless. Whether the
    // point lies on the screen is decided only when the action is played, since the size depends
    // on the mode at that time.
    constexpr std::int64_t smallest = std::numeric_limits<int>::min();
    constexpr std::int64_t largest = std::numeric_limits<int>::max();
    std::optional<std::int64_t> x = read_whole_number(arguments[0], smallest, largest);
    std::optional<std::int64_t> y = read_whole_number(arguments[1], smallest, largest);
    if (!x || !y) return verb + " needs X and Y as whole numbers";
    ScriptAction& action = add(kind);
    action.x = static_cast<int>(*x);
    action.y = static_cast<int>(*y);
    action.buttons = buttons;
    return "";
  }

  // Takes its own copy of the words because it drops the third one: "press 10 20 right" sets
  // buttons to 2 and passes on "10" and "20". Any other count goes through unchanged, and
  // parse_point refuses it unless it is two.
  std::string parse_press(std::vector<std::string_view> arguments) {
    int buttons = 1;
    if (arguments.size() == 3) {
      if (arguments[2] == "right") {
        buttons = 2;
      } else if (arguments[2] != "left") {
        return "press takes \"right\" or \"left\" after X and Y, not \"" +
               std::string(arguments[2]) + "\"";
      }
      arguments.pop_back();
    }
    return parse_point(ScriptAction::Kind::press, buttons, arguments);
  }

  std::string parse_wait(std::string_view rest) {
    std::vector<std::string_view> arguments = split_words(rest);
    if (arguments.empty()) return "wait needs a number of ticks";
    std::optional<std::int64_t> ticks = read_whole_number(arguments[0], 0);
    if (!ticks) return "wait needs a whole number of ticks, 0 or more";
    if (arguments.size() == 1) {
      add(ScriptAction::Kind::wait).ticks = *ticks;
      return "";
    }
    if (arguments[1] != "for") return "wait takes \"for TEXT\" after its ticks, or nothing";
    // The text stands as given after "for" and the one blank that ends it.
    std::size_t for_end = static_cast<std::size_t>(arguments[1].data() - rest.data()) + 3;
    std::string_view shown = for_end < rest.size() ? rest.substr(for_end + 1) : std::string_view{};
    if (trim(shown).empty()) return "wait for needs a text to wait for";
    std::optional<std::vector<char32_t>> code_points = decode_utf8(shown);
    if (!code_points) return "the text to wait for is not UTF-8";
    std::string cp437;
    for (char32_t code_point : *code_points) {
      int byte = charset::cp437_of_unicode(code_point);
      // Code 0 is refused here along with characters that CP437 lacks, whereas parse_type turns
      // away only the latter.
      if (byte <= 0) return "the text to wait for has a character the screen cannot show";
      cp437 += static_cast<char>(byte);
    }
    ScriptAction& action = add(ScriptAction::Kind::wait_for_text);
    action.ticks = *ticks;
    action.text = cp437;
    action.text_as_given = std::string(shown);
    return "";
  }

  std::string parse_wheel(const std::vector<std::string_view>& arguments) {
    constexpr std::int64_t most_notches = 1000;
    std::optional<std::int64_t> notches =
        arguments.size() == 1 ? read_whole_number(arguments[0], -most_notches, most_notches)
                              : std::nullopt;
    if (!notches) return "wheel needs a whole number of notches (+ towards the user)";
    add(ScriptAction::Kind::wheel).notches = static_cast<int>(*notches);
    return "";
  }

  std::string parse_shot(std::string_view rest) {
    std::string_view file = trim(rest);
    if (file.empty()) return "shot needs a file name";
    add(ScriptAction::Kind::shot).file = std::string(file);
    return "";
  }

  std::string parse_drop(std::string_view rest) {
    std::string_view file = trim(rest);
    if (file.empty()) return "drop needs a file name";
    add(ScriptAction::Kind::drop).file = std::string(file);
    return "";
  }

  // Empty text passes, unlike in parse_type, and puts an empty string on the clipboard.
  std::string parse_clipboard(std::string_view text) {
    if (!decode_utf8(text)) return "the text for the clipboard is not UTF-8";
    add(ScriptAction::Kind::clipboard).text_as_given = std::string(text);
    return "";
  }

  // Finds the verb again for the messages of parse_point, which serves several verbs. Needs a line
  // with at least one word, which parse has made sure of by then.
  std::string_view line_verb() const { return split_words(line_).front(); }

  std::string_view line_;
  int number_;
  std::vector<ScriptAction>& actions_;
};

bool is_wait(const ScriptAction& action) {
  return action.kind == ScriptAction::Kind::wait ||
         action.kind == ScriptAction::Kind::wait_for_text;
}

bool on_screen(const Machine& machine, int x, int y) {
  return x >= 0 && y >= 0 && x < machine.screen.width() && y < machine.screen.height();
}

// Plays one action; returns the buttons of a click, which the next look lets go.
int play(Machine& machine, const ScriptAction& action) {
  InputState& input = machine.input;
  switch (action.kind) {
    case ScriptAction::Kind::key:
      if (action.key_word == 0) {
        machine.bell();
      } else {
        input.keys.push_back(action.key_word);
      }
      break;
    case ScriptAction::Kind::click:
      // A point off the screen leaves the input as it was, and the action is still used up. No
      // buttons are returned, so there is nothing to let go at the next look.
      if (!on_screen(machine, action.x, action.y)) break;
      input.press(action.x, action.y, action.buttons);
      return action.buttons;
    case ScriptAction::Kind::press:
      // Unlike a click, this returns 0 at the end, so the button stays down until a release
      // action.
      if (on_screen(machine, action.x, action.y)) input.press(action.x, action.y, action.buttons);
      break;
    case ScriptAction::Kind::move:
      if (on_screen(machine, action.x, action.y)) {
        input.mouse_x = action.x;
        input.mouse_y = action.y;
      }
      break;
    case ScriptAction::Kind::release:
      input.release(input.buttons_held);
      break;
    case ScriptAction::Kind::wheel:
      // Adds up, so turns the program has not read yet are not lost.
      input.wheel_notches += action.notches;
      break;
    case ScriptAction::Kind::shot:
      machine.take_shot(action.file, machine.screen);
      break;
    case ScriptAction::Kind::drop:
      input.dropped_file = action.file;
      break;
    case ScriptAction::Kind::clipboard:
      machine.backend().set_clipboard_text(action.text_as_given);
      break;
    case ScriptAction::Kind::wait:
    case ScriptAction::Kind::wait_for_text:
      break;  // counted by the player
  }
  return 0;
}

}  // namespace

std::optional<std::vector<ScriptAction>> parse_script(std::string_view text, std::string& error) {
  std::vector<ScriptAction> actions;
  int number = 0;
  while (!text.empty()) {
    ++number;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Lets scripts with CRLF line ends parse like those with LF; otherwise the \r would become
    // part of typed text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string problem = LineParser(line, number, actions).parse();
    if (!problem.empty()) {
      // Actions of the earlier lines are dropped with the list, so a script is played whole or not
      // at all.
      error = "line " + std::to_string(number) + ": " + problem;
      return std::nullopt;
    }
  }
  return actions;
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> actions) : actions_(std::move(actions)) {}

bool ScriptPlayer::wait_is_over(Machine& machine) {
  const ScriptAction& wait = actions_[next_];
  // The deadline is fixed at the first look that reaches the wait and kept for later ones;
  // computing it anew each time would push it ahead forever.
  if (!wait_until_us_) wait_until_us_ = machine.now_us() + wait.ticks * microseconds_per_tick;
  // Tested before the clock, so a text that shows at the very look where time runs out still
  // counts, and "wait 0 for TEXT" gets one check.
  if (wait.kind == ScriptAction::Kind::wait_for_text &&
      screen_shows_text(machine.screen, wait.text)) {
    return true;
  }
  if (machine.now_us() < *wait_until_us_) return false;
  if (wait.kind == ScriptAction::Kind::wait) return true;
  std::fprintf(stderr, "kelmar: script line %d: \"%s\" did not show within %lld ticks\n", wait.line,
               wait.text_as_given.c_str(), static_cast<long long>(wait.ticks));
  throw RunEnded{exit_text_not_shown};
}

bool ScriptPlayer::take_action(Machine& machine, bool rested) {
  // Comes before the test of rested: the look before this one found the press, so rested may well
  // be false, and the button would otherwise stay down longer than one look.
  if (buttons_to_let_go_ != 0) {
    machine.input.release(buttons_to_let_go_);
    buttons_to_let_go_ = 0;
    return true;
  }
  if (!rested) return false;
  // A wait stays the next action until it is over, so that the script is not done before.
  while (!done() && is_wait(actions_[next_])) {
    if (!wait_is_over(machine)) return false;
    // Each wait needs a deadline of its own: with two "wait 5" lines in a row, the second starts
    // counting when the first is over, not at the same moment.
    wait_until_us_.reset();
    ++next_;
  }
  // Reached when the script ends with a wait that has just run out; there is no action left to
  // index.
  if (done()) return false;
  buttons_to_let_go_ = play(machine, actions_[next_++]);
  return true;
}

}  // namespace platform
