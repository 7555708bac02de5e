/*
 * Checks the arithmetic that places the picture in a window and times its frames, from given
 * numbers alone and with no window opened. The place tests run a table of window sizes through
 * picture_place, one table for each scale, while pointer_place is handed its rectangles directly.
 * The pacing test changes one Pacing step by step, so an expectation there depends on the
 * assignments above it.
 */
#include <gtest/gtest.h>

#include "platform/sdl/private/picture_place.h"
#include "platform/sdl/private/presenter.h"

namespace platform::sdl {
namespace {

struct PlaceCase {
  int output_width_px;
  int output_height_px;
  Rect place;
};

TEST(PicturePlace, SharpFillsTheWindowAtFourByThreeCentred) {
  // Sizes round down, and the odd pixel of a margin goes to the right or below: at 1000 x 700 the
  // width is 700 x 4 / 3 = 933 and the left margin (1000 - 933) / 2 = 33.
  const PlaceCase cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1000, 700, {33, 0, 933, 700}},
      {1920, 1080, {240, 0, 1440, 1080}}, {1280, 1024, {0, 32, 1280, 960}},
      {1279, 959, {0, 0, 1278, 959}},     {641, 481, {0, 0, 641, 480}},
      {700, 1000, {0, 237, 700, 525}},    {320, 480, {0, 120, 320, 240}},
  };
  for (const PlaceCase& test : cases) {
    EXPECT_EQ(picture_place(test.output_width_px, test.output_height_px, PictureScale::sharp),
              test.place)
        << test.output_width_px << " x " << test.output_height_px;
  }
}

TEST(PicturePlace, IntegerIsWholeAndCentredOnWhateverOutputTheWindowGets) {
  const PlaceCase cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1280, 1024, {0, 32, 1280, 960}},    // full screen on a 5:4 display
      {1920, 1080, {320, 60, 1280, 960}},  // whole factors only: 2, not 2.25
      {2560, 1440, {320, 0, 1920, 1440}}, {1400, 1000, {60, 20, 1280, 960}},
      {1279, 959, {319, 239, 640, 480}},  // just short of the next factor
      {320, 480, {0, 120, 320, 240}},     // smaller than the picture: shrunk, still 4:3
      {640, 240, {160, 0, 320, 240}},
  };
  for (const PlaceCase& test : cases) {
    EXPECT_EQ(picture_place(test.output_width_px, test.output_height_px, PictureScale::integer),
              test.place)
        << test.output_width_px << " x " << test.output_height_px;
  }
}

TEST(PicturePlace, ThePointerIsScaledAsThePictureAroundItsHotSpot) {
  PointerImage image;
  image.width_px = 12;
  image.height_px = 20;
  image.hot_x_px = 5;
  image.hot_y_px = 7;
  EXPECT_EQ(pointer_place({0, 0, 640, 480}, 100, 100, image), (Rect{95, 93, 12, 20}));
  // Twice the size doubles the hot spot's offset too: 260 - 2 x 5 = 250 and 220 - 2 x 7 = 206.
  EXPECT_EQ(pointer_place({60, 20, 1280, 960}, 260, 220, image), (Rect{250, 206, 24, 40}));
}

TEST(Pacing, FramesWaitForTheIntervalLongerWhileDrawingAndWhenPresentingIsSlow) {
  Pacing pacing;
  pacing.frame_interval_us = 16'666;
  pacing.last_present_us = 1'000'000;
  pacing.present_cost_us = 100;
  // Sixteen times the cost of 100 is 1'600, less than the interval, so the interval decides:
  // 1'000'000 + 16'666.
  EXPECT_EQ(next_present_us(pacing, Pace::waiting), 1'016'666);
  EXPECT_EQ(next_present_us(pacing, Pace::drawing), 1'200'000);
  pacing.present_cost_us = 5'000;  // sixteen times that is more than the interval
  EXPECT_EQ(next_present_us(pacing, Pace::waiting), 1'080'000);
  pacing.present_cost_us = 50'000;  // but never slower than five frames a second
  EXPECT_EQ(next_present_us(pacing, Pace::waiting), 1'200'000);
  pacing.follows_cost = false;
  EXPECT_EQ(next_present_us(pacing, Pace::waiting), 1'016'666);
}

}  // namespace
}  // namespace platform::sdl
