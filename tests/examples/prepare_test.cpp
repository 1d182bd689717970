// The preparing script: the photo brought into sRGB, turned upright, cut to
// the screen's shape, brought to 320 by 200 with a filter that averages,
// toned, and written as a 4:4:4 JPEG without metadata; its options checked
// before any work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/colour_difference.h"
#include "support/colour_photos.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/round_disc.h"
#include "support/run_tool.h"
#include "support/screen_cases.h"
#include "support/test_inputs.h"
#include "types.h"
#include "support/png_reader.h"
#include "view/png_encoder.h"
#include "view/screen_decoder.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::jpeg_recipe;
using testing::rgb;
using testing::tool_result;

const std::string kUnreadable =
    "prepare.sh: it is no picture ImageMagick reads, or damaged, or beyond its resource limits here"
    " (identify -list resource)\n";

const std::string kUsage =
    "Usage: prepare.sh [--screen pal|ntsc|square] [--crop WxH+X+Y] [--brightness B] [--contrast C]"
    " [--saturation S] [--gamma G] PHOTO > PREPARED.jpg\n";

tool_result prepare(const fs::path& photo, std::vector<std::string> options = {}) {
  options.push_back(photo.string());
  return testing::run_tool(TILECAST_PREPARE_SCRIPT, {}, options);
}

// The photo written into `folder`, prepared, and checked to be a picture of
// the screen's size; its pixels, RGB.
bytes prepared_pixels(const testing::temp_folder& folder, const jpeg_recipe& recipe,
                      std::vector<std::string> options = {}) {
  const fs::path path = folder.path() / "photo.jpg";
  testing::write_file(path, testing::make_jpeg(recipe));
  const tool_result result = prepare(path, std::move(options));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  if (result.out.empty()) return {};
  int width = 0, height = 0;
  bytes pixels = testing::decode_rgb(result.out, &width, &height);
  EXPECT_EQ(width, kFrameWidth);
  EXPECT_EQ(height, kFrameHeight);
  return pixels;
}

jpeg_recipe painted(int width, int height, std::function<rgb(int, int)> pixel) {
  jpeg_recipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.quality = 95;
  recipe.pixel = std::move(pixel);
  return recipe;
}

// Red rises from left to right and green from top to bottom, so that a
// pixel of the result tells where in the photo it lay.
jpeg_recipe gradient(int width, int height) {
  return painted(width, height, [=](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 255 / (width - 1)),
               static_cast<std::uint8_t>(y * 255 / (height - 1)), 128};
  });
}

// The mean of one channel over a rectangle of a 320 by 200 picture.
double channel_mean(const bytes& pixels, int channel, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) sum += pixels[(y * kFrameWidth + x) * 3 + channel];
  }
  return sum / ((x1 - x0) * (y1 - y0));
}

struct crop_case {
  const char* name;
  int width, height;  // the photo
  std::vector<std::string> options;
  int left, top, right, bottom;  // the part of the photo that fills the screen
};

// Default crops follow the shape of a PAL machine's screen, 1873:1250,
// rounded down: the largest such part, from the middle of a wide photo, from
// a tall one with a third of the cut above. --crop places it anywhere inside.
// The other screens' (and more of PAL's) are the shared cases below.
const crop_case kCropCases[] = {
    {"portrait", 512, 600, {}, 0, 86, 512, 427},
    {"wide", 1001, 400, {}, 201, 0, 800, 400},
    {"668.04 rows", 1001, 2000, {}, 0, 444, 1001, 1112},
    {"1499.9 columns", 3001, 1001, {}, 751, 0, 2250, 1001},
    {"narrow and tall", 300, 900, {}, 0, 233, 300, 433},
    {"low and wide", 1000, 150, {}, 388, 0, 612, 150},
    {"PAL's shape already", 1873, 1250, {}, 0, 0, 1873, 1250},
    {"smaller than the screen", 100, 90, {}, 0, 8, 100, 74},
    {"placed", 1000, 1000, {"--crop", "400x267+500+600"}, 500, 600, 900, 867},
    {"placed, height rounded up", 900, 700, {"--crop", "801x535+99+165"}, 99, 165, 900, 700},
    {"placed, height rounded down", 900, 700, {"--crop", "803x535+0+0"}, 0, 0, 803, 535},
    {"placed, small", 900, 700, {"--crop", "48x32+10+20"}, 10, 20, 58, 52},
    {"placed, square pixels", 900, 700, {"--screen", "square", "--crop", "800x500+50+100"}, 50, 100, 850, 600},
    {"placed, NTSC", 900, 700, {"--screen=ntsc", "--crop", "600x500+50+100"}, 50, 100, 650, 600},
    // A phone's 108 and 200 megapixel photos, beyond what ImageMagick may
    // hold whole under Debian's limits.
    {"108 megapixels", 12000, 9000, {}, 0, 330, 12000, 8338},
    {"108 megapixels, placed", 12000, 9000, {"--crop", "6403x4273+4001+2999"}, 4001, 2999, 10404, 7272},
    {"200 megapixels", 16320, 12240, {}, 0, 449, 16320, 11340},
    {"a panorama wider than ImageMagick's limit", 20000, 2000, {}, 8502, 0, 11498, 2000},
};

