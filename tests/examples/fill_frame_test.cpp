// The crop to the screen's shape: which part of the photo it keeps, and that
// tilecast then fills the whole frame with it.
#include <gtest/gtest.h>

#include <string>

#include "reduce/fit_frame.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "types.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::tool_result;

// How much of the frame a picture of this size covers after the converter's
// own fit, in pixels.
int covered_pixels(int width, int height) {
  const fit_plan plan = fit_frame(std::uint32_t(width), std::uint32_t(height));
  return plan.rows * plan.columns;
}

// Red rises from left to right and green from top to bottom, so that a
// pixel of the crop tells where in the photo it lay.
testing::jpeg_recipe gradient(int width, int height) {
  testing::jpeg_recipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.quality = 95;
  recipe.pixel = [=](int x, int y) {
    return testing::rgb{static_cast<std::uint8_t>(x * 255 / (width - 1)),
                        static_cast<std::uint8_t>(y * 255 / (height - 1)), 128};
  };
  return recipe;
}

struct crop_case {
  int width, height;              // the photo
  int crop_width, crop_height;    // what the script keeps
  int left, top;                  // where the kept part began
  bool fills;                     // whether the converted picture fills the frame
};

constexpr crop_case kCropCases[] = {
    {512, 600, 512, 320, 0, 93, true},        // a portrait loses more below than above
    {1001, 400, 640, 400, 180, 0, true},      // a wide photo, the same on both sides
    {1001, 2000, 1001, 625, 0, 458, true},    // 625.6 rows of 8:5 round down
    {3001, 1001, 1601, 1001, 700, 0, true},   // 1601.6 columns round down
    {300, 900, 300, 200, 0, 233, false},      // narrow: only the height is cut, to 200
    {1000, 150, 320, 150, 340, 0, false},     // low: only the width is cut, to 320
};

TEST(FillFrame, KeepsTheScreensShapeFromTheRightPart) {
  testing::temp_folder folder;
  for (const crop_case& c : kCropCases) {
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height);
    const auto path = folder.path() / (name + ".jpg");
    testing::write_file(path, testing::make_jpeg(gradient(c.width, c.height)));
    const tool_result result = testing::run_tool(TILECAST_FILL_FRAME_SCRIPT, {}, {path.string()});
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;

    int width = 0, height = 0;
    const bytes pixels = testing::decode_rgb(result.out, &width, &height);
    ASSERT_EQ(width, c.crop_width) << name;
    ASSERT_EQ(height, c.crop_height) << name;
    // A few pixels in from the corner, away from the crop's edge blocks.
    const int at = (4 * width + 4) * 3;
    EXPECT_NEAR(pixels[at], (c.left + 4) * 255 / (c.width - 1), 4) << name << " left";
    EXPECT_NEAR(pixels[at + 1], (c.top + 4) * 255 / (c.height - 1), 4) << name << " top";

    const int covered = covered_pixels(width, height);
    if (c.fills) {
      EXPECT_EQ(covered, kFramePixels) << name;
    } else {
      EXPECT_EQ(covered, width * height) << name << ": shrunk, or cut more than needed";
    }
  }
}

TEST(FillFrame, LeavesAPhotoOfTheRightShapeOrSizeAsItIs) {
  testing::temp_folder folder;
  const int sizes[][2] = {{640, 400}, {320, 200}, {200, 100}, {320, 120}, {100, 200}};
  for (const auto& size : sizes) {
    const bytes jpeg = testing::make_jpeg(gradient(size[0], size[1]));
    const auto path = folder.path() / "photo.jpg";
    testing::write_file(path, jpeg);
    const tool_result result = testing::run_tool(TILECAST_FILL_FRAME_SCRIPT, {}, {path.string()});
    EXPECT_EQ(result.status, 0) << size[0] << "x" << size[1] << ": " << result.err;
    EXPECT_EQ(result.out, jpeg) << size[0] << "x" << size[1];
  }
}

TEST(FillFrame, WritesNothingForAFileThatIsNoPicture) {
  testing::temp_folder folder;
  const auto path = folder.path() / "notes.jpg";
  const std::string text = "this is no JPEG\n";
  testing::write_file(path, bytes(text.begin(), text.end()));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path.string()}, {(folder.path() / "missing.jpg").string()}, {}}) {
    const tool_result result = testing::run_tool(TILECAST_FILL_FRAME_SCRIPT, {}, args);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err, "");
    EXPECT_TRUE(result.out.empty());
  }
}

}  // namespace
}  // namespace tilecast
