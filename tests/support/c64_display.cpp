/*
 * Turns captured PNG frames into pictures of colour codes and compares them with the two frames
 * decoded from the program file. Captures are cropped and matched to the nearest palette entry
 * while loading, so the later comparison is exact equality of codes. The verdict first names every
 * frame A or B, then checks that sequence for alternation, and last looks at the frames after the
 * key; the first failure found is the text returned.
 */
#include "support/c64_display.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "types.h"

namespace tilecast::testing {

// Measured from a calibration picture, which the emulator test checks every run.
const std::array<std::array<int, 3>, 16> kVicePalette = {{
    {0, 0, 0},       {255, 255, 255}, {129, 71, 56},   {132, 189, 204},
    {146, 78, 152},  {103, 171, 98},  {68, 54, 169},   {208, 222, 107},
    {140, 102, 43},  {91, 78, 0},     {184, 127, 112}, {87, 87, 87},
    {134, 134, 134}, {166, 233, 160}, {130, 116, 232}, {174, 174, 174},
}};

// Indexes with the fixed capture width, so the capture must have exactly the expected size;
// read_captures checks that before calling. On equal distances the lower colour code wins.
screen_picture picture_area(const png_picture& capture) {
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

c64_run read_captures(const std::string& dir, int frames, int key_frames) {
  c64_run run;
  const auto load = [&](const char* file) {
    std::ifstream in(dir + "/" + file, std::ios::binary);
    const png_picture png =
        read_png(bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    // A capture of another size becomes a picture of all zeros, so the later ones keep their
    // index; `raw` gets no entry for it.
    if (png.width != kCaptureWidth || png.height != kCaptureHeight) return screen_picture{};
    run.raw.push_back(png);
    return picture_area(png);
  };
  char file[32];
  for (int i = 0; i < frames; ++i) {
    std::snprintf(file, sizeof file, "frame-%03d.png", i);
    run.frames.push_back(load(file));
  }
  for (int i = 0; i < key_frames; ++i) {
    std::snprintf(file, sizeof file, "key-%03d.png", i);
    run.after_key.push_back(load(file));
  }
  return run;
}

double share_equal(const screen_picture& a, const screen_picture& b) {
  int equal = 0;
  for (int p = 0; p < kFramePixels; ++p) equal += a[p] == b[p];
  return 100.0 * equal / kFramePixels;
}

std::string check_display(const bytes& program, const c64_run& run) {
  const screen_picture a = decode_frame(program, video_frame::a);
  const screen_picture b = decode_frame(program, video_frame::b);
  std::string sequence;
  for (std::size_t i = 0; i < run.frames.size(); ++i) {
    const screen_picture& shown = run.frames[i];
    // If both frames are identical, every match is recorded as A, which is why the two sequence
    // checks below apply only when a differs from b.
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
  // Walks back from the end to find where the picture is gone for good: with A, B, other, other it
  // stops at 2. If the last frame still shows A or B, or there are no frames after the key, `gone`
  // stays at the size, which counts as failure.
  std::size_t gone = run.after_key.size();
  for (std::size_t i = run.after_key.size(); i-- > 0;) {
    if (run.after_key[i] == a || run.after_key[i] == b) break;
    gone = i;
  }
  if (gone == run.after_key.size()) return "the picture is still up a second after the key";
  return "";
}

}  // namespace tilecast::testing