// The shared default crops, each screen's, as crop cases: those of photos
// large enough for the gradient to tell where their corners lay.
std::vector<crop_case> shared_default_crops() {
  std::vector<crop_case> cases;
  for (const std::vector<std::string>& words : testing::screen_cases("default")) {
    int width = 0, height = 0, crop_width = 0, crop_height = 0, left = 0, top = 0;
    EXPECT_EQ(std::sscanf(words[1].c_str(), "%dx%d", &width, &height), 2) << words[1];
    EXPECT_EQ(std::sscanf(words[2].c_str(), "%dx%d+%d+%d", &crop_width, &crop_height, &left, &top), 4)
        << words[2];
    if (width < 64 || height < 64) continue;
    cases.push_back({"shared", width, height, {"--screen", words[0]}, left, top, left + crop_width,
                     top + crop_height});
  }
  EXPECT_GE(cases.size(), 15u);
  return cases;
}

TEST(Prepare, FillsTheScreenWithTheChosenPart) {
  testing::temp_folder folder;
  std::vector<crop_case> cases(std::begin(kCropCases), std::end(kCropCases));
  for (const crop_case& c : shared_default_crops()) cases.push_back(c);
  for (const crop_case& c : cases) {
    const bytes pixels = prepared_pixels(folder, gradient(c.width, c.height), c.options);
    ASSERT_FALSE(pixels.empty()) << c.name << " " << c.width << "x" << c.height;
    // Near the corners, where the screen pixel's centre lies in the photo.
    const auto red_at = [&](double screen_x) {
      const double x = c.left + (screen_x + 0.5) * (c.right - c.left) / kFrameWidth - 0.5;
      return x * 255 / (c.width - 1);
    };
    const auto green_at = [&](double screen_y) {
      const double y = c.top + (screen_y + 0.5) * (c.bottom - c.top) / kFrameHeight - 0.5;
      return y * 255 / (c.height - 1);
    };
    EXPECT_NEAR(channel_mean(pixels, 0, 4, 4, 8, 8), red_at(5.5), 4) << c.name << " left";
    EXPECT_NEAR(channel_mean(pixels, 1, 4, 4, 8, 8), green_at(5.5), 4) << c.name << " top";
    EXPECT_NEAR(channel_mean(pixels, 0, 312, 192, 316, 196), red_at(313.5), 4)
        << c.name << " right";
    EXPECT_NEAR(channel_mean(pixels, 1, 312, 192, 316, 196), green_at(193.5), 4)
        << c.name << " bottom";
  }
}

// A circle photographed, prepared for each screen, converted and drawn as
// that screen shows it, is round; prepared for square pixels and shown on a
// PAL screen, as before the screens had their shapes, it is not.
TEST(Prepare, ACircleStaysRoundOnEachScreen) {
  testing::temp_folder folder;
  const fs::path photo = folder.path() / "disc.jpg";
  testing::write_file(photo, testing::make_jpeg(testing::disc_photo()));
  const auto shown = [&](const std::string& prepared_for, const std::string& shown_on) {
    const tool_result prepared = prepare(photo, {"--screen", prepared_for});
    EXPECT_EQ(prepared.status, 0) << prepared.err;
    const tool_result program = testing::run_tool(TILECAST_EXECUTABLE, prepared.out);
    EXPECT_EQ(program.status, 0) << program.err;
    const tool_result drawn = testing::run_tool(TILECAST_VIEW_EXECUTABLE, program.out, {"--screen", shown_on});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    return testing::disc_roundness(testing::read_png(drawn.out));
  };
  const auto screens = testing::screen_cases("shape");
  ASSERT_EQ(screens.size(), 3u);
  for (const std::vector<std::string>& words : screens) {
    const double roundness = shown(words[0], words[0]);
    std::printf("prepare.sh --screen %-6s shown so: width over height %.4f\n", words[0].c_str(), roundness);
    EXPECT_NEAR(roundness, 1.0, 0.02) << words[0];
  }
  EXPECT_LT(shown("square", "pal"), 0.95);
  EXPECT_LT(shown("square", "ntsc"), 0.8);
}

// The share of both video frames' pixels in the right 40% of the screen that
// are black.
double black_share_on_the_right(const bytes& program) {
  constexpr int kBlack = 0;
  int black = 0, all = 0;
  for (const video_frame frame : {video_frame::a, video_frame::b}) {
    const screen_picture picture = decode_frame(program, frame);
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = kFrameWidth * 3 / 5; x < kFrameWidth; ++x) {
        black += picture[y * kFrameWidth + x] == kBlack;
        ++all;
      }
    }
  }
  return double(black) / all;
}

TEST(Prepare, APortraitFillsTheScreen) {
  testing::temp_folder folder;
  const fs::path path = folder.path() / "portrait.jpg";
  testing::write_file(path, testing::make_jpeg(painted(512, 600, [](int x, int y) {
                        return rgb{static_cast<std::uint8_t>(120 + x / 4),
                                   static_cast<std::uint8_t>(200 - y / 6), 150};
                      })));
  const tool_result as_it_is = testing::run_tool(TILECAST_EXECUTABLE, testing::read_file(path));
  ASSERT_EQ(as_it_is.status, 0) << as_it_is.err;
  EXPECT_EQ(black_share_on_the_right(as_it_is.out), 1.0);

  const tool_result prepared = prepare(path);
  ASSERT_EQ(prepared.status, 0) << prepared.err;
  const tool_result converted = testing::run_tool(TILECAST_EXECUTABLE, prepared.out);
  ASSERT_EQ(converted.status, 0) << converted.err;
  ASSERT_EQ(check_program(converted.out), "");
  EXPECT_LT(black_share_on_the_right(converted.out), 0.01);
}

