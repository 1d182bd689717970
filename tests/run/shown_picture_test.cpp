// From a JPEG to what the machine shows: convert a picture that needs no
// approximation and read both video frames back out of the file.
#include <gtest/gtest.h>

#include "output/memory_layout.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"
#include "view/screen_decoder.h"

namespace tilecast {
namespace {

TEST(ShownPicture, BothFramesShowTheOriginalColours) {
  const std::vector<std::uint8_t> original = testing::flat_palette_picture();
  const testing::bytes jpeg = testing::exact_palette_jpeg(original);
  ASSERT_FALSE(jpeg.empty()) << "the JPEG itself does not decode exactly";
  const testing::tool_result result = testing::run_tool(TILECAST_EXECUTABLE, jpeg);
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(check_program(result.out), "");

  const int background = result.out[file_offset(kBackground)];
  const screen_picture a = decode_frame(result.out, video_frame::a);
  const screen_picture b = decode_frame(result.out, video_frame::b);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // Frame A draws the even column of each pair over both hires pixels;
      // frame B, one pixel further right, the odd column.
      const int from_a = original[y * kFrameWidth + (x & ~1)];
      const int from_b = x == 0 ? background : original[y * kFrameWidth + ((x - 1) | 1)];
      ASSERT_EQ(a[y * kFrameWidth + x], from_a) << "frame A at " << x << "," << y;
      ASSERT_EQ(b[y * kFrameWidth + x], from_b) << "frame B at " << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tilecast
