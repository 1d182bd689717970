#include "reduce/fit_frame.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/messages.h"
#include "support/whole_picture.h"

namespace tilecast {
namespace {

using testing::whole_picture;

// Source pixel (x, y) holds its number y * W + x + 1 in 24 bits, so that every
// frame pixel tells which source pixel it took and none of them is black.
whole_picture numbered_raster(std::uint32_t w, std::uint32_t h) {
  whole_picture raster{w, h, testing::bytes(std::size_t{w} * h * 3)};
  std::uint8_t* p = raster.pixels.data();
  for (std::uint32_t n = 1; n <= w * h; ++n, p += 3) {
    p[0] = static_cast<std::uint8_t>(n >> 16);
    p[1] = static_cast<std::uint8_t>(n >> 8);
    p[2] = static_cast<std::uint8_t>(n);
  }
  return raster;
}

// The frame filled row by row through the plan, as the decoder does: each
// shown row from its picked source row, the frame around it as it was.
void fit_through_plan(const fit_plan& plan, const whole_picture& picture, fitted_frame& frame) {
  for (int i = 0; i < plan.rows; ++i) {
    fit_row(plan, &picture.pixels[std::size_t{plan.source_row[i]} * picture.width * 3], i, frame);
  }
}

constexpr std::uint32_t kUntouched = 0xAAAAAA;

using pick = std::pair<int, int>;  // frame row or column, source row or column

struct fit_case {
  std::uint32_t width, height;
  std::uint32_t bits;   // of the scale factor
  std::string line;     // verbose output
  int rows, columns;    // frame rows and columns the picture covers
  std::vector<pick> row_picks, column_picks;
};

const fit_case kCases[] = {
    {320, 200, 0x3F800000, "", 200, 320, {{0, 0}, {1, 1}, {100, 100}, {199, 199}},
     {{0, 0}, {1, 1}, {200, 200}, {319, 319}}},
    {100, 100, 0x3F800000, "", 100, 100, {{0, 0}, {99, 99}}, {{0, 0}, {99, 99}}},
    {1, 1, 0x3F800000, "", 1, 1, {{0, 0}}, {{0, 0}}},
    {640, 480, 0x4019999A, "Scaling to 41%\r\n", 200, 267,
     {{0, 0}, {1, 2}, {2, 4}, {3, 7}, {4, 9}, {5, 12}, {6, 14}, {199, 477}},
     {{0, 0}, {1, 2}, {2, 4}, {3, 7}, {4, 9}, {5, 12}, {6, 14}, {266, 638}}},
    {640, 400, 0x40000000, "Scaling to 50%\r\n", 200, 320, {{0, 0}, {1, 2}, {2, 4}, {199, 398}},
     {{0, 0}, {1, 2}, {2, 4}, {319, 638}}},
    {1000, 200, 0x40480000, "Scaling to 32%\r\n", 64, 320,
     {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 12}, {5, 15}, {6, 18}, {63, 196}},
     {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 12}, {5, 15}, {6, 18}, {319, 996}}},
    {200, 640, 0x404CCCCD, "Scaling to 31%\r\n", 200, 63,
     {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 12}, {5, 16}, {6, 19}, {199, 636}},
     {{0, 0}, {1, 3}, {2, 6}, {3, 9}, {4, 12}, {5, 16}, {6, 19}, {62, 198}}},
    {3000, 2000, 0x41200000, "Scaling to 10%\r\n", 200, 300, {{0, 0}, {1, 10}, {2, 20}, {199, 1990}},
     {{0, 0}, {1, 10}, {2, 20}, {299, 2990}}},
    {321, 200, 0x3F806666, "Scaling to 99%\r\n", 200, 320, {{0, 0}, {1, 1}, {199, 199}},
     {{0, 0}, {1, 1}, {160, 160}, {319, 319}}},
    {642, 200, 0x40006666, "Scaling to 49%\r\n", 100, 320, {{0, 0}, {1, 2}, {2, 4}, {99, 198}},
     {{0, 0}, {1, 2}, {2, 4}, {160, 320}, {319, 639}}},
    {336, 100, 0x3F866666, "Scaling to 95%\r\n", 96, 320, {{0, 0}, {1, 1}, {2, 2}, {95, 99}},
     {{0, 0}, {1, 1}, {2, 2}, {20, 20}, {319, 334}}},
    {320, 202, 0x3F8147AE, "Scaling to 99%\r\n", 200, 317, {{0, 0}, {1, 1}, {100, 100}, {199, 200}},
     {{0, 0}, {1, 1}, {316, 319}}},
    {32320, 100, 0x42CA0000, "Scaling to 0%\r\n", 1, 320, {{0, 0}},
     {{0, 0}, {1, 101}, {319, 32219}}},
};