// A phone stores a photo as its sensor lay and says in EXIF how to turn it.
// Stored 100 by 160 with red at the top and blue at the bottom, it is 160 by
// 100 upright, near the screen's shape, so that nearly all of it is kept.
struct orientation_case {
  int orientation;
  bool blue_on_the_left;
};

constexpr orientation_case kOrientations[] = {
    {5, false},  // mirrored across the diagonal: the top row becomes the left column
    {6, true},   // turned a quarter clockwise
    {7, true},   // mirrored across the other diagonal
    {8, false},  // turned a quarter anticlockwise
};

jpeg_recipe stored_sideways(int orientation) {
  jpeg_recipe recipe = painted(100, 160, [](int, int y) {
    return rgb{static_cast<std::uint8_t>(y < 80 ? 230 : 20), 20,
               static_cast<std::uint8_t>(y < 80 ? 20 : 230)};
  });
  recipe.orientation = orientation;
  return recipe;
}

TEST(Prepare, TurnsASidewaysPhotoUpright) {
  testing::temp_folder folder;
  for (const orientation_case& c : kOrientations) {
    const bytes pixels = prepared_pixels(folder, stored_sideways(c.orientation));
    ASSERT_FALSE(pixels.empty()) << c.orientation;
    // Red and blue of the left and the right 120 columns.
    const double left[] = {channel_mean(pixels, 0, 0, 0, 120, 200),
                           channel_mean(pixels, 2, 0, 0, 120, 200)};
    const double right[] = {channel_mean(pixels, 0, 200, 0, 320, 200),
                            channel_mean(pixels, 2, 200, 0, 320, 200)};
    const double* blue_side = c.blue_on_the_left ? left : right;
    const double* red_side = c.blue_on_the_left ? right : left;
    EXPECT_GT(red_side[0], 200) << c.orientation;
    EXPECT_LT(red_side[1], 50) << c.orientation;
    EXPECT_LT(blue_side[0], 50) << c.orientation;
    EXPECT_GT(blue_side[1], 200) << c.orientation;
  }

  // --crop counts in the upright photo's pixels: this part, in its lower
  // right, lies outside the photo as stored.
  const bytes pixels = prepared_pixels(folder, stored_sideways(6), {"--crop", "64x43+96+57"});
  ASSERT_FALSE(pixels.empty());
  EXPECT_GT(channel_mean(pixels, 0, 0, 0, 320, 200), 200);
  EXPECT_LT(channel_mean(pixels, 2, 0, 0, 320, 200), 50);
}

TEST(Prepare, ShrinksByAveragingAndEnlargesSmoothly) {
  testing::temp_folder folder;
  // One-pixel squares, five to a screen pixel each way: picking single
  // pixels gives black and white, averaging them grey.
  const bytes shrunk = prepared_pixels(folder, painted(1600, 1000, [](int x, int y) {
                                         const std::uint8_t v = (x + y) % 2 ? 255 : 0;
                                         return rgb{v, v, v};
                                       }));
  ASSERT_FALSE(shrunk.empty());
  int far_from_grey = 0;
  for (const std::uint8_t v : shrunk) far_from_grey += v < 96 || v > 160;
  EXPECT_EQ(far_from_grey, 0);

  // An edge from dark to light on a block boundary, so that the photo keeps
  // it sharp, enlarged four times: it passes through greys rather than
  // jumping, without rings beside it, and both sides keep their level.
  const bytes enlarged = prepared_pixels(folder, painted(80, 50, [](int x, int) {
                                           const std::uint8_t v = x < 40 ? 20 : 230;
                                           return rgb{v, v, v};
                                         }));
  ASSERT_FALSE(enlarged.empty());
  // A Lanczos filter would ring to black and white beside the edge.
  int between = 0, darkest = 255, lightest = 0;
  for (int x = 0; x < kFrameWidth; ++x) {
    const int v = enlarged[(100 * kFrameWidth + x) * 3];
    between += v > 30 && v < 220;
    darkest = std::min(darkest, v);
    lightest = std::max(lightest, v);
  }
  EXPECT_GE(between, 4);
  EXPECT_GE(darkest, 8);
  EXPECT_LE(lightest, 242);
  EXPECT_NEAR(channel_mean(enlarged, 0, 0, 0, 140, 200), 20, 4);
  EXPECT_NEAR(channel_mean(enlarged, 0, 180, 0, 320, 200), 230, 4);
}

// Light, spread and colourfulness of a 320 by 200 picture.
double mean_light(const bytes& pixels) {
  double sum = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    sum += 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
  }
  return sum / (pixels.size() / 3);
}

double light_spread(const bytes& pixels) {
  const double mean = mean_light(pixels);
  double sum = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    const double light = 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
    sum += (light - mean) * (light - mean);
  }
  return std::sqrt(sum / (pixels.size() / 3));
}

