/*
 * Holds the pointer shapes as rows of characters and turns the requested one into an ARGB image
 * with its hot spot. pointer_image picks the rows and the hot spot, and image_of does the
 * conversion; the shape of the rows is checked at compile time.
 */
#include "platform/sdl/private/pointer_shapes.h"

#include <string_view>

namespace platform::sdl {
namespace {

// '#' black, 'o' white, anything else transparent.
constexpr std::string_view arrow_rows[] = {
    "#           ", "##          ", "#o#         ", "#oo#        ", "#ooo#       ", "#oooo#      ",
    "#ooooo#     ", "#oooooo#    ", "#ooooooo#   ", "#oooooooo#  ", "#ooooo##### ", "#oo#oo#     ",
    "#o# #oo#    ", "##  #oo#    ", "#    #oo#   ", "     #oo#   ", "      ##    ",
};

constexpr std::string_view hourglass_rows[] = {
    "###########", "#ooooooooo#", "###########", " #ooooooo# ", " #o#####o# ", "  #o###o#  ",
    "   #o#o#   ", "    #o#    ", "   #ooo#   ", "  #oo#oo#  ", " #ooo#ooo# ", " #oo###oo# ",
    " #o#####o# ", "###########", "#ooooooooo#", "###########",
};

constexpr std::string_view hand_rows[] = {
    "     ##         ", "    #oo#        ", "    #oo#        ", "    #oo#        ",
    "    #oo###      ", "    #oo#oo###   ", "    #oo#oo#oo## ", " ## #oo#oo#oo#o#",
    "#oo##oooooooooo#", "#ooo#oooooooooo#", " #oooooooooooo# ", "  #ooooooooooo# ",
    "  #oooooooooo#  ", "   #ooooooooo#  ", "    #oooooooo#  ", "    ##########  ",
};

// image_of takes the width from the first row and stores the pixels without gaps, so one row of
// another length would shift all the rows after it.
template <std::size_t row_count>
constexpr bool rows_even(const std::string_view (&rows)[row_count]) {
  for (std::string_view row : rows) {
    if (row.size() != rows[0].size()) return false;
  }
  return true;
}
static_assert(rows_even(arrow_rows) && rows_even(hourglass_rows) && rows_even(hand_rows));

template <std::size_t row_count>
PointerImage image_of(const std::string_view (&rows)[row_count], int hot_x_px, int hot_y_px) {
  // The top byte is alpha: black and white are opaque, and 0 is fully transparent.
  constexpr std::uint32_t black = 0xFF000000;
  constexpr std::uint32_t white = 0xFFFFFFFF;
  PointerImage image;
  image.width_px = static_cast<int>(rows[0].size());
  image.height_px = static_cast<int>(row_count);
  image.hot_x_px = hot_x_px;
  image.hot_y_px = hot_y_px;
  for (std::string_view row : rows) {
    for (char pixel : row) image.argb.push_back(pixel == '#' ? black : pixel == 'o' ? white : 0);
  }
  return image;
}

}  // namespace

PointerImage pointer_image(runtime::PointerShape shape) {
  switch (shape) {
    case runtime::PointerShape::busy:
      // Column 5 of 11 and row 7 of 16 is the neck of the hourglass.
      return image_of(hourglass_rows, 5, 7);
    case runtime::PointerShape::pointing_hand:
      // Column 5 of the top row is the tip of the finger.
      return image_of(hand_rows, 5, 0);
    case runtime::PointerShape::arrow:
      break;
  }
  // The arrow points with its top left pixel; it also serves a value that no case names.
  return image_of(arrow_rows, 0, 0);
}

}  // namespace platform::sdl
