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
      // 14 is in every cell, 2 in all but the cells at one edge of the frame:
      // a count that skips that edge sees a tie, which 2 would win.
      {"bottom cell row counts",
       [](int cell, int x, int y) { return x == 3 && y == 3 && cell / 40 != 24 ? 2 : 14; }, 14},
      {"top cell row counts",
       [](int cell, int x, int y) { return x == 3 && y == 3 && cell / 40 != 0 ? 2 : 14; }, 14},
      {"right cell column counts",
       [](int cell, int x, int y) { return x == 3 && y == 3 && cell % 40 != 39 ? 2 : 14; }, 14},
      {"left cell column counts",
       [](int cell, int x, int y) { return x == 3 && y == 3 && cell % 40 != 0 ? 2 : 14; }, 14},
      {"last cell counts",
       [](int cell, int x, int y) { return x == 3 && y == 3 && cell != 999 ? 2 : 14; }, 14},
      // 14 only in the corner pixels of the cells (and all of cell 500), 2
      // everywhere else: a count that stops short of a cell's last row or
      // column, or starts after its first, sees 14 in one cell only.
      {"last pixel of each cell counts",
       [](int cell, int x, int y) { return (x == 7 && y == 7) || cell == 500 ? 14 : 2; }, 14},
      {"first pixel of each cell counts",
       [](int cell, int x, int y) { return (x == 0 && y == 0) || cell == 500 ? 14 : 2; }, 14},
      // 3 is seen first but in ten cells only; 5 comes last and fills 400.
      // Presence carried over from one cell to the next would give 3 all
      // 1000 cells from its first on.
      {"early colour in few cells, later colour in many",
       [](int cell, int, int) { return cell < 10 ? 3 : cell < 300 ? 7 : cell < 600 ? 9 : 5; }, 5},
  };
  for (const background_case& c : cases) {
    EXPECT_EQ(choose_background(image_of(c.colour)), c.expected) << c.name;
  }
}

// Random images of a few colours per region against a plain count of the
// cells that hold each colour.
TEST(Background, SameAsAPlainCount) {
  for (int salt = 0; salt < 8; ++salt) {
    const index_image image = image_of([salt](int cell, int x, int y) {
      const std::uint32_t h = static_cast<std::uint32_t>(cell * 64 + y * 8 + x) * 2654435761u +
                              static_cast<std::uint32_t>(salt) * 40503u;
      return static_cast<int>((cell / (salt + 3) + (h >> 28) % (salt + 1)) % 16);
    });
    std::array<int, 16> cells_with{};
    for (int cell = 0; cell < kCellCount; ++cell) {
      std::array<bool, 16> seen{};
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) seen[image[(cell / kCellColumns * 8 + y) * kFrameWidth + cell % kCellColumns * 8 + x]] = true;
      }
      for (int c = 0; c < 16; ++c) cells_with[c] += seen[c];
    }
    int best = 0;
    for (int c = 1; c < 16; ++c) {
      if (cells_with[c] > cells_with[best]) best = c;
    }
    EXPECT_EQ(choose_background(image), best) << "salt " << salt;
  }
}

}  // namespace
}  // namespace tilecast