double mean_colourfulness(const bytes& pixels) {
  double sum = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    const int high = std::max({pixels[i], pixels[i + 1], pixels[i + 2]});
    const int low = std::min({pixels[i], pixels[i + 1], pixels[i + 2]});
    sum += high - low;
  }
  return sum / (pixels.size() / 3);
}

struct tone_case {
  std::vector<std::string> options;
  double (*measure)(const bytes&);
  double least_change;  // negative: the measure must fall by at least this much
};

const tone_case kToneCases[] = {
    {{"--brightness", "30"}, mean_light, 20},
    {{"--brightness", "-30"}, mean_light, -20},
    {{"--contrast", "40"}, light_spread, 10},
    {{"--contrast", "-40"}, light_spread, -10},
    {{"--saturation", "0"}, mean_colourfulness, -50},
    {{"--saturation", "180"}, mean_colourfulness, 20},
    {{"--gamma", "1.8"}, mean_light, 15},
    {{"--gamma", "0.6"}, mean_light, -15},
};

TEST(Prepare, EachToneOptionMovesThePictureItsWay) {
  testing::temp_folder folder;
  // Mid tones of every hue, neither washed out nor full.
  const jpeg_recipe photo = painted(640, 400, [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(60 + x * 140 / 639),
               static_cast<std::uint8_t>(60 + y * 140 / 399),
               static_cast<std::uint8_t>(200 - x * 140 / 639)};
  });
  const bytes plain = prepared_pixels(folder, photo);
  ASSERT_FALSE(plain.empty());
  for (const tone_case& c : kToneCases) {
    const bytes toned = prepared_pixels(folder, photo, c.options);
    ASSERT_FALSE(toned.empty()) << c.options[0] << " " << c.options[1];
    const double change = c.measure(toned) - c.measure(plain);
    if (c.least_change > 0) {
      EXPECT_GE(change, c.least_change) << c.options[0] << " " << c.options[1];
    } else {
      EXPECT_LE(change, c.least_change) << c.options[0] << " " << c.options[1];
    }
  }
  EXPECT_LT(mean_colourfulness(prepared_pixels(folder, photo, {"--saturation", "0"})), 2);
}

// The marker segments before the scan: marker, then the segment's bytes
// after its length.
struct segment {
  std::uint8_t marker;
  bytes content;
};

std::vector<segment> header_segments(const bytes& jpeg) {
  std::vector<segment> segments;
  for (std::size_t i = 2; i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA;) {
    const std::size_t length = jpeg[i + 2] << 8 | jpeg[i + 3];
    if (length < 2 || i + 2 + length > jpeg.size()) break;
    segments.push_back({jpeg[i + 1], bytes(jpeg.begin() + i + 4, jpeg.begin() + i + 2 + length)});
    i += 2 + length;
  }
  return segments;
}

TEST(Prepare, WritesFullColourQuality95WithoutMetadata) {
  testing::temp_folder folder;
  jpeg_recipe recipe = gradient(900, 700);
  recipe.orientation = 6;
  const fs::path path = folder.path() / "photo.jpg";
  testing::write_file(path, testing::make_jpeg(recipe));
  const tool_result result = prepare(path);
  ASSERT_EQ(result.status, 0) << result.err;

  // libjpeg's own quality 95 tables, for comparison.
  jpeg_recipe reference = gradient(16, 16);
  reference.quality = 95;
  std::vector<bytes> reference_tables;
  for (const segment& s : header_segments(testing::make_jpeg(reference))) {
    if (s.marker == 0xDB) reference_tables.push_back(s.content);
  }
  ASSERT_FALSE(reference_tables.empty());

  std::vector<bytes> tables;
  bool frame_seen = false;
  for (const segment& s : header_segments(result.out)) {
    // JFIF's APP0 says only how to read the pixels; any other APPn or a
    // comment would be metadata.
    EXPECT_TRUE(s.marker == 0xE0 || s.marker < 0xE0 || s.marker > 0xEF) << int(s.marker);
    EXPECT_NE(s.marker, 0xFE) << "a comment";
    if (s.marker == 0xDB) tables.push_back(s.content);
    if (s.marker == 0xC0 || s.marker == 0xC1 || s.marker == 0xC2) {
      frame_seen = true;
      ASSERT_EQ(s.content.size(), 6u + 3 * 3) << "three components";
      EXPECT_EQ((s.content[1] << 8 | s.content[2]), kFrameHeight);
      EXPECT_EQ((s.content[3] << 8 | s.content[4]), kFrameWidth);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(s.content[6 + 3 * c + 1], 0x11) << "component " << c;
    }
  }
  EXPECT_TRUE(frame_seen);
  EXPECT_EQ(tables, reference_tables);
}

