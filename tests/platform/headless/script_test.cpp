/*
 * Checks a script's way from text to input: parse_script makes actions of the lines or an error
 * that names the line, and ScriptPlayer hands the actions to a Machine. The parser tests run
 * through tables of scripts, with the actions put into words by describe. The player tests use a
 * FakeBackend, whose clock moves by idle waits, sleeps or the test's own hand. In the two pace
 * tests the machine owns the player and look_for_input drives it; in the fixture's tests the test
 * calls take_action itself, says whether the program has come to rest, and then inspects the
 * machine's input.
 */
#include "platform/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

using Kind = ScriptAction::Kind;

// Puts an action into words so that a row of a table can be compared as plain strings and a
// mismatch reads well in the test's output. It writes just the fields that its kind uses, so a
// stray value in another field goes unnoticed here.
std::string describe(const ScriptAction& action) {
  std::ostringstream text;
  // The line number goes in first because std::hex, set for a key below, stays on the stream and
  // would turn a later number hexadecimal.
  text << "line " << action.line << ": ";
  switch (action.kind) {
    case Kind::key:
      text << "key " << std::hex << action.key_word;
      break;
    case Kind::click:
      text << "click " << action.x << ' ' << action.y << " b" << action.buttons;
      break;
    case Kind::press:
      text << "press " << action.x << ' ' << action.y << " b" << action.buttons;
      break;
    case Kind::move:
      text << "move " << action.x << ' ' << action.y;
      break;
    case Kind::release:
      text << "release";
      break;
    case Kind::wait:
      text << "wait " << action.ticks;
      break;
    case Kind::wait_for_text:
      text << "wait " << action.ticks << " for [" << action.text << ']';
      break;
    case Kind::wheel:
      text << "wheel " << action.notches;
      break;
    case Kind::shot:
      text << "shot [" << action.file << ']';
      break;
    case Kind::drop:
      text << "drop [" << action.file << ']';
      break;
    case Kind::clipboard:
      // The clipboard takes the text in the script's own UTF-8, whereas the text of a wait is held
      // in CP437: "caf\xc3\xa9" after "wait 9 for" comes out as "caf\x82".
      text << "clipboard [" << action.text_as_given << ']';
      break;
  }
  return text.str();
}

// A refused script comes back as a single string starting with "error ", so the comparison with
// the expected actions fails and shows the reason. An empty script gives an empty list, which is
// thus distinct from a refusal.
std::vector<std::string> parsed(std::string_view script) {
  std::string error;
  std::optional<std::vector<ScriptAction>> actions = parse_script(script, error);
  if (!actions) return {"error " + error};
  std::vector<std::string> described;
  for (const ScriptAction& action : *actions) described.push_back(describe(action));
  return described;
}

struct GoodScript {
  const char* script;
  std::vector<std::string> actions;
};

