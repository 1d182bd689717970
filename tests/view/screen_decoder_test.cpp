#include "view/screen_decoder.h"

#include <gtest/gtest.h>

#include <memory>

#include "output/memory_layout.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

using testing::bytes;

std::vector<int> line(const screen_picture& picture, int y, int x0, int count) {
  std::vector<int> out;
  for (int x = x0; x < x0 + count; ++x) out.push_back(picture[y * kFrameWidth + x]);
  return out;
}

// Planes with a few known cells: codes 0, 1, 2, 3 from left to right in frame
// A and 3, 2, 1, 0 in frame B, with distinct colours behind every code.
bytes known_file() {
  auto planes = std::make_unique<picture_planes>();
  planes->background = 0x14;  // only the low four bits reach the video chip
  planes->screen_a[0] = 0x12;
  planes->screen_b[0] = 0x56;
  planes->colour[0] = 0xF3;   // colour RAM keeps four bits, too
  planes->bitmap_a[0] = 0x1B;  // 00 01 10 11
  planes->bitmap_b[0] = 0xE4;  // 11 10 01 00
  // Cell 999, its bottom line: all code 01.
  planes->screen_a[999] = 0x70;
  planes->screen_b[999] = 0x80;
  planes->bitmap_a[7999] = 0x55;
  planes->bitmap_b[7999] = 0x55;
  return testing::program_file_of(*planes);
}

TEST(DecodeFrame, FrameAFromScreenAAndBitmapA) {
  const screen_picture a = decode_frame(known_file(), video_frame::a);
  EXPECT_EQ(line(a, 0, 0, 10), (std::vector<int>{4, 4, 1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(line(a, 1, 0, 2), (std::vector<int>{4, 4}));  // row 1 of cell 0 is empty
  EXPECT_EQ(line(a, 199, 310, 10), (std::vector<int>{4, 4, 7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST(DecodeFrame, FrameBOnePixelToTheRight) {
  const screen_picture b = decode_frame(known_file(), video_frame::b);
  // Column 0 is background; frame B's first pixel covers columns 1 and 2, and
  // its cell reaches into column 8.
  EXPECT_EQ(line(b, 0, 0, 10), (std::vector<int>{4, 3, 3, 6, 6, 5, 5, 4, 4, 4}));
  // The last pixel's right half lies under the border.
  EXPECT_EQ(line(b, 199, 310, 10), (std::vector<int>{4, 4, 4, 8, 8, 8, 8, 8, 8, 8}));
}

TEST(CheckProgram, SaysWhatIsWrong) {
  const bytes good = known_file();
  bytes short_file(good.begin(), good.begin() + 1200);
  bytes long_file = good;
  long_file.push_back(0);
  bytes wrong_address = good;
  wrong_address[1] = 0x20;
  bytes wrong_routine = good;
  wrong_routine[2 + 0x66] ^= 0x01;  // the fine-scroll flip
  struct check_case {
    const char* name;
    bytes file;
    std::string problem;
  };
  const check_case cases[] = {
      {"good", good, ""},
      {"empty", {}, "0 bytes, expected 22337"},
      {"short", short_file, "1200 bytes, expected 22337"},
      {"long", long_file, "22338 bytes, expected 22337"},
      {"load address", wrong_address, "load address is not $0801"},
      {"routine", wrong_routine, "display routine differs"},
  };
  for (const check_case& c : cases) EXPECT_EQ(check_program(c.file), c.problem) << c.name;
}

}  // namespace
}  // namespace tilecast
