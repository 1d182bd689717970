/*
 * Checks that build_planes turns an indexed image and a background into the right screen, colour
 * and bitmap bytes for two frames. The first tests use pictures simple enough to work out by hand,
 * and pin down the order of the cells and of the bytes within a cell. The last runs a table of
 * generated images over several backgrounds and compares each plane with the plain encoder's.
 */
#include "encode/planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "support/plain_encoder.h"

namespace tilecast {
namespace {

std::unique_ptr<picture_planes> planes_of(const index_image& image, int background) {
  auto planes = std::make_unique<picture_planes>();
  build_planes(image, static_cast<std::uint8_t>(background), *planes);
  return planes;
}

bool all_equal(const auto& plane, std::uint8_t value) {
  return std::all_of(plane.begin(), plane.end(), [&](std::uint8_t b) { return b == value; });
}

// Each pixel is the background, code 0, so the bitmaps are empty. The unused frame colours are
// filled in as 0 and 1, which makes the screen bytes 0x01.
TEST(BuildPlanes, OneColourWithThatBackground) {
  index_image image;
  image.fill(11);
  const auto planes = planes_of(image, 11);
  EXPECT_EQ(planes->background, 11);
  EXPECT_TRUE(all_equal(planes->screen_a, 0x01));
  EXPECT_TRUE(all_equal(planes->screen_b, 0x01));
  EXPECT_TRUE(all_equal(planes->colour, 0x00));
  EXPECT_TRUE(all_equal(planes->bitmap_a, 0x00));
  EXPECT_TRUE(all_equal(planes->bitmap_b, 0x00));
}

// 3 and 5 fill 32 pixels of a cell each, and the tie makes the lower, 3, the shared colour. Frame
// A takes the even columns, all 3: code 3 in each pair of bits, 0xFF. Frame B takes the odd ones:
// 5 is its first colour, the high half of 0x50, and code 1 four times is 0x55.
TEST(BuildPlanes, VerticalStripes) {
  index_image image;
  for (int p = 0; p < kFramePixels; ++p) image[p] = p % 2 == 0 ? 3 : 5;
  const auto planes = planes_of(image, 0);
  EXPECT_TRUE(all_equal(planes->screen_a, 0x01));
  EXPECT_TRUE(all_equal(planes->screen_b, 0x50));
  EXPECT_TRUE(all_equal(planes->colour, 0x03));
  EXPECT_TRUE(all_equal(planes->bitmap_a, 0xFF));
  EXPECT_TRUE(all_equal(planes->bitmap_b, 0x55));
}

// Each cell a colour of its own: cell n = 40 x row + column, not the transpose.
TEST(BuildPlanes, CellsInRowMajorOrder) {
  // Gives 1 to 15, never the background 0, so a cell's one colour must be its shared colour. Row
  // 1, column 0 is 4 but row 0, column 1 is 2, so swapped indices fail.
  auto colour_of = [](int r, int c) { return (r * 3 + c) % 15 + 1; };
  index_image image;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      image[y * kFrameWidth + x] = static_cast<std::uint8_t>(colour_of(y / 8, x / 8));
    }
  }
  const auto planes = planes_of(image, 0);
  for (int r = 0; r < kCellRows; ++r) {
    for (int c = 0; c < kCellColumns; ++c) {
      ASSERT_EQ(planes->colour[40 * r + c], colour_of(r, c)) << "cell row " << r << ", column " << c;
    }
  }
}