// A "type" line becomes one key action for each character, all with the same line number: "Hi!"
// gives 2348, 1769 and 221, the last being 0x0221 without its leading zero. A letter that CP437
// has but that comes without a scan code gives its bare code, as 82 for e acute; the euro sign,
// which CP437 lacks, gives 0. File names lose the blanks at their end, but "type", "clipboard" and
// "wait N for" keep theirs and drop one separator in front. Comments and blank lines yield no
// action yet still count as lines.
TEST(ParseScript, UnderstandsEveryKindOfLine) {
  const GoodScript rows[] = {
      {"key Enter", {"line 1: key 1c0d"}},
      {"  key Alt+R  ", {"line 1: key 1300"}},
      {"click 10 20", {"line 1: click 10 20 b1"}},
      {"rclick 5 6", {"line 1: click 5 6 b2"}},
      {"click -5 7", {"line 1: click -5 7 b1"}},
      {"press 1 2", {"line 1: press 1 2 b1"}},
      {"press 1 2 right", {"line 1: press 1 2 b2"}},
      {"press\t1\t2\tleft", {"line 1: press 1 2 b1"}},
      {"move 3 4", {"line 1: move 3 4"}},
      {"release", {"line 1: release"}},
      {"wait 0", {"line 1: wait 0"}},
      {"wait 182", {"line 1: wait 182"}},
      {"wheel 2", {"line 1: wheel 2"}},
      {"wheel -1", {"line 1: wheel -1"}},
      {"shot out/a b.png ", {"line 1: shot [out/a b.png]"}},
      {"drop my books/a.idx ", {"line 1: drop [my books/a.idx]"}},
      {"clipboard  Gr\xc3\xbc\xc3\x9f ", {"line 1: clipboard [ Gr\xc3\xbc\xc3\x9f ]"}},
      {"clipboard", {"line 1: clipboard []"}},
      {"type Hi!", {"line 1: key 2348", "line 1: key 1769", "line 1: key 221"}},
      {"type  a ", {"line 1: key 3920", "line 1: key 1e61", "line 1: key 3920"}},
      {"type \xc3\xa9\xc3\x9f\xe2\x82\xac", {"line 1: key 82", "line 1: key e1", "line 1: key 0"}},
      {"", {}},
      {"# key Enter\n\n   \n\t# indented comment\r\n\r\nkey a\r\nkey b",
       {"line 6: key 1e61", "line 7: key 3062"}},
      {"type ab\r\nwait 3\n", {"line 1: key 1e61", "line 1: key 3062", "line 2: wait 3"}},
      {"wait 40 for Type EXIT to", {"line 1: wait 40 for [Type EXIT to]"}},
      {"wait\t0  for  $ \r", {"line 1: wait 0 for [ $ ]"}},
      {"wait 9 for caf\xc3\xa9", {"line 1: wait 9 for [caf\x82]"}},
  };
  for (const GoodScript& row : rows) {
    EXPECT_EQ(parsed(row.script), row.actions) << '"' << row.script << '"';
  }
}

// The error is compared by its beginning alone, so the rest of a message can be reworded without
// touching the table.
struct BadScript {
  const char* script;
  const char* error_start;
};

// The malformed UTF-8 rows cover different faults: \xc3 lacks its second byte, \xc0\x80 is an
// overlong form, \xed\xa0\x80 is a surrogate and \xf4\x90\x80\x80 lies above U+10FFFF. A
// well-formed euro sign is refused in a wait, since no CP437 screen could show it, though "type"
// accepts it. Numbers have ranges too: 99999999999 does not fit an int, and 1001 is too many wheel
// notches.
TEST(ParseScript, NamesTheLineThatCannotBeUnderstood) {
  const BadScript rows[] = {
      {"jump 1 2", "line 1: unknown action \"jump\""},
      {"Key a", "line 1: unknown action \"Key\""},
      {"key", "line 1: key needs"},
      {"key a b", "line 1: key needs"},
      {"key Foo", "line 1: unknown key \"Foo\""},
      {"# fine\nclick 1", "line 2: click needs"},
      {"click a b", "line 1: click needs"},
      {"click 1.5 2", "line 1: click needs"},
      {"click 1 2 3", "line 1: click needs"},
      {"\n\n\nclick 99999999999 1", "line 4: click needs"},
      {"rclick 1", "line 1: rclick needs"},
      {"press 1 2 middle", "line 1: press takes"},
      {"press 1", "line 1: press needs"},
      {"move 1", "line 1: move needs"},
      {"release now", "line 1: release takes nothing"},
      {"wait", "line 1: wait needs"},
      {"drop  ", "line 1: drop needs a file name"},
      {"clipboard \xff", "line 1: the text for the clipboard is not UTF-8"},
      {"wait -1", "line 1: wait needs"},
      {"wait 2.5", "line 1: wait needs"},
      {"wait 1 2", "line 1: wait takes \"for TEXT\""},
      {"wait 1 for", "line 1: wait for needs a text"},
      {"wait 1 for   ", "line 1: wait for needs a text"},
      {"wait for soup", "line 1: wait needs a whole number"},
      {"wait 1 for \xe2\x82\xac", "line 1: the text to wait for has a character"},
      {"wait 1 for \xff", "line 1: the text to wait for is not UTF-8"},
      {"wheel", "line 1: wheel needs"},
      {"wheel up", "line 1: wheel needs"},
      {"wheel 1 2", "line 1: wheel needs"},
      {"wheel 1001", "line 1: wheel needs"},
      {"shot", "line 1: shot needs"},
      {"shot   ", "line 1: shot needs"},
      {"type", "line 1: type needs"},
      {"type ", "line 1: type needs"},
      {"key a\ntype \xff", "line 2: the text to type is not UTF-8"},
      {"type \xc3", "line 1: the text to type"},
      {"type \xc0\x80", "line 1: the text to type"},
      {"type \xed\xa0\x80", "line 1: the text to type"},
      {"type \xf4\x90\x80\x80", "line 1: the text to type"},
  };
  for (const BadScript& row : rows) {
    std::string error;
    std::optional<std::vector<ScriptAction>> actions = parse_script(row.script, error);
    EXPECT_FALSE(actions.has_value()) << '"' << row.script << '"';
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the error begins with the expected words.
    EXPECT_EQ(error.rfind(row.error_start, 0), 0u)
        << '"' << row.script << "\" gave \"" << error << '"';
  }
}

