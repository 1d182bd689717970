// Program files run on an emulated Commodore 64 (VICE's cycle-exact x64sc
// core in headless Chromium, stepped one video frame at a time by
// capture.mjs). Every captured frame must be exactly frame A or frame B as
// decoded from the file, the two must alternate, and a key must end the show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/memory_layout.h"
#include "support/files.h"
#include "support/png_reader.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"
#include "types.h"
#include "view/screen_decoder.h"

namespace tilecast {
namespace {

using testing::bytes;

// The core's frame is 384 by 272 with the full PAL border; the picture
// area, raster lines 51 to 250, starts 32 pixels in and 35 lines down.
constexpr int kCaptureWidth = 384;
constexpr int kCaptureHeight = 272;
constexpr int kPictureLeft = 32;
constexpr int kPictureTop = 35;

// VICE's colours for the 16 colour codes, with "24bit" colours and no video
// filter: not the converter's palette, so captures are mapped to these.
// Measured from the calibration picture below, which checks them every run.
constexpr std::array<std::array<int, 3>, 16> kVicePalette = {{
    {0, 0, 0},       {255, 255, 255}, {129, 71, 56},   {132, 189, 204},
    {146, 78, 152},  {103, 171, 98},  {68, 54, 169},   {208, 222, 107},
    {140, 102, 43},  {91, 78, 0},     {184, 127, 112}, {87, 87, 87},
    {134, 134, 134}, {166, 233, 160}, {130, 116, 232}, {174, 174, 174},
}};

// The captures must show the picture in this many consecutive frames.
constexpr int kFrames = 10;
// One second of PAL frames after the key.
constexpr int kKeyFrames = 50;

struct c64_run {
  std::vector<screen_picture> frames;     // once the picture is up
  std::vector<screen_picture> after_key;  // the frames after a key press
  std::vector<testing::png_picture> raw;  // the frames as captured
};

// The picture area of a capture, each pixel mapped to the nearest VICE colour.
screen_picture picture_area(const testing::png_picture& capture) {
  screen_picture picture{};
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::uint8_t* p =
          &capture.rgb[((kPictureTop + y) * kCaptureWidth + kPictureLeft + x) * 3];
      int best = 0;
      int best_distance = 1 << 30;
      for (int c = 0; c < 16; ++c) {
        const int dr = p[0] - kVicePalette[c][0];
        const int dg = p[1] - kVicePalette[c][1];
        const int db = p[2] - kVicePalette[c][2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_distance) best = c, best_distance = d;
      }
      picture[y * kFrameWidth + x] = static_cast<std::uint8_t>(best);
    }
  }
  return picture;
}

c64_run run_on_c64(const bytes& program, const std::string& name) {
  char dir_template[] = "/tmp/tilecast-c64-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string program_path = dir + "/" + name + ".prg";
  std::FILE* f = std::fopen(program_path.c_str(), "wb");
  std::fwrite(program.data(), 1, program.size(), f);
  std::fclose(f);

  testing::tool_run capture;
  capture.args = {"node", TILECAST_CAPTURE_SCRIPT, program_path, dir, std::to_string(kFrames)};
  const testing::tool_result result = testing::run_tool("/usr/bin/env", capture);
  EXPECT_EQ(result.status, 0) << "capture of " << name << " failed: " << result.err;

  c64_run run;
  const auto load = [&](const std::string& file) {
    testing::png_picture png = testing::read_png(testing::read_file(dir + "/" + file));
    EXPECT_EQ(png.width, kCaptureWidth) << file;
    EXPECT_EQ(png.height, kCaptureHeight) << file;
    if (png.width != kCaptureWidth || png.height != kCaptureHeight) return screen_picture{};
    run.raw.push_back(png);
    return picture_area(png);
  };
  char file[32];
  for (int i = 0; i < kFrames; ++i) {
    std::snprintf(file, sizeof file, "frame-%03d.png", i);
    run.frames.push_back(load(file));
  }
  for (int i = 0; i < kKeyFrames; ++i) {
    std::snprintf(file, sizeof file, "key-%03d.png", i);
    run.after_key.push_back(load(file));
  }
  if (std::getenv("TILECAST_KEEP_CAPTURES") == nullptr) {
    const std::string remove = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
  } else {
    std::fprintf(stderr, "captures of %s kept in %s\n", name.c_str(), dir.c_str());
  }
  return run;
}

double share_equal(const screen_picture& a, const screen_picture& b) {
  int equal = 0;
  for (int p = 0; p < kFramePixels; ++p) equal += a[p] == b[p];
  return 100.0 * equal / kFramePixels;
}

