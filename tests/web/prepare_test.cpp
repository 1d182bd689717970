// The page's photo preparation against the native tools: run in headless
// Chromium as the page runs it, its tone must be ImageMagick's for the same
// numbers, its JPEG libjpeg's for the same pixels, its photo upright and
// shrunk by averaging. `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "view/png_encoder.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::rgb;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

std::string site() {
  const char* dir = std::getenv("TILECAST_WEB_SITE");
  return dir != nullptr ? dir : TILECAST_WEB_SITE_DEFAULT;
}

// The modules that need no browser, in node's own test runner.
TEST(WebModules, PassTheirNodeTests) {
  testing::tool_run run;
  run.args = {"node", "--test", TILECAST_WEB_TESTS "/modules_test.mjs"};
  const testing::tool_result result = testing::run_tool("/usr/bin/env", run);
  EXPECT_EQ(result.status, 0) << std::string(result.out.begin(), result.out.end()) << result.err;
}

using pixel_rule = rgb (*)(int, int);

// A PNG of `width` by `height` pixels, without any colour space chunk.
bytes png_of(int width, int height, pixel_rule pixel) {
  rgb_image image{width, height, {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const rgb p = pixel(x, y);
      image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    }
  }
  return encode_png(image);
}

std::uint8_t level(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// Every hue at every lightness, and greys along the top.
rgb colour_field(int x, int y) {
  if (y < 20) return {level(x * 255.0 / 319), level(x * 255.0 / 319), level(x * 255.0 / 319)};
  return {level(x * 255.0 / 319), level((y - 20) * 255.0 / 179), level(255 - (x + y) * 255.0 / 519)};
}

rgb checkerboard(int x, int y) {
  const std::uint8_t v = (x + y) % 2 ? 255 : 0;
  return {v, v, v};
}

rgb left_black(int x, int) {
  const std::uint8_t v = x < 20 ? 0 : 255;
  return {v, v, v};
}

// Stored 200 wide and 320 high, red above blue; with EXIF orientation 6
// (turn a quarter clockwise to show it), upright it is blue left, red right.
bytes sideways_photo() {
  testing::jpeg_recipe recipe = testing::sized_recipe(kHeight, kWidth);
  recipe.pixel = [](int, int y) { return y < kWidth / 2 ? rgb{230, 20, 20} : rgb{20, 20, 230}; };
  const bytes jpeg = testing::make_jpeg(recipe);
  // APP1 "Exif", a big-endian TIFF header and one IFD entry: orientation
  // (0x0112), a SHORT, count 1, value 6.
  const bytes exif = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0x00, 0x2A,
                      0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01, 0x12, 0x00, 0x03, 0x00, 0x00,
                      0x00, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  bytes out(jpeg.size() + exif.size());
  std::copy(jpeg.begin(), jpeg.begin() + 2, out.begin());  // the start of image
  std::copy(exif.begin(), exif.end(), out.begin() + 2);
  std::copy(jpeg.begin() + 2, jpeg.end(), out.begin() + 2 + static_cast<long>(exif.size()));
  return out;
}

struct job {
  std::string photo_file;
  bytes photo;
  std::vector<std::string> fragments;
};

// The tone settings and the ImageMagick options that mean the same.
struct tone_case {
  const char* fragment;
  const char* brightness_contrast;
  const char* saturation;
  const char* gamma;
};

const tone_case kToneCases[] = {
    {"brightness=20", "20x0", "100", "1"},
    {"brightness=-30&contrast=40", "-30x40", "100", "1"},
    {"contrast=-60", "0x-60", "100", "1"},
    {"saturation=150", "0x0", "150", "1"},
    {"saturation=40", "0x0", "40", "1"},
    {"saturation=0", "0x0", "0", "1"},
    {"gamma=1.6", "0x0", "100", "1.6"},
    {"gamma=0.5", "0x0", "100", "0.5"},
    {"brightness=15&contrast=-20&saturation=130&gamma=1.2", "15x-20", "130", "1.2"},
    {"brightness=-10&contrast=100&saturation=200&gamma=0.3", "-10x100", "200", "0.3"},
};

// The samples of a binary PPM without comments: after its three numbers.
bytes ppm_samples(const bytes& ppm) {
  std::size_t at = 0;
  for (int lines = 0; at < ppm.size() && lines < 3; ++at) lines += ppm[at] == '\n';
  return bytes(ppm.begin() + static_cast<long>(at), ppm.end());
}

enum job_number { kTone, kSideways, kChecker, kEnlarged };

// The preparation, driven once for all jobs.
class Preparation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    std::vector<job> jobs(4);
    jobs[kTone] = {"field.png", png_of(kWidth, kHeight, colour_field), {""}};
    for (const tone_case& c : kToneCases) jobs[kTone].fragments.push_back(c.fragment);
    jobs[kSideways] = {"sideways.jpg", sideways_photo(), {""}};
    jobs[kChecker] = {"checker.png", png_of(1600, 1000, checkerboard), {"", "crop=800x500+3+1"}};
    jobs[kEnlarged] = {"small.png", png_of(40, 25, left_black), {""}};
    std::string list = "[";
    for (const job& j : jobs) {
      const std::filesystem::path file = folder_->path() / j.photo_file;
      testing::write_file(file, j.photo);
      list += std::string(list.size() > 1 ? "," : "") + "{\"photo\":\"" + file.string() + "\",\"fragments\":[";
      for (std::size_t i = 0; i < j.fragments.size(); ++i) list += (i ? ",\"" : "\"") + j.fragments[i] + "\"";
      list += "]}";
    }
    list += "]";
    testing::write_file(folder_->path() / "jobs.json", bytes(list.begin(), list.end()));
    testing::tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_prepare.mjs", site(), (folder_->path() / "out").string(),
                  (folder_->path() / "jobs.json").string()};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", drive));
    inputs_ = new std::vector<job>(std::move(jobs));
  }

  static void TearDownTestSuite() {
    delete drive_;
    delete inputs_;
    delete folder_;
  }

  void SetUp() override { ASSERT_EQ(drive_->status, 0) << drive_->err; }

  static std::filesystem::path out(int j) { return folder_->path() / "out" / std::to_string(j); }

  static std::string photo_json(int j) {
    const bytes text = testing::read_file(out(j) / "photo.json");
    return std::string(text.begin(), text.end());
  }

  // Setting n's prepared pixels, red, green, blue, 320 by 200.
  static bytes prepared(int j, int n) {
    const bytes samples = ppm_samples(testing::read_file(out(j) / (std::to_string(n) + ".ppm")));
    EXPECT_EQ(samples.size(), std::size_t{kWidth} * kHeight * 3) << "job " << j << ", setting " << n;
    return samples;
  }

  static bytes jpeg(int j, int n) { return testing::read_file(out(j) / (std::to_string(n) + ".jpg")); }

  static testing::temp_folder* folder_;
  static testing::tool_result* drive_;
  static std::vector<job>* inputs_;
};