// A backend whose clock the test moves; an idle poll moves it as a headless one does.
class FakeBackend final : public Backend {
 public:
  // The list of tones belongs to the test and is held by reference, because the backend itself
  // disappears into the machine. It has to outlive that machine.
  explicit FakeBackend(std::vector<int>& tones_hz) : tones_hz_(tones_hz) {}
  std::int64_t now_us() override { return now; }
  // Returns false and leaves the input state untouched, so whatever arrives in these tests comes
  // from the script.
  bool poll(InputState&, std::int64_t idle_wait_us) override {
    now += idle_wait_us;
    return false;
  }
  // Taking the later of the two times keeps the clock from running backwards when the deadline has
  // already passed.
  void sleep_until(std::int64_t until_us) override { now = std::max(now, until_us); }
  void frame_changed(const Framebuffer&) override {}
  void start_tone(int frequency_hz, std::int64_t) override { tones_hz_.push_back(frequency_hz); }
  void pointer_changed(runtime::PointerShape, bool) override {}

  std::int64_t now = 0;

 private:
  std::vector<int>& tones_hz_;
};

// A script that fails to parse marks the test as failed but does not stop it; the player then gets
// an empty list instead of reading an optional without a value.
std::vector<ScriptAction> actions_of(std::string_view script) {
  std::string error;
  std::optional<std::vector<ScriptAction>> actions = parse_script(script, error);
  EXPECT_TRUE(actions.has_value()) << error;
  return actions.value_or(std::vector<ScriptAction>{});
}

TEST(ScriptPlayerPace, TakesOneActionOnlyAfterALookThatFoundNothing) {
  std::vector<int> tones_hz;
  Machine machine(Options{}, std::make_unique<FakeBackend>(tones_hz),
                  std::make_unique<ScriptPlayer>(actions_of("key a\nkey b\n")));
  std::vector<bool> came;
  for (int look = 0; look < 6; ++look) came.push_back(machine.look_for_input());
  // The first look has no quiet look before it; each action makes the next look a busy one.
  EXPECT_EQ(came, (std::vector<bool>{false, true, false, true, false, false}));
  // Nothing in this test reads the keys, so both are still queued, in script order.
  EXPECT_EQ(machine.input.keys, (std::deque<std::uint16_t>{0x1E61, 0x3062}));
}

