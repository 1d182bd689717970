#include "encode/background.h"

#include <gtest/gtest.h>

#include <functional>

namespace tilecast {
namespace {

// An image whose pixel (x, y) is colour(cell number, x, y within the cell).
index_image image_of(const std::function<int(int, int, int)>& colour) {
  index_image image;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int cell = y / 8 * kCellColumns + x / 8;
      image[y * kFrameWidth + x] = static_cast<std::uint8_t>(colour(cell, x % 8, y % 8));
    }
  }
  return image;
}

TEST(Background, CountsCellsNotPixels) {
  struct background_case {
    const char* name;
    std::function<int(int, int, int)> colour;
    int expected;
  };
  const background_case cases[] = {
      {"one colour", [](int, int, int) { return 13; }, 13},
      {"all black", [](int, int, int) { return 0; }, 0},
      // 5 and 7 fill 500 cells each; 3 is one pixel in 600 cells.
      {"single pixels in more cells",
       [](int cell, int x, int y) {
         if (x == 2 && y == 5 && (cell < 100 || cell >= 500)) return 3;
         return cell < 500 ? 5 : 7;
       },
       3},
      {"equal counts, lowest index",
       [](int, int x, int y) { return (x + y) % 2 == 0 ? 9 : 3; }, 3},
      {"every colour everywhere", [](int, int x, int y) { return (y * 8 + x) % 16; }, 0},
      // 14 is in every cell but one, 2 in every cell.
      {"one cell decides",
       [](int cell, int x, int) { return x == 0 && cell != 77 ? 14 : 2; }, 2},
  };
  for (const background_case& c : cases) {
    EXPECT_EQ(choose_background(image_of(c.colour)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tilecast
