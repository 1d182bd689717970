#include "reduce/palette.h"

#include <gtest/gtest.h>

#include <string>

#include "reduce/row_coders.h"

namespace tilecast {
namespace {

TEST(Palette, EveryEntryIsItsOwnNearestColour) {
  for (int i = 0; i < kPaletteSize; ++i) {
    EXPECT_EQ(nearest_colour(target_palette.red[i], target_palette.green[i],
                             target_palette.blue[i]),
              i);
  }
}

TEST(Palette, NearestColourTiesGoToTheLowestIndex) {
  struct nearest_case {
    int r, g, b;
    int expected;
  };
  const nearest_case cases[] = {
      {0, 0, 0, 0},
      {255, 255, 255, 1},
      {88, 88, 88, 11},     // 1200 from dark grey and from medium grey
      {115, 124, 152, 14},  // 1790 from light blue and from light grey
      {2, 36, 64, 0},       // 5396 from black and from dark grey: the start stays
      {128, 128, 128, 12},  // 1200 against 1323 for light grey
      {136, 136, 136, 15},
      {122, 122, 122, 12},
      {255, 0, 0, 2},
      {0, 0, 255, 6},
  };
  for (const nearest_case& c : cases) {
    EXPECT_EQ(nearest_colour(c.r, c.g, c.b), c.expected) << c.r << "," << c.g << "," << c.b;
  }
}

TEST(Palette, Distances) {
  EXPECT_EQ(colour_distance(88, 88, 88, 68, 68, 68), 1200);
  EXPECT_EQ(colour_distance(115, 124, 152, 108, 94, 181), 1790);
  EXPECT_EQ(palette_distance(0, 1), 195075);
  for (int i = 0; i < kPaletteSize; ++i) {
    EXPECT_EQ(palette_distance(i, i), 0);
    for (int j = 0; j < kPaletteSize; ++j) {
      EXPECT_EQ(palette_distance(i, j), palette_distance(j, i));
      if (i != j) {
        EXPECT_GT(palette_distance(i, j), 0) << i << " and " << j << " are equal";
      }
    }
  }
}

// The machine's colours as its colour list gives them, typed in apart from
// the table the program uses: the tests above hold for any table of distinct
// colours, so a mistyped component would pass them.
TEST(Palette, TheMachinesSixteenColours) {
  struct known_colour {
    const char* name;
    const char* rgb;  // RRGGBB in hex
  };
  const known_colour colours[kPaletteSize] = {
      {"black", "000000"},       {"white", "FFFFFF"},       {"red", "68372B"},
      {"cyan", "70A4B2"},        {"purple", "6F3D86"},      {"green", "588D43"},
      {"blue", "352879"},        {"yellow", "B8C76F"},      {"orange", "6F4F25"},
      {"brown", "433900"},       {"light red", "9A6759"},   {"dark grey", "444444"},
      {"medium grey", "6C6C6C"}, {"light green", "9AD284"}, {"light blue", "6C5EB5"},
      {"light grey", "959595"},
  };
  for (int i = 0; i < kPaletteSize; ++i) {
    const unsigned long rgb = std::stoul(colours[i].rgb, nullptr, 16);
    EXPECT_EQ(target_palette.red[i], rgb >> 16) << i << " " << colours[i].name;
    EXPECT_EQ(target_palette.green[i], rgb >> 8 & 0xFF) << i << " " << colours[i].name;
    EXPECT_EQ(target_palette.blue[i], rgb & 0xFF) << i << " " << colours[i].name;
  }
}

// Every one of the 2^24 colours against a plain scan of the table, in 16
// slices of red values so that the slices can run side by side; the vector
// row coder's search too, where this processor runs it.
class NearestColourEveryColour : public testing::TestWithParam<int> {};

TEST_P(NearestColourEveryColour, SameAsAScanOfTheTable) {
#ifdef TILECAST_HAVE_SSE41_CODER
  const bool sse41 = sse41_runs_here();
#endif
  for (int r = GetParam() * 16; r < GetParam() * 16 + 16; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        int best = 0;
        int best_distance = colour_distance(r, g, b, target_palette.red[0], target_palette.green[0],
                                            target_palette.blue[0]);
        for (int i = 1; i < kPaletteSize; ++i) {
          const int d = colour_distance(r, g, b, target_palette.red[i], target_palette.green[i],
                                        target_palette.blue[i]);
          if (d < best_distance) {
            best = i;
            best_distance = d;
          }
        }
        if (nearest_colour(r, g, b) != best) {
          FAIL() << r << "," << g << "," << b << " gives " << int{nearest_colour(r, g, b)}
                 << ", not " << best;
        }
#ifdef TILECAST_HAVE_SSE41_CODER
        if (sse41 && nearest_colour_sse41(r, g, b) != best) {
          FAIL() << r << "," << g << "," << b << " gives " << int{nearest_colour_sse41(r, g, b)}
                 << " in SSE4.1, not " << best;
        }
#endif
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RedSlices, NearestColourEveryColour, testing::Range(0, 16));

}  // namespace
}  // namespace tilecast