testing::temp_folder* Preparation::folder_ = nullptr;
testing::tool_result* Preparation::drive_ = nullptr;
std::vector<job>* Preparation::inputs_ = nullptr;

struct difference {
  int largest = 0;
  double mean = 0;
};

difference compare(const bytes& a, const bytes& b) {
  difference d;
  if (a.size() != b.size() || a.empty()) return {256, 256};
  long total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int step = std::abs(int{a[i]} - int{b[i]});
    d.largest = std::max(d.largest, step);
    total += step;
  }
  d.mean = static_cast<double>(total) / static_cast<double>(a.size());
  return d;
}

TEST_F(Preparation, ToneMeansWhatImageMagickMeans) {
  const bytes& photo = (*inputs_)[kTone].photo;
  // At 320 by 200 the crop and resize change nothing.
  const bytes original = prepared(kTone, 0);
  rgb_image field{kWidth, kHeight, {}};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const rgb p = colour_field(x, y);
      field.pixels.insert(field.pixels.end(), p.begin(), p.end());
    }
  EXPECT_TRUE(original == field.pixels) << "the neutral preparation of a 320x200 photo changed it";

  for (std::size_t n = 0; n < std::size(kToneCases); ++n) {
    const tone_case& c = kToneCases[n];
    const testing::tool_result magick = testing::run_tool(
        "/usr/bin/env", photo,
        {"convert", "png:-", "-brightness-contrast", c.brightness_contrast, "-modulate",
         std::string("100,") + c.saturation, "-gamma", c.gamma, "-strip", "ppm:-"});
    ASSERT_EQ(magick.status, 0) << magick.err;
    // ImageMagick keeps 16 bits a sample between its steps, the page a double.
    const difference d = compare(prepared(kTone, static_cast<int>(n) + 1), ppm_samples(magick.out));
    EXPECT_LE(d.largest, 2) << c.fragment;
    EXPECT_LT(d.mean, 0.1) << c.fragment;
    // And the change is one: no setting here leaves the picture as it was.
    EXPECT_GT(compare(prepared(kTone, static_cast<int>(n) + 1), original).mean, 1.0) << c.fragment;
  }
}