// --option=value is --option value: the same JPEG, the same refusals.
TEST(Prepare, TakesAValueAfterAnEqualsSign) {
  testing::temp_folder folder;
  const fs::path photo = folder.path() / "photo.jpg";
  testing::write_file(photo, testing::make_jpeg(gradient(640, 400)));
  const tool_result spaced = prepare(photo, {"--screen", "ntsc", "--crop", "240x200+10+20", "--brightness", "10", "--contrast", "-5",
                                             "--saturation", "120", "--gamma", "1.2"});
  const tool_result joined = prepare(photo, {"--screen=ntsc", "--crop=240x200+10+20", "--brightness=10", "--contrast=-5",
                                             "--saturation=120", "--gamma=1.2"});
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  EXPECT_EQ(joined.status, 0) << joined.err;
  EXPECT_TRUE(joined.out == spaced.out);
  const tool_result refused = prepare(photo, {"--gamma=0"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "prepare.sh: --gamma takes a number from 0.1 to 10, not '0'\n" + kUsage);
  const tool_result empty = prepare(photo, {"--brightness="});
  EXPECT_EQ(empty.err, "prepare.sh: --brightness takes a number from -100 to 100, not ''\n" + kUsage);
}

TEST(Prepare, TakesTheNumbersAtTheEndsOfTheirRanges) {
  testing::temp_folder folder;
  const jpeg_recipe photo = gradient(400, 300);
  const std::vector<std::string> accepted[] = {
      {"--brightness", "-100", "--contrast", "100"},
      {"--brightness", "100", "--contrast", "-100"},
      {"--saturation", "0", "--gamma", "0.1"},
      {"--saturation", "200", "--gamma", "10"},
      {"--brightness", "-12.5", "--contrast", "0.25", "--saturation", "99.9", "--gamma", "1.05"},
      {"--crop", "400x267+0+0"},
      {"--screen", "square", "--crop", "400x250+0+0"},
      {"--screen", "ntsc", "--crop", "360x300+40+0"},
      {"--crop", "1x1+399+299"},
      {"--gamma", "3", "--gamma", "1", "--"},
  };
  for (const std::vector<std::string>& options : accepted) {
    EXPECT_FALSE(prepared_pixels(folder, photo, options).empty())
        << options[0] << " " << options[1];
  }
}

TEST(Prepare, RefusesABadCommandLineBeforeAnyWork) {
  testing::temp_folder folder;
  const fs::path path = folder.path() / "photo.jpg";
  testing::write_file(path, testing::make_jpeg(gradient(400, 300)));
  const std::string photo = path.string();
  struct refusal {
    std::vector<std::string> args;
    std::string message;
  };
  const refusal refusals[] = {
      {{}, "takes one PHOTO, not 0"},
      {{photo, photo}, "takes one PHOTO, not 2"},
      {{"--sharpen", "2", photo}, "unknown option --sharpen"},
      {{"--gamma"}, "--gamma needs a value"},
      {{photo, "--gamma", "2"}, "takes one PHOTO, not 3"},
      {{"--brightness", "101", photo}, "--brightness takes a number from -100 to 100, not '101'"},
      {{"--brightness", "-100.5", photo},
       "--brightness takes a number from -100 to 100, not '-100.5'"},
      {{"--contrast", "200", photo}, "--contrast takes a number from -100 to 100, not '200'"},
      {{"--saturation", "-1", photo}, "--saturation takes a number from 0 to 200, not '-1'"},
      {{"--saturation", "201", photo}, "--saturation takes a number from 0 to 200, not '201'"},
      {{"--gamma", "0", photo}, "--gamma takes a number from 0.1 to 10, not '0'"},
      {{"--gamma", "10.01", photo}, "--gamma takes a number from 0.1 to 10, not '10.01'"},
      {{"--gamma", "1e0", photo}, "--gamma takes a number from 0.1 to 10, not '1e0'"},
      {{"--gamma", ".5", photo}, "--gamma takes a number from 0.1 to 10, not '.5'"},
      {{"--gamma", "2.", photo}, "--gamma takes a number from 0.1 to 10, not '2.'"},
      {{"--gamma", "1.2.3", photo}, "--gamma takes a number from 0.1 to 10, not '1.2.3'"},
      {{"--brightness", "--5", photo}, "--brightness takes a number from -100 to 100, not '--5'"},
      {{"--brightness", "5-", photo}, "--brightness takes a number from -100 to 100, not '5-'"},
      {{"--brightness", "", photo}, "--brightness takes a number from -100 to 100, not ''"},
      {{"--brightness", "ten", photo}, "--brightness takes a number from -100 to 100, not 'ten'"},
      {{"--crop", "400x250", photo}, "--crop takes WxH+X+Y in whole pixels, not '400x250'"},
      {{"--crop", "400x250+0", photo}, "--crop takes WxH+X+Y in whole pixels, not '400x250+0'"},
      {{"--crop", "400x250+0+0+0", photo},
       "--crop takes WxH+X+Y in whole pixels, not '400x250+0+0+0'"},
      {{"--crop", "400x250-1+0", photo}, "--crop takes WxH+X+Y in whole pixels, not '400x250-1+0'"},
      {{"--crop", "040x25+0+0", photo}, "--crop takes WxH+X+Y in whole pixels, not '040x25+0+0'"},
      {{"--crop", "4e2x250+0+0", photo}, "--crop takes WxH+X+Y in whole pixels, not '4e2x250+0+0'"},
      {{"--crop", "9999999999x250+0+0", photo},
       "--crop takes WxH+X+Y in whole pixels, not '9999999999x250+0+0'"},
      {{"--crop", "0x0+0+0", photo}, "--crop 0x0+0+0 is empty"},
      {{"--crop", "400x250+1+0", photo},
       "--crop 400x250+1+0 is not inside the upright photo, 400x300"},
      {{"--crop", "320x200+0+101", photo},
       "--crop 320x200+0+101 is not inside the upright photo, 400x300"},
      {{"--screen", "square", "--crop", "400x249+0+0", photo},
       "--crop 400x249+0+0 is not of the square screen's shape: 400 wide is 250 high"},
      {{"--screen=square", "--crop", "399x252+0+0", photo},
       "--crop 399x252+0+0 is not of the square screen's shape: 399 wide is 249 or 250 high"},
      {{"--crop", "400x250+0+0", photo},
       "--crop 400x250+0+0 is not of the pal screen's shape: 400 wide is 266 or 267 high"},
      {{"--screen", "ntsc", "--crop", "300x300+0+0", photo},
       "--crop 300x300+0+0 is not of the ntsc screen's shape: 300 wide is 250 high"},
      {{"--screen", "PAL", photo}, "--screen takes pal, ntsc or square, not 'PAL'"},
      {{"--screen", "", photo}, "--screen takes pal, ntsc or square, not ''"},
      {{"--screen", "pal"}, "takes one PHOTO, not 0"},
      {{photo, "--screen"}, "takes one PHOTO, not 2"},
      {{(folder.path() / "missing.jpg").string()},
       (folder.path() / "missing.jpg").string() + " is not a file that can be read"},
      {{folder.path().string()}, folder.path().string() + " is not a file that can be read"},
  };
  for (const refusal& r : refusals) {
    const tool_result result = testing::run_tool(TILECAST_PREPARE_SCRIPT, {}, r.args);
    EXPECT_EQ(result.status, 2) << r.message;
    EXPECT_EQ(result.err, "prepare.sh: " + r.message + "\n" + kUsage);
    EXPECT_TRUE(result.out.empty()) << r.message;
  }

  for (const char* help : {"-h", "--help"}) {
    const tool_result result = testing::run_tool(TILECAST_PREPARE_SCRIPT, {}, {help});
    EXPECT_EQ(result.status, 0) << help;
    EXPECT_EQ(result.err, "") << help;
    const std::string text(result.out.begin(), result.out.end());
    EXPECT_TRUE(text.starts_with("Makes PHOTO ready for tilecast")) << help << ": " << text;
    EXPECT_NE(text.find("\n" + kUsage), std::string::npos) << help;
  }
}

TEST(Prepare, WritesNothingForAFileThatIsNoPicture) {
  testing::temp_folder folder;
  const fs::path path = folder.path() / "notes.jpg";
  testing::write_file(path, testing::text_bytes("this is no JPEG\n"));
  const tool_result result = prepare(path);
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.ends_with("prepare.sh: cannot read the size of " + path.string() + "\n" + kUnreadable))
      << result.err;
  EXPECT_TRUE(result.out.empty());
}