TEST(FitFrame, WorkedCases) {
  for (const fit_case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(scale_factor(c.width, c.height)), c.bits);

    const whole_picture raster = numbered_raster(c.width, c.height);
    const fit_plan plan = fit_frame(c.width, c.height);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(plan.scale), c.bits);
    message_text line;
    if (plan.shrunk) add_scaling_line(line, run_options{.verbose = true}, plan.percent);
    EXPECT_EQ(line.view(), c.line);

    auto frame = std::make_unique<fitted_frame>();
    frame->fill(0xAA);
    fit_through_plan(plan, raster, *frame);

    // Which source row and column each frame pixel took; -1 where not shown
    // (left to the decoder, which blackens the frame before the first row).
    std::vector<int> source_row(kFrameHeight, -1), source_column(kFrameWidth, -1);
    for (int i = 0; i < kFrameHeight; ++i) {
      for (int j = 0; j < kFrameWidth; ++j) {
        const std::uint8_t* p = &(*frame)[(i * kFrameWidth + j) * 3];
        const std::uint32_t n = std::uint32_t{p[0]} << 16 | p[1] << 8 | p[2];
        const bool covered = i < c.rows && j < c.columns;
        if (!covered) {
          ASSERT_EQ(n, kUntouched) << "frame pixel " << i << "," << j << " is not the picture's";
          continue;
        }
        ASSERT_NE(n, 0u) << "frame pixel " << i << "," << j << " should be picture";
        const int y = static_cast<int>((n - 1) / c.width);
        const int x = static_cast<int>((n - 1) % c.width);
        // One source row per frame row and one source column per frame column.
        if (j == 0) source_row[i] = y;
        if (i == 0) source_column[j] = x;
        ASSERT_EQ(y, source_row[i]) << "frame pixel " << i << "," << j;
        ASSERT_EQ(x, source_column[j]) << "frame pixel " << i << "," << j;
      }
    }
    for (const auto& [frame_row, source] : c.row_picks) {
      EXPECT_EQ(source_row[frame_row], source) << "frame row " << frame_row;
    }
    for (const auto& [frame_column, source] : c.column_picks) {
      EXPECT_EQ(source_column[frame_column], source) << "frame column " << frame_column;
    }
  }
}

TEST(FitFrame, QuietOrNoSwitchPrintsNothing) {
  for (const run_options options : {run_options{}, run_options{.quiet = true}}) {
    const whole_picture raster = numbered_raster(640, 480);
    auto frame = std::make_unique<fitted_frame>();
    const fit_plan plan = fit_frame(640, 480);
    fit_through_plan(plan, raster, *frame);
    message_text line;
    if (plan.shrunk) add_scaling_line(line, options, plan.percent);
    EXPECT_EQ(line.view(), "");
  }
}

// The plan, worked out once from the size, picks what working out every
// frame pixel on its own picks, however the two sides compare.
TEST(FitFrame, PlanMatchesThePixelByPixelFit) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
      {1, 1},     {319, 199}, {320, 201}, {321, 201}, {333, 777}, {777, 333}, {641, 401},
      {1001, 63}, {65500, 8}, {8, 65500}, {65500, 1}, {1, 65500}, {4321, 1234},
  };
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const whole_picture raster = numbered_raster(w, h);
    auto frame = std::make_unique<fitted_frame>();
    frame->fill(0);
    fit_through_plan(fit_frame(w, h), raster, *frame);
    EXPECT_TRUE(*frame == testing::fit_whole_picture(raster));
  }
}

TEST(FitFrame, LargestPicturesScaleToZeroPercent) {
  const float s = scale_factor(65500, 65500);
  EXPECT_EQ(s, 327.5f);
  EXPECT_EQ(scaling_percent(s), 0);
  EXPECT_EQ(scaling_percent(scale_factor(32320, 100)), 0);
  EXPECT_EQ(scale_factor(65500, 1), 65500.0f / 320.0f);
  EXPECT_EQ(scale_factor(1, 65500), 327.5f);

  // The picks stay inside the picture: the last shown row and column are the
  // last whose product is below the picture's size.
  const fit_plan plan = fit_frame(65500, 65500);
  EXPECT_TRUE(plan.shrunk);
  EXPECT_EQ(plan.percent, 0);
  EXPECT_EQ(plan.rows, 200);
  EXPECT_EQ(plan.columns, 200);
  EXPECT_EQ(plan.source_row[199], 65172u);
  EXPECT_EQ(plan.source_offset[199], 65172u * 3);
}

}  // namespace
}  // namespace tilecast
