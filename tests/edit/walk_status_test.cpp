// The file number in the status box of a walk through the records: it is drawn only where the
// text shown changes, and the box always shows the number of the slot being looked at.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "edit/search.h"
#include "tests/edit/headless_run.h"
#include "tests/support/current_machine.h"
#include "tests/support/screen_text.h"
#include "ui/screen.h"

namespace {

using testing_support::same_pixels;

using edit_testing::run_headless;
using edit_testing::screen_y;

TEST(ModifyAndFindWalkStatus, ShowsEveryFileNumberCutToFourDigits) {
  constexpr std::int32_t last_slot = 120'000;
  int wrong = 0;
  run_headless("", [&] {
    edit::WalkStatus status("Searching ...");
    status.show_box();
    for (std::int32_t slot = 0; slot <= last_slot; ++slot) {
      status.show(slot);
      const std::string expected = edit::file_number_status(slot);
      if (status.lines().status_line2 != expected) ++wrong;
      // The second line, with the blank put before it, centred: 12 cells from x 272.
      const bool checked = slot < 12 || slot % 9973 == 0 || slot == 9999 || slot == 99'999 ||
                           slot == 100'000 || slot == last_slot;
      if (checked) {
        EXPECT_EQ(testing_support::read_text(platform::machine().screen, 272, screen_y(114), 12),
                  " " + expected)
            << "slot " << slot;
      }
    }
  });
  EXPECT_EQ(wrong, 0);
}

// Only the characters that change are drawn, yet at every slot the screen is the box drawn
// whole: drawing its two lines again over it changes no pixel.
TEST(ModifyAndFindWalkStatus, TheNumberDrawnInPartsIsTheBoxDrawnWhole) {
  run_headless("", [&] {
    edit::WalkStatus status("Searching ...");
    status.show_box();
    for (std::int32_t slot = 0; slot <= 123'456; ++slot) {
      status.show(slot);
      const bool checked = slot < 12 || slot == 98 || slot == 99 || slot == 998 || slot == 999 ||
                           slot == 9'999 || slot == 10'009 || slot == 123'456;
      if (!checked) continue;
      platform::Framebuffer drawn_in_parts = platform::machine().screen;
      ui::show_status(status.lines(), ui::Panel::left_as_is);
      EXPECT_TRUE(same_pixels(drawn_in_parts, platform::machine().screen)) << "slot " << slot;
    }
    // A text of another length is drawn whole.
    ui::StatusLines lines = status.lines();
    ui::show_status_line2(lines, " File #12");
    platform::Framebuffer shorter = platform::machine().screen;
    ui::show_status(lines, ui::Panel::left_as_is);
    EXPECT_TRUE(same_pixels(shorter, platform::machine().screen));
  });
}

}  // namespace