TEST(Prepare, ReadsANameThatStartsWithADash) {
  testing::temp_folder folder;
  const bytes photo = testing::make_jpeg(gradient(400, 300));
  testing::write_file(folder.path() / "-photo.jpg", photo);
  testing::write_file(folder.path() / "photo.jpg", photo);
  const tool_result by_path = prepare(folder.path() / "photo.jpg");
  ASSERT_EQ(by_path.status, 0) << by_path.err;
  // From the photo's folder, so that the name goes in as it is.
  const tool_result dashed =
      testing::run_tool("/bin/sh", {},
                        {"-c", "cd \"$1\" && exec \"$2\" -- -photo.jpg", "sh",
                         folder.path().string(), TILECAST_PREPARE_SCRIPT});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(dashed.out, by_path.out);
}

// The prepared photo's pixels, 320 by 200; empty (and the test failed) if
// the script refused it.
bytes prepared_file(const fs::path& path) {
  const tool_result result = prepare(path);
  EXPECT_EQ(result.status, 0) << path << ": " << result.err;
  EXPECT_EQ(result.err, "") << path;
  if (result.status != 0 || result.out.empty()) return {};
  int width = 0, height = 0;
  bytes pixels = testing::decode_rgb(result.out, &width, &height);
  EXPECT_EQ(width, kFrameWidth) << path;
  EXPECT_EQ(height, kFrameHeight) << path;
  return pixels;
}

