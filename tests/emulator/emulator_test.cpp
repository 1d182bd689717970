// Program files run on emulated Commodore 64s (VICE's cycle-exact x64sc core
// in headless Chromium, stepped one video frame at a time by capture.mjs), on
// a PAL C64, a PAL C64C and an NTSC C64. Every captured frame must be exactly
// frame A or frame B as decoded from the file, the two must alternate as the
// model's timing allows, and a key must end the show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emulator/c64_run.h"
#include "emulator/test_programs.h"
#include "output/memory_layout.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::c64_model;
using testing::c64_run;

bytes differing_frames_program() { return testing::convert(testing::differing_frames_jpeg()); }

// A program with one byte of its display routine changed.
bytes with_routine_byte(bytes program, std::size_t address, std::uint8_t value) {
  program[file_offset(address)] = value;
  return program;
}

// Requires the display to be right, and says how it alternated.
void expect_shown(const bytes& program, const std::string& name, const c64_model& model) {
  const testing::display_check check =
      testing::check_display(program, model, testing::run_program_on_c64(program, name, model));
  EXPECT_EQ(check.fault, "") << name << " on " << model.name;
  std::printf("%s on %s: %zu frames, %d doubled, %d runs longer than two, the longest %d; "
              "gone %d frames after the key\n",
              name.c_str(), model.name, check.sequence.size(), check.doubled, check.long_runs,
              check.longest, check.key_frames);
}

class Emulator : public ::testing::TestWithParam<c64_model> {};

TEST_P(Emulator, PictureAreaAndPalette) {
  const c64_model& model = GetParam();
  // Background white; cell row 12 shows the 16 colours in its first cells.
  picture_planes planes;
  planes.background = 1;
  for (int c = 0; c < 16; ++c) {
    const int n = 12 * kCellColumns + c;
    planes.colour[n] = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 8; ++i) planes.bitmap_a[8 * n + i] = planes.bitmap_b[8 * n + i] = 0xFF;
  }
  const c64_run run =
      testing::run_program_on_c64(testing::program_file_of(planes), "calibration", model, 10);
  ASSERT_FALSE(run.picture.empty());
  const testing::png_picture& shot = run.shots[run.picture[0]];
  ASSERT_EQ(shot.width, model.width);
  ASSERT_EQ(shot.height, model.height);
  const auto rgb = [&](int x, int y) {
    const std::uint8_t* p = &shot.rgb[(y * model.width + x) * 3];
    return testing::rgb_colour{p[0], p[1], p[2]};
  };
  const int left = model.picture_left, top = model.picture_top;
  // White exactly inside the picture area, the black border around it.
  EXPECT_EQ(rgb(left, top), model.palette[1]);
  EXPECT_EQ(rgb(left + 319, top + 199), model.palette[1]);
  EXPECT_EQ(rgb(left - 1, top), model.palette[0]);
  EXPECT_EQ(rgb(left, top - 1), model.palette[0]);
  EXPECT_EQ(rgb(left + 320, top + 199), model.palette[0]);
  EXPECT_EQ(rgb(left + 319, top + 200), model.palette[0]);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(rgb(left + 8 * c + 4, top + 100), model.palette[c]) << "colour " << c;
  }
}

TEST_P(Emulator, ExamplePhotoIsShownAsTheFileSays) {
  const bytes program = testing::convert(testing::read_file(TILECAST_EXAMPLE_PHOTO));
  ASSERT_EQ(program.size(), kProgramFileSize);
  expect_shown(program, "example", GetParam());
}

TEST_P(Emulator, FramesThatDifferAlternate) {
  const bytes program = differing_frames_program();
  ASSERT_EQ(program.size(), kProgramFileSize);
  EXPECT_LT(testing::share_equal(decode_frame(program, video_frame::a),
                                 decode_frame(program, video_frame::b)),
            10.0);
  expect_shown(program, "differing", GetParam());
}

// The check itself must catch a routine that shows the frames wrongly.
TEST_P(Emulator, CheckRejectsBrokenRoutines) {
  const c64_model& model = GetParam();
  const bytes program = differing_frames_program();
  ASSERT_EQ(program.size(), kProgramFileSize);
  struct variant {
    const char* name;
    std::size_t address;  // the EOR #$01 operand that does the flip
  };
  const variant variants[] = {{"no-fine-scroll-flip", 0x0867}, {"no-bank-flip", 0x086F}};
  for (const variant& v : variants) {
    ASSERT_EQ(program[file_offset(v.address)], 0x01) << v.name;
    const bytes broken = with_routine_byte(program, v.address, 0x00);
    const std::string fault =
        testing::check_display(broken, model, testing::run_program_on_c64(broken, v.name, model)).fault;
    EXPECT_NE(fault, "") << v.name << " on " << model.name << " was not rejected";
    if (!fault.empty()) {
      std::printf("%s on %s: the broken program was rejected, as it must be (%s)\n", v.name,
                  model.name, fault.c_str());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Emulator, ::testing::ValuesIn(testing::kModels),
                         [](const auto& info) { return std::string(info.param.test_name); });

}  // namespace
}  // namespace tilecast