TEST(ScriptPlayerPace, AClickIsLetGoAtTheNextLookAndTheNextActionWaitsForARest) {
  std::vector<int> tones_hz;
  Machine machine(Options{}, std::make_unique<FakeBackend>(tones_hz),
                  std::make_unique<ScriptPlayer>(actions_of("click 10 10\nkey a\n")));
  std::vector<bool> came;
  std::vector<int> held;
  for (int look = 0; look < 5; ++look) {
    came.push_back(machine.look_for_input());
    held.push_back(machine.input.buttons_held);
  }
  // Look by look: the first finds nothing, the second presses the button, the third lets go, the
  // fourth is quiet, and the fifth takes the key. Letting go counts as input, so the key cannot
  // follow it directly.
  EXPECT_EQ(came, (std::vector<bool>{false, true, true, false, true}));
  EXPECT_EQ(held, (std::vector<int>{0, 1, 0, 0, 0}));
  EXPECT_EQ(machine.input.keys, (std::deque<std::uint16_t>{0x1E61}));
}

// The player is driven by hand here, apart from the machine, so that the machine's own reads
// of the input do not play the script on.
class ScriptPlayerTest : public testing::Test {
 protected:
  ScriptPlayerTest() {
    Options options;
    options.on_shot = [this](const std::string& file, const Framebuffer& screen) {
      shots.push_back(file + " " + std::to_string(screen.width()) + "x" +
                      std::to_string(screen.height()));
    };
    auto backend = std::make_unique<FakeBackend>(tones_hz);
    // The plain pointer has to be taken before the backend is moved into the machine. It stays
    // valid as long as machine_ does, and gives the tests their hand on the clock.
    backend_ = backend.get();
    machine_ = std::make_unique<Machine>(std::move(options), std::move(backend));
    // The tests of pointer actions and of shots rely on this size: the last point on the screen is
    // 639, 479.
    machine_->screen.set_mode(runtime::ScreenMode::graphics_640x480);
  }

  // Replaces any earlier player, so a reference from a previous call is no longer valid after this
  // one.
  ScriptPlayer& play(std::string_view script) {
    player_ = std::make_unique<ScriptPlayer>(actions_of(script));
    return *player_;
  }

  Machine& machine() { return *machine_; }
  // Hands out a reference, so that a test can set the time by assignment as well as read it.
  std::int64_t& now_us() { return backend_->now; }

  // Declared before machine_ and therefore destroyed after it, as the backend inside the machine
  // refers to this list.
  std::vector<int> tones_hz;
  std::vector<std::string> shots;

 private:
  FakeBackend* backend_ = nullptr;
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<ScriptPlayer> player_;
};

// The action refused while the program was not at rest is kept, not skipped: the next call takes
// it. After the last action a further call returns false and adds no second key.
TEST_F(ScriptPlayerTest, TakesNothingWhenNotRestedAndNothingWhenDone) {
  ScriptPlayer& player = play("key Esc");
  EXPECT_FALSE(player.take_action(machine(), false));
  EXPECT_TRUE(machine().input.keys.empty());
  EXPECT_TRUE(player.take_action(machine(), true));
  EXPECT_TRUE(player.done());
  EXPECT_FALSE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.keys, (std::deque<std::uint16_t>{0x011B}));
}

TEST_F(ScriptPlayerTest, WaitHoldsTheFollowingActionsForItsTicksFromWhenItIsReached) {
  ScriptPlayer& player = play("key a\nwait 10\nkey b\nwait 0\nkey c");
  ASSERT_TRUE(player.take_action(machine(), true));
  now_us() = 1000;
  EXPECT_FALSE(player.take_action(machine(), true));  // the wait starts here
  // The wait was reached at 1000, not when the key before it was taken at 0, so it ends at 1000
  // plus ten ticks. One microsecond earlier it still holds.
  now_us() = 1000 + 10 * microseconds_per_tick - 1;
  EXPECT_FALSE(player.take_action(machine(), true));
  EXPECT_FALSE(player.take_action(machine(), false));
  EXPECT_EQ(machine().input.keys.size(), 1u);
  now_us() += 1;
  // The call that finds the wait over takes the following key as well; the end of a wait costs no
  // call of its own.
  EXPECT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.keys.back(), 0x3062);
  // A wait of 0 holds nothing back.
  EXPECT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.keys.back(), 0x2E63);
  EXPECT_TRUE(player.done());
}