// The same photo in other colour spaces, each carrying its profile, must
// come out as the eye sees it: as the photo in sRGB does. Taken as sRGB
// numbers, a wide gamut photo comes out dull and a CMYK one as a negative.
TEST(Prepare, BringsAPhotoIntoSrgbThroughItsProfile) {
  testing::temp_folder folder;
  const bytes original = prepared_file(TILECAST_EXAMPLE_PHOTO);
  ASSERT_FALSE(original.empty());
  std::vector<testing::profiled_photo> photos = testing::profiled_photos(TILECAST_EXAMPLE_PHOTO, folder.path());
  // A CMYK file for print without a profile: the script's standard one,
  // Ghostscript's, is the one printers are assumed to take it in.
  const fs::path bare_cmyk = folder.path() / "bare-cmyk.jpg";
  ASSERT_EQ(testing::magick({TILECAST_EXAMPLE_PHOTO, "-profile", testing::kSrgbProfile, "-intent", "relative",
                             "-black-point-compensation", "-profile", testing::kPrintCmykProfile, "-strip",
                             "-quality", "95", bare_cmyk.string()}),
            "");
  photos.push_back({"CMYK without a profile", bare_cmyk});
  // Without black point compensation the print profile's black, far lighter
  // than the screen's, lifts every dark tone: a CMYK photo without a profile
  // then differs by about 8.6 instead of 2.0.
  const std::pair<std::string, double> kMost[] = {{"Adobe RGB", 4},  {"Display P3", 4}, {"ProPhoto RGB", 4.5},
                                                  {"CMYK", 8},       {"CMYK without a profile", 4}};
  for (const testing::profiled_photo& photo : photos) {
    const double most = std::find_if(std::begin(kMost), std::end(kMost),
                                     [&](const auto& m) { return m.first == photo.space; })->second;
    const double difference = testing::mean_delta_e(prepared_file(photo.path), original);
    std::printf("prepare.sh, %-22s mean colour difference to the sRGB photo's: %.2f\n", photo.space.c_str(),
                difference);
    EXPECT_GE(difference, 0) << photo.space;
    EXPECT_LT(difference, most) << photo.space;
  }
}

// A phone's HEIC, or an AVIF, carries its colour profile inside the file
// (an iPhone's Display P3); made here by libheif's encoder from the JPEG that
// carries the profile, it must come out as that JPEG does.
TEST(Prepare, BringsAHeicOrAnAvifIntoSrgbThroughItsProfile) {
  testing::temp_folder folder;
  const auto profile_of = [&](const fs::path& picture) {
    return testing::run_tool("/usr/bin/env", {}, {"convert", picture.string(), "icc:-"}).out;
  };
  int made = 0;
  for (const testing::profiled_photo& jpeg : testing::profiled_photos(TILECAST_EXAMPLE_PHOTO, folder.path())) {
    if (jpeg.space != "Adobe RGB" && jpeg.space != "Display P3") continue;
    const bytes profile = profile_of(jpeg.path);
    ASSERT_GT(profile.size(), 128u) << jpeg.space;
    const bytes from_jpeg = prepared_file(jpeg.path);
    ASSERT_FALSE(from_jpeg.empty()) << jpeg.space;
    for (const char* ending : {".heic", ".avif"}) {
      fs::path heif = jpeg.path;
      heif.replace_extension(ending);
      const std::string name = jpeg.space + " " + ending;
      const tool_result encoded = testing::run_tool(
          "/usr/bin/env", {}, {"heif-enc", "--quality", "90", jpeg.path.string(), "--output", heif.string()});
      ASSERT_EQ(encoded.status, 0) << name << ": " << encoded.err;
      // The file holds the profile itself, byte for byte: libheif's decoder
      // hands it back.
      const fs::path decoded = folder.path() / "decoded.png";
      const tool_result back =
          testing::run_tool("/usr/bin/env", {}, {"heif-convert", "--quiet", heif.string(), decoded.string()});
      ASSERT_EQ(back.status, 0) << name << ": " << back.err;
      EXPECT_TRUE(profile_of(decoded) == profile) << name;
      const double difference = testing::mean_delta_e(prepared_file(heif), from_jpeg);
      std::printf("prepare.sh, %-16s mean colour difference to the same JPEG's: %.2f\n", name.c_str(), difference);
      EXPECT_GE(difference, 0) << name;
      EXPECT_LT(difference, 2) << name;
      ++made;
    }
  }
  EXPECT_EQ(made, 4);
}

TEST(Prepare, KeepsAGreyPhotoGrey) {
  testing::temp_folder folder;
  jpeg_recipe grey = gradient(640, 400);
  grey.kind = testing::jpeg_kind::greyscale;
  const fs::path plain = folder.path() / "grey.jpg", profiled = folder.path() / "grey-profiled.jpg";
  testing::write_file(plain, testing::make_jpeg(grey));
  ASSERT_EQ(testing::magick({plain.string(), "-profile", "/usr/share/color/icc/ghostscript/sgray.icc", "-quality",
                             "95", profiled.string()}),
            "");
  for (const fs::path& photo : {plain, profiled}) {
    const bytes pixels = prepared_file(photo);
    ASSERT_FALSE(pixels.empty()) << photo;
    int coloured = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
      coloured += std::max({pixels[i], pixels[i + 1], pixels[i + 2]}) -
                      std::min({pixels[i], pixels[i + 1], pixels[i + 2]}) > 1;
    }
    EXPECT_EQ(coloured, 0) << photo;
    // Red rises from left to right; the grey photo keeps that in its light.
    EXPECT_GT(channel_mean(pixels, 1, 280, 0, 320, 200), channel_mean(pixels, 1, 0, 0, 40, 200) + 150) << photo;
  }
}

