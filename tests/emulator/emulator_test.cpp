// Program files run on emulated Commodore 64s (VICE's cycle-exact x64sc core
// in headless Chromium, stepped one video frame at a time by capture.mjs), on
// a PAL C64, a PAL C64C and an NTSC C64. Every captured frame must be exactly
// frame A or frame B as decoded from the file, the two must alternate as the
// model's timing allows, and a key must end the show.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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

// Background white; cell row 12 shows the 16 colours in its first cells.
bytes calibration_program() {
  picture_planes planes;
  planes.background = 1;
  for (int c = 0; c < 16; ++c) {
    const int n = 12 * kCellColumns + c;
    planes.colour[n] = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 8; ++i) planes.bitmap_a[8 * n + i] = planes.bitmap_b[8 * n + i] = 0xFF;
  }
  return testing::program_file_of(planes);
}

// Broken display routines that the check must reject: each has the operand of
// one EOR #$01 that does a flip set to 0.
struct broken_routine {
  const char* name;
  std::size_t address;
};
constexpr broken_routine kBrokenRoutines[] = {
    {"no-fine-scroll-flip", 0x0867},
    {"no-bank-flip", 0x086F},
};

// The programs every model shows.
const std::vector<testing::named_program>& shown_programs() {
  static const std::vector<testing::named_program> programs = [] {
    std::vector<testing::named_program> list = {
        {"calibration", calibration_program()},
        {"example", testing::convert(testing::read_file(TILECAST_EXAMPLE_PHOTO))},
        {"differing", differing_frames_program()},
    };
    for (const broken_routine& broken : kBrokenRoutines) {
      list.push_back({broken.name, with_routine_byte(list[2].program, broken.address, 0x00)});
    }
    return list;
  }();
  return programs;
}

const bytes& program_named(const std::string& name) {
  for (const testing::named_program& p : shown_programs()) {
    if (p.name == name) return p.program;
  }
  throw std::invalid_argument(name);
}

// The run of a program on a model. The first test that asks runs all of the
// model's programs, one browser session for them all.
const c64_run& run_of(const c64_model& model, const std::string& name) {
  static std::map<std::string, std::vector<c64_run>> runs;
  const auto [entry, first] = runs.try_emplace(model.name);
  if (first) entry->second = testing::run_on_c64(shown_programs(), model);
  const std::vector<c64_run>& model_runs = entry->second;
  static const c64_run none;
  const std::vector<testing::named_program>& programs = shown_programs();
  for (std::size_t i = 0; i < programs.size() && i < model_runs.size(); ++i) {
    if (programs[i].name == name) return model_runs[i];
  }
  return none;
}

// Requires the display to be right, and says how it alternated.
void expect_shown(const std::string& name, const c64_model& model) {
  const testing::display_check check =
      testing::check_display(program_named(name), model, run_of(model, name));
  EXPECT_EQ(check.fault, "") << name << " on " << model.name;
  std::printf("%s on %s: %zu frames, %d doubled, %d runs longer than two, the longest %d; "
              "gone %d frames after the key\n",
              name.c_str(), model.name, check.sequence.size(), check.doubled, check.long_runs,
              check.longest, check.key_frames);
}

class Emulator : public ::testing::TestWithParam<c64_model> {};

TEST_P(Emulator, PictureAreaAndPalette) {
  const c64_model& model = GetParam();
  const c64_run& run = run_of(model, "calibration");
  ASSERT_FALSE(run.picture.empty());
  ASSERT_GE(run.picture[0], 0);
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
  ASSERT_EQ(program_named("example").size(), kProgramFileSize);
  expect_shown("example", GetParam());
}

TEST_P(Emulator, FramesThatDifferAlternate) {
  const bytes& program = program_named("differing");
  ASSERT_EQ(program.size(), kProgramFileSize);
  EXPECT_LT(testing::share_equal(decode_frame(program, video_frame::a),
                                 decode_frame(program, video_frame::b)),
            10.0);
  expect_shown("differing", GetParam());
}

// The check itself must catch a routine that shows the frames wrongly.
TEST_P(Emulator, CheckRejectsBrokenRoutines) {
  const c64_model& model = GetParam();
  for (const broken_routine& broken : kBrokenRoutines) {
    ASSERT_EQ(program_named("differing")[file_offset(broken.address)], 0x01) << broken.name;
    const std::string fault =
        testing::check_display(program_named(broken.name), model, run_of(model, broken.name)).fault;
    EXPECT_NE(fault, "") << broken.name << " on " << model.name << " was not rejected";
    if (!fault.empty()) {
      std::printf("%s on %s: the broken program was rejected, as it must be (%s)\n", broken.name,
                  model.name, fault.c_str());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Emulator, ::testing::ValuesIn(testing::kModels),
                         [](const auto& info) { return std::string(info.param.test_name); });

}  // namespace
}  // namespace tilecast