TEST_F(ScriptPlayerTest, TrailingWaitKeepsTheScriptGoingUntilItsTimeIsUp) {
  ScriptPlayer& player = play("wait 2");
  EXPECT_FALSE(player.take_action(machine(), true));
  EXPECT_FALSE(player.done());
  now_us() = 2 * microseconds_per_tick;
  // No action follows the wait, so even the call at the deadline returns false, but the script is
  // done after it.
  EXPECT_FALSE(player.take_action(machine(), true));
  EXPECT_TRUE(player.done());
}

TEST_F(ScriptPlayerTest, AWaitForATextHoldsTheNextActionUntilTheTextShows) {
  // The fixture starts in a graphics mode; the characters here are put into the cells of a text
  // screen.
  machine().screen.set_mode(runtime::ScreenMode::text_80x25);
  ScriptPlayer& player = play("wait 10 for Ready>\nkey a");
  auto show = [this](int row, std::string_view text) {
    for (std::size_t column = 0; column < text.size(); ++column) {
      machine().screen.put_cell(row, static_cast<int>(column),
                                static_cast<std::uint8_t>(text[column]), 0x07);
    }
  };
  show(3, "Ready");
  EXPECT_FALSE(player.take_action(machine(), true)) << "only a part of it shows";
  // One tick short of the limit of ten, so the missing ">" still means waiting and not the end of
  // the run.
  now_us() = 9 * microseconds_per_tick;
  EXPECT_FALSE(player.take_action(machine(), true));
  show(3, "Ready>");
  EXPECT_FALSE(player.take_action(machine(), false)) << "the program has not come to rest";
  EXPECT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.keys, (std::deque<std::uint16_t>{0x1E61}));
  EXPECT_TRUE(player.done());
}

// Unlike a plain wait, whose end lets the script go on, a wait for a text treats its time as a
// limit: at three ticks the call throws RunEnded with status 1, and the key after it is never
// delivered.
TEST_F(ScriptPlayerTest, ATextThatNeverShowsEndsTheRunAtItsDeadline) {
  ScriptPlayer& player = play("wait 3 for Never\nkey a");
  EXPECT_FALSE(player.take_action(machine(), true));
  now_us() = 3 * microseconds_per_tick - 1;
  EXPECT_FALSE(player.take_action(machine(), true));
  now_us() += 1;
  try {
    player.take_action(machine(), true);
    ADD_FAILURE() << "the run went on";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exit_status, 1);
  }
  EXPECT_TRUE(machine().input.keys.empty());
}

TEST_F(ScriptPlayerTest, ClickIsSeenAsExactlyOnePress) {
  ScriptPlayer& player = play("click 100 200\nrclick 3 4");
  ASSERT_TRUE(player.take_action(machine(), true));
  // Held down until the next look, as a user's click lasts, so that a loop polling the buttons
  // sees it; that look lets go, rested or not, and takes no action besides.
  EXPECT_EQ(machine().input.buttons_held, 1);
  EXPECT_FALSE(player.done());
  ASSERT_TRUE(player.take_action(machine(), false));
  EXPECT_EQ(machine().input.buttons_held, 0);
  // The button is already up, yet the first read still reports the press with its place, and the
  // second reports 0. A program that reads the mouse late therefore does not miss a short click.
  ButtonPress mouse = machine().read_mouse();
  EXPECT_EQ(mouse.x, 100);
  EXPECT_EQ(mouse.y, 200);
  EXPECT_EQ(mouse.buttons, 1);
  EXPECT_EQ(machine().read_mouse().buttons, 0);
  // Presses are also queued apart from the mouse state, so the reads above have not used this one
  // up.
  std::optional<ButtonPress> press = machine().take_press();
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->buttons, 1);
  EXPECT_FALSE(machine().take_press().has_value());

  // The right click takes two calls as well: the first presses and the second lets go. The read
  // after both still finds button 2, once.
  ASSERT_TRUE(player.take_action(machine(), true));
  ASSERT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().read_mouse().buttons, 2);
  EXPECT_EQ(machine().read_mouse().buttons, 0);
  EXPECT_TRUE(player.done());
}