// ImageMagick's own readers: the same photo in another format comes out as
// its twin, a JPEG of the same pixels, does.
TEST(Prepare, TakesEveryFormatImageMagickReads) {
  testing::temp_folder folder;
  struct format_case {
    const char* format;
    std::vector<std::string> options;
  };
  const format_case kFormats[] = {
      {"png", {}},  {"webp", {"-define", "webp:lossless=true"}}, {"gif", {}}, {"tiff", {}},
      {"bmp", {}},  {"heic", {}},                                {"avif", {}},
  };
  for (const format_case& c : kFormats) {
    const fs::path photo = folder.path() / (std::string("photo.") + c.format);
    const fs::path twin = folder.path() / (std::string(c.format) + "-twin.jpg");
    std::vector<std::string> args = {TILECAST_EXAMPLE_PHOTO};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(photo.string());
    ASSERT_EQ(testing::magick(args), "") << c.format;
    ASSERT_EQ(testing::magick({photo.string(), "-sampling-factor", "1x1", "-quality", "95", twin.string()}), "")
        << c.format;
    const double difference = testing::mean_delta_e(prepared_file(photo), prepared_file(twin));
    EXPECT_GE(difference, 0) << c.format;
    EXPECT_LT(difference, 2) << c.format;
  }

  // An animation's first frame: a second one, black, changes nothing.
  const fs::path one = folder.path() / "one.gif", two = folder.path() / "two.gif";
  ASSERT_EQ(testing::magick({TILECAST_EXAMPLE_PHOTO, one.string()}), "");
  ASSERT_EQ(testing::magick({one.string(), "(", "+clone", "-fill", "black", "-colorize", "100", ")", two.string()}),
            "");
  const tool_result first = prepare(one), both = prepare(two);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_TRUE(both.out == first.out);
}

// A picture that ImageMagick may not hold whole here (Debian's limits: 16000
// pixels a side, and memory for less than 108 megapixels) and that cannot be
// read shrunk, as a JPEG can, is refused in words, with nothing on standard
// output: not the part ImageMagick had read when its memory ran out.
TEST(Prepare, RefusesAPictureBeyondImageMagicksLimitsInWords) {
  testing::temp_folder folder;
  const struct {
    const char* name;
    int width, height;
    std::string before, after;  // the photo's name in between
  } cases[] = {
      {"strip.png", 17000, 8, "prepare.sh: cannot read the size of ", "\n" + kUnreadable},
      {"big.png", 12000, 9000, "prepare.sh: ",
       ", 12000x9000, is more than ImageMagick's resource limits here let it hold\n"
       "prepare.sh: as a JPEG, it would be read shrunk; or make it smaller first\n"},
  };
  for (const auto& c : cases) {
    const fs::path photo = folder.path() / c.name;
    rgb_image plain{c.width, c.height, bytes(std::size_t{3} * c.width * c.height, 200)};
    testing::write_file(photo, encode_png(plain));
    plain = {};
    const tool_result result = prepare(photo);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_TRUE(result.out.empty()) << c.name << ": " << result.out.size() << " bytes";
    EXPECT_TRUE(result.err.ends_with(c.before + photo.string() + c.after)) << result.err;
    fs::remove(photo);
  }
}

// The screen is black around the picture: a transparent part is too, and a
// translucent one lies on black.
TEST(Prepare, PutsTransparentPartsOnBlack) {
  testing::temp_folder folder;
  const fs::path photo = folder.path() / "framed.png";
  // Light blue in a transparent frame: opaque on the left, a quarter opaque
  // on the right.
  ASSERT_EQ(testing::magick({"-size", "640x400", "xc:#3080c0", "(", "-size", "640x400", "xc:black", "-fill", "white",
                             "-draw", "rectangle 80,50 319,349", "-fill", "gray(25%)", "-draw",
                             "rectangle 320,50 559,349", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
                             photo.string()}),
            "");
  const bytes pixels = prepared_file(photo);
  ASSERT_FALSE(pixels.empty());
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_LT(channel_mean(pixels, channel, 0, 0, 30, 20), 4) << channel;
    EXPECT_LT(channel_mean(pixels, channel, 290, 180, 320, 200), 4) << channel;
  }
  EXPECT_NEAR(channel_mean(pixels, 2, 60, 40, 140, 160), 0xc0, 4);
  EXPECT_NEAR(channel_mean(pixels, 2, 180, 40, 260, 160), 0xc0 / 4, 6);
}

// The recipes' page spells out the command that the script runs for the
// example; run as written, it gives the same bytes.
TEST(Prepare, RunsTheCommandTheReadmeShows) {
  const bytes readme = testing::read_file(fs::path(TILECAST_SOURCE_DIR) / "docs" / "recipes.md");
  const std::string text(readme.begin(), readme.end());
  const std::size_t start = text.find("    convert examples/grace_hopper.jpg ");
  ASSERT_NE(start, std::string::npos);
  std::string command = text.substr(start, text.find("\n\n", start) - start);
  for (std::size_t at; (at = command.find("\\\n")) != std::string::npos;) command.erase(at, 2);

  const tool_result shown = testing::run_tool(
      "/bin/sh", {}, {"-c", "cd \"$1\" && " + command, "sh", TILECAST_SOURCE_DIR});
  ASSERT_EQ(shown.status, 0) << command << "\n" << shown.err;
  const tool_result prepared = prepare(TILECAST_EXAMPLE_PHOTO);
  ASSERT_EQ(prepared.status, 0) << prepared.err;
  EXPECT_EQ(shown.out, prepared.out) << command;
}

}  // namespace
}  // namespace tilecast