// Empty if the machine showed what the file says; otherwise what went wrong.
std::string check_display(const bytes& program, const c64_run& run) {
  const screen_picture a = decode_frame(program, video_frame::a);
  const screen_picture b = decode_frame(program, video_frame::b);
  std::string sequence;
  for (std::size_t i = 0; i < run.frames.size(); ++i) {
    const screen_picture& shown = run.frames[i];
    if (shown == a) {
      sequence += 'A';
    } else if (shown == b) {
      sequence += 'B';
    } else {
      char text[160];
      std::snprintf(text, sizeof text,
                    "frame %zu is neither frame A (%.2f%% equal) nor frame B (%.2f%% equal)", i,
                    share_equal(shown, a), share_equal(shown, b));
      return text;
    }
  }
  if (a != b && (sequence.find('A') == std::string::npos || sequence.find('B') == std::string::npos)) {
    return "only one frame is ever shown: " + sequence;
  }
  // The routine may miss its raster line once in a while, so a picture may
  // stay for two frames, never for three.
  if (a != b && (sequence.find("AAA") != std::string::npos || sequence.find("BBB") != std::string::npos)) {
    return "a frame stays for more than two video frames: " + sequence;
  }
  std::size_t gone = run.after_key.size();
  for (std::size_t i = run.after_key.size(); i-- > 0;) {
    if (run.after_key[i] == a || run.after_key[i] == b) break;
    gone = i;
  }
  if (gone == run.after_key.size()) return "the picture is still up a second after the key";
  return "";
}

bytes convert(const bytes& jpeg) {
  const testing::tool_result result = testing::run_tool(TILECAST_EXECUTABLE, jpeg);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Even columns one colour, odd columns another, eight codes apart: the two
// frames differ everywhere.
bytes differing_frames_program() {
  std::vector<std::uint8_t> indices(kFramePixels);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int base = (y / 8 + x / 8) % 16;
      indices[y * kFrameWidth + x] = static_cast<std::uint8_t>(x % 2 == 0 ? base : (base + 8) % 16);
    }
  }
  const bytes jpeg = testing::exact_palette_jpeg(indices);
  EXPECT_FALSE(jpeg.empty());
  return convert(jpeg);
}

// A program with one byte of its display routine changed.
bytes with_routine_byte(bytes program, std::size_t address, std::uint8_t value) {
  program[file_offset(address)] = value;
  return program;
}

TEST(Emulator, PictureAreaAndPalette) {
  // Background white; cell row 12 shows the 16 colours in its first cells.
  picture_planes planes;
  planes.background = 1;
  for (int c = 0; c < 16; ++c) {
    const int n = 12 * kCellColumns + c;
    planes.colour[n] = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 8; ++i) planes.bitmap_a[8 * n + i] = planes.bitmap_b[8 * n + i] = 0xFF;
  }
  const c64_run run = run_on_c64(testing::program_file_of(planes), "calibration");
  ASSERT_FALSE(run.raw.empty());
  const testing::png_picture& capture = run.raw[0];
  const auto rgb = [&](int x, int y) {
    const std::uint8_t* p = &capture.rgb[(y * kCaptureWidth + x) * 3];
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // White exactly inside the picture area, the black border around it.
  EXPECT_EQ(rgb(kPictureLeft, kPictureTop), kVicePalette[1]);
  EXPECT_EQ(rgb(kPictureLeft + 319, kPictureTop + 199), kVicePalette[1]);
  EXPECT_EQ(rgb(kPictureLeft - 1, kPictureTop), kVicePalette[0]);
  EXPECT_EQ(rgb(kPictureLeft, kPictureTop - 1), kVicePalette[0]);
  EXPECT_EQ(rgb(kPictureLeft + 320, kPictureTop + 199), kVicePalette[0]);
  EXPECT_EQ(rgb(kPictureLeft + 319, kPictureTop + 200), kVicePalette[0]);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(rgb(kPictureLeft + 8 * c + 4, kPictureTop + 100), kVicePalette[c]) << "colour " << c;
  }
}

TEST(Emulator, ExamplePhotoIsShownAsTheFileSays) {
  const bytes program = convert(testing::read_file(TILECAST_EXAMPLE_PHOTO));
  ASSERT_EQ(program.size(), kProgramFileSize);
  EXPECT_EQ(check_display(program, run_on_c64(program, "example")), "");
}

TEST(Emulator, FramesThatDifferAlternate) {
  const bytes program = differing_frames_program();
  ASSERT_EQ(program.size(), kProgramFileSize);
  EXPECT_LT(share_equal(decode_frame(program, video_frame::a), decode_frame(program, video_frame::b)),
            10.0);
  EXPECT_EQ(check_display(program, run_on_c64(program, "differing")), "");
}

// The check itself must catch a routine that shows the frames wrongly.
TEST(Emulator, CheckRejectsBrokenRoutines) {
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
    const std::string verdict = check_display(broken, run_on_c64(broken, v.name));
    EXPECT_NE(verdict, "") << v.name;
    std::printf("%s: rejected: %s\n", v.name, verdict.c_str());
  }
}

}  // namespace
}  // namespace tilecast
