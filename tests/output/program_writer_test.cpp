#include "output/program_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "output/display_routine.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

// The routine as the machine code listing gives it, typed in independently of
// the table the writer copies.
const char kRoutineHex[] =
    "0B08D1079E32303631000000A9388D18"
    "D0A9188D16D0A93B8D11D0A200BD0010"
    "9D00D8BD00119D00D9BD00129D00DABD"
    "00139D00DBBD00149D0064BD00159D00"
    "65BD00169D0066BD00179D0067E8D0CD"
    "A9008D20D0ADE8138D21D0A9FBCD12D0"
    "D0FBAD16D049018D16D0AD00DD49018D"
    "00DDAD18D049A88D18D0A9FFCD12D0D0"
    "FBA5C6F0D6A90085C600";

// Planes whose every byte tells where it came from, so that a plane copied to
// the wrong place or in the wrong order shows.
picture_planes patterned_planes() {
  picture_planes planes;
  for (int n = 0; n < kCellCount; ++n) {
    planes.screen_a[n] = static_cast<std::uint8_t>(n * 3 + 1);
    planes.colour[n] = static_cast<std::uint8_t>(n * 5 + 2);
    planes.screen_b[n] = static_cast<std::uint8_t>(n * 7 + 3);
  }
  for (int n = 0; n < kBitmapBytes; ++n) {
    planes.bitmap_a[n] = static_cast<std::uint8_t>(n * 11 + 4);
    planes.bitmap_b[n] = static_cast<std::uint8_t>(n * 13 + 5);
  }
  planes.background = 9;
  return planes;
}

std::vector<std::uint8_t> program_file(const picture_planes& planes) {
  memory_image image;
  image.fill(0xEE);  // building must clear whatever was there
  build_memory_image(planes, image);
  std::FILE* f = std::tmpfile();
  EXPECT_TRUE(write_program(image, f));
  std::vector<std::uint8_t> file(kProgramFileSize + 1);
  std::rewind(f);
  file.resize(std::fread(file.data(), 1, file.size(), f));
  std::fclose(f);
  return file;
}

TEST(ProgramFile, StartsWithLoadAddressAndDisplayRoutine) {
  const std::vector<std::uint8_t> file = program_file(patterned_planes());
  ASSERT_EQ(file.size(), 22337u);
  EXPECT_EQ(file[0], 0x01);
  EXPECT_EQ(file[1], 0x08);
  const std::vector<std::uint8_t> routine = testing::from_hex(kRoutineHex);
  ASSERT_EQ(routine.size(), 138u);
  EXPECT_EQ(std::vector<std::uint8_t>(kDisplayRoutine.begin(), kDisplayRoutine.end()), routine);
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 2, file.begin() + 140), routine);
}

TEST(ProgramFile, EveryPlaneAtItsOffsetAndZeroElsewhere) {
  const picture_planes planes = patterned_planes();
  const std::vector<std::uint8_t> file = program_file(planes);
  ASSERT_EQ(file.size(), 22337u);
  std::vector<int> expected(file.size(), 0);  // -1: not checked here
  for (int i = 0; i < 140; ++i) expected[i] = -1;
  for (int n = 0; n < 1000; ++n) {
    expected[1025 + n] = planes.screen_a[n];
    expected[2049 + n] = planes.colour[n];
    expected[3073 + n] = planes.screen_b[n];
  }
  for (int n = 0; n < 8000; ++n) {
    expected[6145 + n] = planes.bitmap_a[n];
    expected[14337 + n] = planes.bitmap_b[n];
  }
  expected[3049] = 9;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (expected[i] < 0) continue;
    ASSERT_EQ(file[i], expected[i]) << "file offset " << i;
  }
}

TEST(ProgramFile, EmptyPlanesGiveZerosAfterTheRoutine) {
  const std::vector<std::uint8_t> file = program_file(picture_planes{});
  ASSERT_EQ(file.size(), 22337u);
  for (std::size_t i = 140; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << "file offset " << i;
}

TEST(ProgramFile, WriteToAFullDeviceFails) {
  memory_image image{};
  build_memory_image(picture_planes{}, image);
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // The writer only reports the failure; what is printed is the driver's
  // (the run tests hold the lines and their order).
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(write_program(image, full));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::fclose(full);
}

}  // namespace
}  // namespace tilecast