// Marker after marker up to the scan: the segments' kinds.
std::vector<int> markers_before_scan(const bytes& jpeg) {
  std::vector<int> kinds;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const int kind = jpeg[at + 1];
    kinds.push_back(kind);
    if (kind == 0xDA) break;
    at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  return kinds;
}

TEST_F(Preparation, JpegIsLibjpegsAt444Quality95) {
  for (std::size_t n = 0; n <= std::size(kToneCases); ++n) {
    const bytes pixels = prepared(kTone, static_cast<int>(n));
    ASSERT_EQ(pixels.size(), std::size_t{kWidth} * kHeight * 3);
    testing::jpeg_recipe recipe = testing::sized_recipe(kWidth, kHeight);
    recipe.quality = 95;
    recipe.full_chroma = true;
    recipe.pixel = [&pixels](int x, int y) {
      const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 3;
      return rgb{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const bytes made = jpeg(kTone, static_cast<int>(n));
    EXPECT_TRUE(made == testing::make_jpeg(recipe)) << "setting " << n << ": " << made.size() << " bytes";
  }
  // SOI's successors: the JFIF header, tables, the frame, the scan; nothing else.
  const std::vector<int> expected = {0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA};
  EXPECT_EQ(markers_before_scan(jpeg(kTone, 0)), expected);
}

// The mean and the spread of one sample (0 red, 1 green, 2 blue) over a
// part of the picture.
struct spread {
  double mean = 0;
  double deviation = 0;
};

spread measure(const bytes& pixels, int channel, int x0 = 0, int x1 = kWidth) {
  double sum = 0, squares = 0;
  int count = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double v = pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3 + channel];
      sum += v;
      squares += v * v;
      ++count;
    }
  }
  const double mean = sum / count;
  return {mean, std::sqrt(std::max(0.0, squares / count - mean * mean))};
}

TEST_F(Preparation, SidewaysPhotoComesOutUpright) {
  EXPECT_NE(photo_json(kSideways).find("\"width\":320,\"height\":200"), std::string::npos) << photo_json(kSideways);
  const bytes pixels = prepared(kSideways, 0);
  ASSERT_FALSE(pixels.empty());
  const spread left_red = measure(pixels, 0, 0, 140), left_blue = measure(pixels, 2, 0, 140);
  const spread right_red = measure(pixels, 0, 180, 320), right_blue = measure(pixels, 2, 180, 320);
  EXPECT_GT(left_blue.mean, 200);
  EXPECT_LT(left_red.mean, 50);
  EXPECT_GT(right_red.mean, 200);
  EXPECT_LT(right_blue.mean, 50);
}

TEST_F(Preparation, ShrinksByAveraging) {
  // A pixel picked here and there from a one-pixel checkerboard is black or
  // white; an average is grey.
  for (int n : {0, 1}) {
    const spread grey = measure(prepared(kChecker, n), 1);
    EXPECT_NEAR(grey.mean, 127.5, 4) << "setting " << n;
    EXPECT_LT(grey.deviation, 8) << "setting " << n;
  }
}

TEST_F(Preparation, EnlargesSmoothly) {
  // 40 by 25, black up to column 20: eight times as wide, the edge is a ramp
  // of greys, not one step.
  const bytes pixels = prepared(kEnlarged, 0);
  ASSERT_FALSE(pixels.empty());
  int greys = 0;
  for (int x = 0; x < kWidth; ++x) {
    const int v = pixels[(100 * kWidth + x) * 3];
    greys += v > 10 && v < 245;
  }
  EXPECT_GE(greys, 3);
}

}  // namespace
}  // namespace tilecast