// In contrast to a click, a press stays down over later calls until "release", so repeated reads
// keep reporting button 2. The move changes the position without queueing another press.
TEST_F(ScriptPlayerTest, PressMoveReleaseIsADrag) {
  ScriptPlayer& player = play("press 10 10 right\nmove 20 30\nrelease");
  ASSERT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.buttons_held, 2);
  ASSERT_TRUE(player.take_action(machine(), true));
  ButtonPress mouse = machine().read_mouse();
  EXPECT_EQ(mouse.x, 20);
  EXPECT_EQ(mouse.y, 30);
  EXPECT_EQ(mouse.buttons, 2);
  EXPECT_EQ(machine().read_mouse().buttons, 2);  // still held
  ASSERT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().read_mouse().buttons, 0);
  EXPECT_EQ(machine().input.presses.size(), 1u);
}

TEST_F(ScriptPlayerTest, WheelNotchesAddUpUntilRead) {
  ScriptPlayer& player = play("move 30 40\nwheel 2\nwheel -3");
  for (int action = 0; action < 3; ++action) ASSERT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.wheel_notches, -1);
  EXPECT_EQ(machine().input.mouse_x, 30);
}

// Valid points run from 0 to 639 and from 0 to 479, and each of the first six actions misses by
// one coordinate. None leaves a button down, so no call is spent on letting go and the seventh
// call reaches the click in the corner.
TEST_F(ScriptPlayerTest, PointerActionsOffTheScreenAreTakenWithoutEffect) {
  ScriptPlayer& player = play(
      "click 640 0\nclick -1 5\nrclick 0 480\npress 700 10\nmove 0 -1\nmove 640 479\n"
      "click 639 479");
  for (int action = 0; action < 6; ++action) {
    EXPECT_TRUE(player.take_action(machine(), true)) << "action " << action;
  }
  EXPECT_EQ(machine().input.buttons_held, 0);
  EXPECT_EQ(machine().input.buttons_latched, 0);
  EXPECT_TRUE(machine().input.presses.empty());
  EXPECT_EQ(machine().input.mouse_x, 0);
  EXPECT_EQ(machine().input.mouse_y, 0);
  ASSERT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(machine().input.presses.size(), 1u);
  EXPECT_EQ(machine().input.mouse_x, 639);
  EXPECT_EQ(machine().input.mouse_y, 479);
}

// The parser gives such a character the key word 0. The player answers it with one tone and queues
// nothing, but the action still counts as taken.
TEST_F(ScriptPlayerTest, CharacterThatCp437LacksRingsTheBellInsteadOfAKey) {
  ScriptPlayer& player = play("type \xe2\x82\xac");
  EXPECT_TRUE(player.take_action(machine(), true));
  EXPECT_TRUE(machine().input.keys.empty());
  EXPECT_EQ(tones_hz.size(), 1u);
}

TEST_F(ScriptPlayerTest, ShotTakesThePictureOfTheScreen) {
  ScriptPlayer& player = play("shot first.png\nshot second.png");
  ASSERT_TRUE(player.take_action(machine(), true));
  ASSERT_TRUE(player.take_action(machine(), true));
  EXPECT_EQ(shots, (std::vector<std::string>{"first.png 640x480", "second.png 640x480"}));
}

}  // namespace
}  // namespace platform
