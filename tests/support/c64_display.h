// What an emulated C64 showed, against what a program file says it shows:
// captures of VICE's x64sc core (its whole frame, as PNG files) mapped back
// to colour codes, and the verdict on a run of them.
#ifndef TILECAST_TESTS_SUPPORT_C64_DISPLAY_H_
#define TILECAST_TESTS_SUPPORT_C64_DISPLAY_H_

#include <array>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_reader.h"
#include "view/screen_decoder.h"

namespace tilecast::testing {

// The core's frame is 384 by 272 with the full PAL border; the picture
// area, raster lines 51 to 250, starts 32 pixels in and 35 lines down.
constexpr int kCaptureWidth = 384;
constexpr int kCaptureHeight = 272;
constexpr int kPictureLeft = 32;
constexpr int kPictureTop = 35;

// VICE's colours for the 16 colour codes, with "24bit" colours and no video
// filter: not the converter's palette, so captures are mapped to these.
extern const std::array<std::array<int, 3>, 16> kVicePalette;

struct c64_run {
  std::vector<screen_picture> frames;     // once the picture is up
  std::vector<screen_picture> after_key;  // the frames after a key press
  std::vector<png_picture> raw;           // the frames as captured
};

// The picture area of a capture, each pixel mapped to the nearest VICE colour.
screen_picture picture_area(const png_picture& capture);

// DIR/frame-000.png ... and DIR/key-000.png ..., `frames` and `key_frames` of them.
c64_run read_captures(const std::string& dir, int frames, int key_frames);

// How much of `a` equals `b`, in percent.
double share_equal(const screen_picture& a, const screen_picture& b);

// Empty if the machine showed what the file says: every frame exactly frame
// A or frame B, the two alternating (a frame may stay for two video frames,
// never three), and the picture gone within the frames after the key.
// Otherwise what went wrong.
std::string check_display(const bytes& program, const c64_run& run);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_C64_DISPLAY_H_
