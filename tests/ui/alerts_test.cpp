// The alerts shared by the commands, on a dialog test machine, read back from the screen.

#include "ui/alerts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/platform/dialogs/dialog_test_machine.h"
#include "tests/support/screen_text.h"

namespace {

using testing_support::find_text;

TEST(AlertLiteral, MakesTheAlertMarksLiteralAndLeavesTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text: 12 / 3 # ~", "plain text: 12 / 3 # ~"},
      {"a|b", "a\\|b"},
      {"_hot", "\\_hot"},
      {"back\\slash", "back\\\\slash"},
      {"||__\\\\", "\\|\\|\\_\\_\\\\\\\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::alert_literal(c.text), c.shown) << c.text;
}

class SharedAlerts : public dialog_tests::DialogTest {};

// A reason holding the marks is shown whole on the line under the error number: not split at
// "|", no letter taken as hot, no "\" lost.
TEST_F(SharedAlerts, AnErrorShowsItsNumberAndUnderItTheReasonAsItIs) {
  platform::Framebuffer seen;
  then_look(seen);
  then_keys({"Esc"});
  ui::show_error("Kelmar v3.3", {5, "odd | name_x \\ here"});
  std::optional<testing_support::Point> number = find_text(seen, "Error #5");
  std::optional<testing_support::Point> reason = find_text(seen, "odd | name_x \\ here");
  ASSERT_TRUE(number.has_value());
  ASSERT_TRUE(reason.has_value()) << "the reason is not shown whole on one line";
  EXPECT_EQ(reason->x, number->x);
  EXPECT_GT(reason->y, number->y);
  EXPECT_LT(reason->y, number->y + 2 * 16) << "the reason is on the next line";
  EXPECT_TRUE(find_text(seen, "Cancel").has_value());
  EXPECT_FALSE(steps_left());
}

}  // namespace