// The last cell, with a triangle of white whose rows differ, fills the last
// eight bytes of both bitmaps, its top row first; every other cell is empty.
TEST(BuildPlanes, LastCellFillsTheLastBitmapBytes) {
  index_image image{};
  for (int i = 0; i < 8; ++i) {
    // The cell starts at x = 39 x 8 = 312, y = 24 x 8 = 192. Its row 2 has pixels 0 to 2 white:
    // frame A reads 0 and 2 of them and gets 0xA0, frame B reads only 1 and gets 0x80.
    for (int j = 0; j <= i; ++j) image[(192 + i) * kFrameWidth + 312 + j] = 1;
  }
  const auto planes = planes_of(image, 0);
  // White is the shared colour; both frames are left with 0 and 1 as their
  // colours, and white matches the second of them first.
  const std::array<std::uint8_t, 8> a = {0x80, 0x80, 0xA0, 0xA0, 0xA8, 0xA8, 0xAA, 0xAA};
  const std::array<std::uint8_t, 8> b = {0x00, 0x80, 0x80, 0xA0, 0xA0, 0xA8, 0xA8, 0xAA};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(planes->bitmap_a[7992 + i], a[i]) << "row " << i;
    EXPECT_EQ(planes->bitmap_b[7992 + i], b[i]) << "row " << i;
  }
  EXPECT_EQ(planes->colour[999], 1);
  EXPECT_TRUE(std::all_of(planes->bitmap_a.begin(), planes->bitmap_a.begin() + 7992,
                          [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(planes->bitmap_b.begin(), planes->bitmap_b.begin() + 7992,
                          [](std::uint8_t v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(planes->colour.begin(), planes->colour.begin() + 999,
                          [](std::uint8_t v) { return v == 0; }));
}

struct image_case {
  const char* name;
  std::function<int(int x, int y)> colour;
};

int hashed(int x, int y, int salt) {
  const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  // Unsigned arithmetic wraps where int would overflow. The result is 0 to 65535, so remainders
  // taken from it are never negative, and each run sees the same pictures.
  std::uint32_t h = u(x) * 374761393u + u(y) * 668265263u + u(salt) * 2246822519u;
  h = (h ^ h >> 13) * 1274126177u;
  return static_cast<int>((h ^ h >> 16) & 0xFFFF);
}

const image_case kImages[] = {
    {"random", [](int x, int y) { return hashed(x, y, 1) % 16; }},
    {"three colours per cell",
     [](int x, int y) { return (x / 8 * 5 + y / 8 * 3 + hashed(x, y, 2) % 3) % 16; }},
    {"two colours, ties", [](int x, int y) { return (x + y) % 2 == 0 ? 4 : 9; }},
    {"one colour", [](int, int) { return 7; }},
    {"columns", [](int x, int) { return x % 16; }},
    {"rows", [](int, int y) { return y % 16; }},
    {"a colour in a few pixels",
     [](int x, int y) { return hashed(x, y, 3) % 50 == 0 ? 13 : (x / 8 + y / 8) % 2; }},
    // Runs of equal cells, broken by cells that differ from the one before
    // in a single pixel, each time in another place of the cell.
    {"equal cells, some one pixel off",
     [](int x, int y) {
       const int cell = y / 8 * kCellColumns + x / 8;
       // Every third cell has pixel cell % 64 off: cell 2 its pixel 2, cell 62 its last but one. 3
       // and 64 share no factor, so the 1000 cells reach all 64 places, and 5 is neither 2 nor 9,
       // so the pixel does change.
       const bool off = cell % 3 == 2 && (x % 8 + y % 8 * 8) == cell % 64;
       return off ? 5 : (x % 8 < 3 ? 2 : 9);
     }},
};

TEST(BuildPlanes, SameAsThePlainEncoding) {
  for (const image_case& c : kImages) {
    index_image image;
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        image[y * kFrameWidth + x] = static_cast<std::uint8_t>(c.colour(x, y));
      }
    }
    // Covers backgrounds that an image uses, such as 7 for the one-colour image, and ones that it
    // does not.
    for (const int background : {0, 1, 4, 7, 15}) {
      const auto planes = planes_of(image, background);
      auto expected = std::make_unique<picture_planes>();
      plain_build_planes(image, static_cast<std::uint8_t>(background), *expected);
      EXPECT_EQ(planes->screen_a, expected->screen_a) << c.name << ", background " << background;
      EXPECT_EQ(planes->screen_b, expected->screen_b) << c.name << ", background " << background;
      EXPECT_EQ(planes->colour, expected->colour) << c.name << ", background " << background;
      EXPECT_EQ(planes->bitmap_a, expected->bitmap_a) << c.name << ", background " << background;
      EXPECT_EQ(planes->bitmap_b, expected->bitmap_b) << c.name << ", background " << background;
      EXPECT_EQ(planes->background, expected->background);
    }
  }
}

}  // namespace
}  // namespace tilecast
