// check_number: the value, or the failure value after the bell and the alert it gives.

#include "edit/numeric_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/edit/headless_run.h"
#include "tests/support/screen_text.h"

namespace {

using edit_testing::HeadlessRun;
using edit_testing::run_headless;
using testing_support::screen_shows;

struct NumberCase {
  const char* text;
  std::int32_t result;
  const char* alert;  // the message shown, or nullptr for none
};

TEST(CheckNumber, ReadsAPageOrSaysWhyNot) {
  // Leading blanks are skipped and what follows the number is dropped, so "12x" and " 12.9" both
  // give 12. Twenty nines, far too large for 32 bits, are out of range just like 1000. An empty
  // text fails with the bell alone, while blanks count as not numeric.
  const NumberCase cases[] = {
      {"1", 1, nullptr},
      {"999", 999, nullptr},
      {"007", 7, nullptr},
      {"12x", 12, nullptr},
      {" 12.9", 12, nullptr},
      {"", -1, nullptr},
      {"0", -1, "Out of range ..."},
      {"000", -1, "Out of range ..."},
      {"1000", -1, "Out of range ..."},
      {"-0.5", -1, "Out of range ..."},
      {"99999999999999999999", -1, "Out of range ..."},
      {"x", -1, "Input Error, not numeric!"},
      {"   ", -1, "Input Error, not numeric!"},
  };
  for (const NumberCase& c : cases) {
    std::int32_t result = 0;
    // The shot is taken while the alert waits; Enter closes it.
    HeadlessRun run = run_headless("shot after\nkey Enter\n",
                                   [&] { result = edit::check_number(c.text, 1, 999); });
    EXPECT_EQ(result, c.result) << '"' << c.text << '"';
    // -1 can stand for failure here because the lowest number accepted is 1.
    bool refused = c.result == -1;
    EXPECT_EQ(run.bells(), refused ? 1 : 0) << '"' << c.text << '"';
    // Without an alert nothing waits for keys, so the shot may not have been taken; the last
    // screen is looked at instead.
    const platform::Framebuffer& after =
        run.shots.count("after") ? run.shots.at("after") : run.last_screen;
    for (const char* message : {"Out of range ...", "Input Error, not numeric!"}) {
      bool shown = c.alert != nullptr && std::string(c.alert) == message;
      EXPECT_EQ(screen_shows(after, message), shown) << '"' << c.text << "\": " << message;
    }
    if (c.alert != nullptr) {
      EXPECT_TRUE(screen_shows(after, "Kelmar v3.3")) << c.text;
    }
  }
}

TEST(CheckNumber, TheBoundsAreTheCallersOwn) {
  std::int32_t inside = 0;
  std::int32_t outside = 0;
  // One Enter is enough: 5000 is accepted without an alert, though it is above the 999 of the
  // cases before, and 5001 is the one that waits for the key.
  run_headless("key Enter\n", [&] {
    inside = edit::check_number("5000", 1, 5000);
    outside = edit::check_number("5001", 1, 5000);
  });
  EXPECT_EQ(inside, 5000);
  EXPECT_EQ(outside, -1);
}

}  // namespace
