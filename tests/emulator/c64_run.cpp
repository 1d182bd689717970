#include "emulator/c64_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "emulator/test_programs.h"
#include "support/run_tool.h"

namespace tilecast::testing {
namespace {

// VICE's colours for the 16 colour codes, with "24bit" colours and no video
// filter: not the converter's palette, so frames are mapped to these. Each
// model has its own: the 6569 video chip of the PAL C64, the 8565 of the
// PAL C64C and the 6567 of the NTSC C64. Measured from the calibration
// picture, which checks them every run.
constexpr std::array<rgb_colour, 16> kPalC64Palette = {{
    {0, 0, 0},       {255, 255, 255}, {129, 71, 56},   {132, 189, 204},
    {146, 78, 152},  {103, 171, 98},  {68, 54, 169},   {208, 222, 107},
    {140, 102, 43},  {91, 78, 0},     {184, 127, 112}, {87, 87, 87},
    {134, 134, 134}, {166, 233, 160}, {130, 116, 232}, {174, 174, 174},
}};
constexpr std::array<rgb_colour, 16> kPalC64cPalette = {{
    {0, 0, 0},       {255, 255, 255}, {122, 65, 50},   {118, 175, 190},
    {135, 67, 141},  {89, 157, 83},   {61, 47, 162},   {195, 209, 94},
    {129, 91, 32},   {84, 71, 0},     {170, 113, 98},  {80, 80, 80},
    {120, 120, 120}, {153, 221, 147}, {117, 103, 218}, {160, 160, 160},
}};
constexpr std::array<rgb_colour, 16> kNtscC64Palette = {{
    {0, 0, 0},       {255, 255, 255}, {120, 61, 58},   {118, 177, 180},
    {121, 75, 116},  {99, 145, 103},  {35, 52, 111},   {222, 205, 146},
    {134, 83, 56},   {91, 53, 7},     {174, 115, 112}, {75, 75, 75},
    {118, 118, 118}, {171, 217, 176}, {98, 114, 173},  {164, 164, 164},
}};

// The system's interrupt comes from a CIA timer set for 60 a second on both
// standards, and the display loop waits for raster lines with interrupts on:
// a wait misses its line when an interrupt lasts through the whole of it. On
// PAL 1.2 interrupts come a frame and their raster lines move by about 51
// lines from one frame to the next, so a miss never repeats and a frame stays
// for two at most.
constexpr alternation kPal = {1, 2, 0, 0,
    "on PAL the 60 Hz interrupt falls on the waited-for line in single frames only"};
// On NTSC 1.0028 come a frame and their lines move by under one line a frame,
// so every 1 / 0.0028 frames (about 350, 6 s) one covers the waited-for lines
// for a few frames in a row: measured, two runs of 4 or 5 frames each time,
// so 720 frames hold 4 such runs, the longest 5. The margins allow a pause cut
// by the first or last frame and a slightly longer run, not another timing.
constexpr alternation kNtsc = {4, 7, 3, 7,
    "on NTSC the 60 Hz interrupt (1.0028 a frame) creeps across the raster lines the loop waits "
    "for, pausing the alternation for a few frames about every 6 s"};

std::vector<int> numbers_after(const std::string& line, const std::string& label) {
  std::istringstream in(line);
  std::string word;
  std::vector<int> numbers;
  if (!(in >> word) || word != label) return numbers;
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

}  // namespace

// The core's frame is 384 wide with the full border on both standards; PAL's
// 272 lines show the picture (raster lines 51 to 250) from line 35, NTSC's
// 247 from line 23.
const std::array<c64_model, 3> kModels = {{
    {"C64 PAL", "C64_PAL", 384, 272, 32, 35, 50, kPalC64Palette, kPal},
    {"C64C PAL", "C64C_PAL", 384, 272, 32, 35, 50, kPalC64cPalette, kPal},
    {"C64 NTSC", "C64_NTSC", 384, 247, 32, 23, 60, kNtscC64Palette, kNtsc},
}};

namespace {

c64_run read_run(const std::string& dir, const c64_model& model, int frames) {
  c64_run run;
  std::ifstream list(dir + "/frames.txt");
  std::string start, picture, key;
  std::getline(list, start);
  std::getline(list, picture);
  std::getline(list, key);
  const std::vector<int> start_frames = numbers_after(start, "start");
  run.start_frames = start_frames.empty() ? -1 : start_frames[0];
  run.picture = numbers_after(picture, "picture");
  run.after_key = numbers_after(key, "key");
  EXPECT_EQ(static_cast<int>(run.picture.size()), frames) << dir;

  char file[32];
  for (int n = 0;; ++n) {
    std::snprintf(file, sizeof file, "/shot-%03d.png", n);
    if (access((dir + file).c_str(), R_OK) != 0) break;
    run.shots.push_back(read_png(read_file(dir + file)));
    EXPECT_EQ(run.shots.back().width, model.width) << dir << file;
    EXPECT_EQ(run.shots.back().height, model.height) << dir << file;
  }
  for (const std::vector<int>* sequence : {&run.picture, &run.after_key}) {
    for (const int shot : *sequence) {
      EXPECT_TRUE(shot >= -1 && shot < static_cast<int>(run.shots.size())) << dir << ": " << shot;
    }
  }
  return run;
}

}  // namespace

std::vector<c64_run> run_on_c64(const std::vector<std::string>& content_paths,
                                const c64_model& model, int frames) {
  char dir_template[] = "/tmp/tilecast-c64-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  tool_run capture;
  capture.args = {"node", TILECAST_CAPTURE_SCRIPT, "--model", model.name,
                  "--frames", std::to_string(frames), dir};
  capture.args.insert(capture.args.end(), content_paths.begin(), content_paths.end());
  const tool_result result = run_tool("/usr/bin/env", capture);
  EXPECT_EQ(result.status, 0) << "capture on " << model.name << " failed: " << result.err;

  std::vector<c64_run> runs;
  for (const std::string& path : content_paths) {
    std::string name = path.substr(path.rfind('/') + 1);
    name.erase(name.rfind('.'));
    runs.push_back(read_run(dir + "/" + name, model, frames));
  }
  if (std::getenv("TILECAST_KEEP_CAPTURES") == nullptr) {
    const std::string remove = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
  } else {
    std::fprintf(stderr, "captures on %s kept in %s\n", model.name, dir.c_str());
  }
  return runs;
}

std::vector<c64_run> run_on_c64(const std::vector<named_program>& programs, const c64_model& model,
                                int frames) {
  char dir_template[] = "/tmp/tilecast-prg-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  std::vector<std::string> paths;
  for (const named_program& p : programs) {
    paths.push_back(dir + "/" + p.name + ".prg");
    std::ofstream(paths.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(p.program.data()),
               static_cast<std::streamsize>(p.program.size()));
  }
  std::vector<c64_run> runs = run_on_c64(paths, model, frames);
  for (const std::string& path : paths) std::remove(path.c_str());
  rmdir(dir.c_str());
  return runs;
}

screen_picture picture_area(const png_picture& shot, const c64_model& model) {
  screen_picture picture{};
  if (shot.width != model.width || shot.height != model.height) return picture;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const std::uint8_t* p =
          &shot.rgb[((model.picture_top + y) * model.width + model.picture_left + x) * 3];
      int best = 0;
      int best_distance = 1 << 30;
      for (int c = 0; c < 16; ++c) {
        const int dr = p[0] - model.palette[c][0];
        const int dg = p[1] - model.palette[c][1];
        const int db = p[2] - model.palette[c][2];
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_distance) best = c, best_distance = d;
      }
      picture[y * kFrameWidth + x] = static_cast<std::uint8_t>(best);
    }
  }
  return picture;
}

