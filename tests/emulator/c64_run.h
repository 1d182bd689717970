// Running a program file or disk image on an emulated C64 (capture.mjs) and
// checking what the machine showed against the file's two frames.
#ifndef TILECAST_TESTS_EMULATOR_C64_RUN_H_
#define TILECAST_TESTS_EMULATOR_C64_RUN_H_

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_reader.h"
#include "view/screen_decoder.h"

namespace tilecast::testing {

using rgb_colour = std::array<int, 3>;

// How the display's alternation of frame A and frame B looks on a model: the
// longest run of one frame and the number of runs longer than two frames, in
// the frames that a run captures.
struct alternation {
  int longest_min, longest_max;
  int long_runs_min, long_runs_max;
  const char* why;  // one line on the cause, for the message
};

// One C64 model as the emulator's core shows it, measured from its frames.
struct c64_model {
  const char* name;         // the core's model name
  const char* test_name;    // the same as a test name
  int width, height;        // the core's frame, full border
  int picture_left, picture_top;  // where the 320 by 200 picture area begins
  int frames_per_second;
  std::array<rgb_colour, 16> palette;  // the colour codes' colours, as shown
  alternation expected;
};

extern const std::array<c64_model, 3> kModels;

// The model's name in test messages.
void PrintTo(const c64_model& model, std::ostream* out);

struct c64_run {
  int start_frames = 0;                  // from power-on until the picture
  std::vector<png_picture> shots;        // each distinct frame once
  std::vector<int> picture;              // the shot of each frame, picture up
  std::vector<int> after_key;            // the shot of each frame from the key on
};

// The frames taken of each run once the picture is up: more than two of the
// NTSC pauses apart.
constexpr int kCapturedFrames = 720;

// Autostarts each content (a .prg, or a .d64 whose first file is loaded) on
// a freshly powered-on model, takes `frames` frames, then the second after a
// key press. One browser session serves them all.
std::vector<c64_run> run_on_c64(const std::vector<std::string>& content_paths,
                                const c64_model& model, int frames = kCapturedFrames);

struct named_program {
  std::string name;
  bytes program;
};

// The same for program bytes, each written to a temporary file name.prg.
std::vector<c64_run> run_on_c64(const std::vector<named_program>& programs, const c64_model& model,
                                int frames = kCapturedFrames);

// The picture area of a frame, each pixel mapped to the nearest colour of
// the model's palette.
screen_picture picture_area(const png_picture& shot, const c64_model& model);

// The percentage of pixels in which two pictures agree.
double share_equal(const screen_picture& a, const screen_picture& b);

struct display_check {
  std::string fault;     // empty if the machine showed what the file says
  std::string sequence;  // A or B for each frame once the picture is up
  int doubled = 0;       // runs of exactly two frames
  int long_runs = 0;     // runs of more than two
  int longest = 0;
  int key_frames = -1;   // frames from the key press until the picture was gone
};

// Every frame must be frame A or frame B of the program, both must show, the
// runs must be as the model's alternation says, and a key must end the
// display within a second.
display_check check_display(const bytes& program, const c64_model& model, const c64_run& run);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_EMULATOR_C64_RUN_H_