double share_equal(const screen_picture& a, const screen_picture& b) {
  int equal = 0;
  for (int p = 0; p < kFramePixels; ++p) equal += a[p] == b[p];
  return 100.0 * equal / kFramePixels;
}

void PrintTo(const c64_model& model, std::ostream* out) { *out << model.name; }

display_check check_display(const bytes& program, const c64_model& model, const c64_run& run) {
  display_check check;
  const screen_picture a = decode_frame(program, video_frame::a);
  const screen_picture b = decode_frame(program, video_frame::b);
  // Each distinct frame is A, B or neither (an empty string).
  std::vector<std::string> shown;
  for (const png_picture& shot : run.shots) {
    const screen_picture picture = picture_area(shot, model);
    shown.push_back(picture == a ? "A" : picture == b ? "B" : "");
  }
  char text[400];
  for (std::size_t i = 0; i < run.picture.size(); ++i) {
    const int shot = run.picture[i];
    if (shot < 0 || shot >= static_cast<int>(shown.size())) {
      std::snprintf(text, sizeof text, "frame %zu is neither frame A nor frame B (nor any frame kept)", i);
      return check.fault = text, check;
    }
    if (shown[shot].empty()) {
      const screen_picture picture = picture_area(run.shots[shot], model);
      std::snprintf(text, sizeof text,
                    "frame %zu is neither frame A (%.2f%% equal) nor frame B (%.2f%% equal)", i,
                    share_equal(picture, a), share_equal(picture, b));
      return check.fault = text, check;
    }
    check.sequence += shown[shot];
  }
  if (check.sequence.empty()) return check.fault = "no frame taken", check;

  for (std::size_t i = 0; i < check.sequence.size();) {
    std::size_t end = i;
    while (end < check.sequence.size() && check.sequence[end] == check.sequence[i]) ++end;
    const int run_length = static_cast<int>(end - i);
    check.doubled += run_length == 2;
    check.long_runs += run_length > 2;
    if (run_length > check.longest) check.longest = run_length;
    i = end;
  }
  if (a != b) {
    if (check.sequence.find('A') == std::string::npos || check.sequence.find('B') == std::string::npos) {
      return check.fault = "only one frame is ever shown: " + check.sequence, check;
    }
    const alternation& expected = model.expected;
    if (check.longest < expected.longest_min || check.longest > expected.longest_max ||
        check.long_runs < expected.long_runs_min || check.long_runs > expected.long_runs_max) {
      std::snprintf(text, sizeof text,
                    "%d runs of a frame longer than two frames, the longest %d; expected %d to %d "
                    "such runs, the longest %d to %d (%s): ",
                    check.long_runs, check.longest, expected.long_runs_min,
                    expected.long_runs_max, expected.longest_min, expected.longest_max,
                    expected.why);
      return check.fault = text + check.sequence, check;
    }
  }

  // The key press ends the display: from some frame on, none shows the picture.
  int gone = static_cast<int>(run.after_key.size());
  for (int i = gone; i-- > 0;) {
    const int shot = run.after_key[i];
    if (shot >= 0 && shot < static_cast<int>(shown.size()) && !shown[shot].empty()) break;
    gone = i;
  }
  check.key_frames = gone;
  if (gone >= model.frames_per_second) {
    return check.fault = "the picture is still up a second after the key", check;
  }
  return check;
}

}  // namespace tilecast::testing
