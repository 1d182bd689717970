// The page's photo preparation against the native tools: run in headless
// Chromium as the page runs it, its tone must be ImageMagick's for the same
// numbers, its JPEG libjpeg's for the same pixels, its photo upright and
// shrunk by averaging. `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/colour_difference.h"
#include "support/colour_photos.h"
#include "support/files.h"
#include "support/png_reader.h"
#include "support/jpeg_maker.h"
#include "support/round_disc.h"
#include "support/run_tool.h"
#include "support/source_versions.h"
#include "view/png_encoder.h"
#include "web/driver_json.h"
#include "web/page_results.h"
#include "web/web_site.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::rgb;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// The modules that need no browser, in node's own test runner.
TEST(WebModules, PassTheirNodeTests) {
  testing::tool_run run;
  run.args = {"node", "--test", TILECAST_WEB_TESTS "/modules_test.mjs", TILECAST_WEB_TESTS "/store_test.mjs",
              TILECAST_WEB_TESTS "/protocol_test.mjs", TILECAST_WEB_TESTS "/shape_test.mjs"};
  run.env = {"TILECAST_WEB_SITE=" + testing::web_site(), std::string("TILECAST_EXECUTABLE=") + TILECAST_EXECUTABLE};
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

rgb colour_field_640(int x, int y) { return colour_field(x / 2, y / 2); }

rgb checkerboard(int x, int y) {
  const std::uint8_t v = (x + y) % 2 ? 255 : 0;
  return {v, v, v};
}

rgb left_black(int x, int) {
  const std::uint8_t v = x < 20 ? 0 : 255;
  return {v, v, v};
}

// The JPEG with EXIF orientation 6: turn a quarter clockwise to show it.
bytes with_orientation_6(const bytes& jpeg) {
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

// Stored 200 wide and 320 high, red above blue; with EXIF orientation 6,
// upright it is blue left, red right.
bytes sideways_photo() {
  testing::jpeg_recipe recipe = testing::sized_recipe(kHeight, kWidth);
  recipe.pixel = [](int, int y) { return y < kWidth / 2 ? rgb{230, 20, 20} : rgb{20, 20, 230}; };
  return with_orientation_6(testing::make_jpeg(recipe));
}

struct job {
  std::string photo_file;
  bytes photo;
  std::vector<std::string> fragments;
  int decodes = 1;  // in the same worker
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

// Settings for the example photo, each as the page's fragment and as
// examples/prepare.sh's options.
struct recipe_case {
  const char* fragment;
  std::vector<std::string> options;
};

const recipe_case kRecipeCases[] = {
    {"", {}},
    {"brightness=20&contrast=10&saturation=130&gamma=1.2",
     {"--brightness", "20", "--contrast", "10", "--saturation", "130", "--gamma", "1.2"}},
    {"crop=256x171+100+200&gamma=0.8", {"--crop", "256x171+100+200", "--gamma", "0.8"}},
    {"screen=square&crop=160x100+200+250&saturation=40",
     {"--screen", "square", "--crop", "160x100+200+250", "--saturation", "40"}},
    {"screen=ntsc", {"--screen", "ntsc"}},
};

// The example photo in other colour spaces, each with its profile, and its
// thresholds: the inks of CMYK for printing cannot hold all of an sRGB
// photo's colours (the page's round trip through them loses 4.9).
const std::pair<std::string, double> kProfiledMost[] = {
    {"Adobe RGB", 5}, {"Display P3", 5}, {"ProPhoto RGB", 5.5}, {"CMYK", 6}};

// JPEGs made for printing from the example photo, Photoshop's inverted
// inks with an Adobe segment, stored as YCCK as ImageMagick writes them
// (libjpeg's default for CMYK) or as plain CMYK: through a profile they
// carry, or through Ghostscript's default one and then stripped of it, as a
// print shop's file may come; and one stored turned, with an EXIF
// orientation.
struct cmyk_case {
  const char* name;
  const char* profile;  // the one the inks are made for
  bool keep_profile;
  bool sideways;        // stored a quarter turn anticlockwise, EXIF 6
  bool plain;           // CMYK, not YCCK
};

const cmyk_case kCmykCases[] = {
    {"YCCK with its profile", testing::kCmykProfile, true, false, false},
    {"YCCK without a profile", testing::kPrintCmykProfile, false, false, false},
    {"YCCK stored turned, with its profile", testing::kCmykProfile, true, true, false},
    {"CMYK with its profile", testing::kCmykProfile, true, false, true},
    {"CMYK without a profile", testing::kPrintCmykProfile, false, false, true},
};

// Pictures in other formats, each beside its twin: a JPEG of the same pixels.
struct format_case {
  const char* format;
  std::vector<std::string> options;  // ImageMagick's, for writing it
};

const format_case kFormats[] = {
    {"png", {}}, {"webp", {"-define", "webp:lossless=true"}}, {"gif", {}}};

enum job_number { kTone, kSideways, kChecker, kEnlarged, kRecipe, kProfiled, kFormatted = kProfiled + 4,
                  kTransparent = kFormatted + 2 * std::size(kFormats), kCmyk,
                  kJobCount = kCmyk + std::size(kCmykCases) };

// The preparation, driven once for all jobs.
class Preparation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    std::vector<job> jobs(kJobCount);
    // With square pixels, a 320 by 200 photo is its own crop.
    jobs[kTone] = {"field.png", png_of(kWidth, kHeight, colour_field), {"screen=square"}};
    for (const tone_case& c : kToneCases) jobs[kTone].fragments.push_back(std::string("screen=square&") + c.fragment);
    jobs[kSideways] = {"sideways.jpg", sideways_photo(), {""}};
    jobs[kChecker] = {"checker.png", png_of(1600, 1000, checkerboard), {"", "crop=800x500+3+1"}};
    jobs[kEnlarged] = {"small.png", png_of(40, 25, left_black), {""}};
    jobs[kRecipe] = {"example.jpg", testing::read_file(TILECAST_EXAMPLE_PHOTO), {}};
    for (const recipe_case& c : kRecipeCases) jobs[kRecipe].fragments.push_back(c.fragment);
    const std::vector<testing::profiled_photo> profiled =
        testing::profiled_photos(TILECAST_EXAMPLE_PHOTO, folder_->path());
    for (std::size_t i = 0; i < profiled.size(); ++i) {
      jobs[kProfiled + i] = {"profiled-" + std::to_string(i) + ".jpg", testing::read_file(profiled[i].path), {""}};
    }
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
      const format_case& c = kFormats[i];
      const std::filesystem::path photo = folder_->path() / (std::string("format.") + c.format);
      const std::filesystem::path twin = folder_->path() / (std::string(c.format) + "-twin.jpg");
      std::vector<std::string> args = {TILECAST_EXAMPLE_PHOTO};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back(photo.string());
      EXPECT_EQ(testing::magick(args), "") << c.format;
      EXPECT_EQ(testing::magick({photo.string(), "-sampling-factor", "1x1", "-quality", "95", twin.string()}), "");
      jobs[kFormatted + 2 * i] = {photo.filename().string(), testing::read_file(photo), {""}};
      jobs[kFormatted + 2 * i + 1] = {twin.filename().string(), testing::read_file(twin), {""}};
    }
    // Light blue in a transparent frame: opaque on the left, a quarter
    // opaque on the right.
    const std::filesystem::path framed = folder_->path() / "framed-source.png";
    EXPECT_EQ(testing::magick({"-size", "640x400", "xc:#3080c0", "(", "-size", "640x400", "xc:black", "-fill",
                               "white", "-draw", "rectangle 80,50 319,349", "-fill", "gray(25%)", "-draw",
                               "rectangle 320,50 559,349", ")", "-alpha", "off", "-compose", "CopyOpacity",
                               "-composite", framed.string()}),
              "");
    jobs[kTransparent] = {"framed.png", testing::read_file(framed), {""}};
    for (std::size_t i = 0; i < std::size(kCmykCases); ++i) {
      const cmyk_case& c = kCmykCases[i];
      const std::filesystem::path made = folder_->path() / ("cmyk-made-" + std::to_string(i) + ".jpg");
      std::vector<std::string> args = {TILECAST_EXAMPLE_PHOTO};
      if (c.sideways) args.insert(args.end(), {"-rotate", "-90"});
      args.insert(args.end(), {"-profile", testing::kSrgbProfile, "-intent", "relative", "-black-point-compensation",
                               "-profile", c.profile});
      if (!c.keep_profile) args.push_back("-strip");
      args.insert(args.end(), {"-quality", "95", made.string()});
      EXPECT_EQ(testing::magick(args), "") << c.name;
      const bytes jpeg = c.plain ? testing::recoded_as_plain_cmyk(testing::read_file(made)) : testing::read_file(made);
      // Adobe's segment says how the four components are stored: its
      // transform, after "Adobe", the version and two flags, is 2 for YCCK,
      // 0 for CMYK.
      const std::string adobe = "Adobe";
      const auto at = std::search(jpeg.begin(), jpeg.end(), adobe.begin(), adobe.end());
      EXPECT_TRUE(jpeg.end() - at >= 12 && at[11] == (c.plain ? 0 : 2)) << c.name;
      jobs[kCmyk + i] = {"cmyk-" + std::to_string(i) + ".jpg", c.sideways ? with_orientation_6(jpeg) : jpeg, {""}, 3};
    }
    std::string list = "[";
    for (const job& j : jobs) {
      const std::filesystem::path file = folder_->path() / j.photo_file;
      testing::write_file(file, j.photo);
      list += std::string(list.size() > 1 ? "," : "") + "{\"photo\":\"" + file.string() + "\",\"fragments\":[";
      for (std::size_t i = 0; i < j.fragments.size(); ++i) list += (i ? ",\"" : "\"") + j.fragments[i] + "\"";
      list += "],\"decodes\":" + std::to_string(j.decodes) + "}";
    }
    list += "]";
    testing::write_file(folder_->path() / "jobs.json", bytes(list.begin(), list.end()));
    testing::tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_prepare.mjs", testing::web_site(), (folder_->path() / "out").string(),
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

  static testing::driver_json photo_json(int j) { return testing::read_driver_json(out(j) / "photo.json"); }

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
  // At 320 by 200, with square pixels, the crop and resize change nothing.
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
  EXPECT_EQ(photo_json(kSideways)["width"], 320) << photo_json(kSideways);
  EXPECT_EQ(photo_json(kSideways)["height"], 200) << photo_json(kSideways);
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

// The browser's colour management brings a photo into sRGB through its
// profile: it comes out as the same photo in sRGB does.
TEST_F(Preparation, BringsAPhotoIntoSrgbThroughItsProfile) {
  const bytes original = prepared(kRecipe, 0);  // the example photo, sRGB, with the defaults
  for (std::size_t i = 0; i < std::size(kProfiledMost); ++i) {
    const auto& [space, most] = kProfiledMost[i];
    const double difference = testing::mean_delta_e(prepared(kProfiled + static_cast<int>(i), 0), original);
    std::printf("the page, %-12s mean colour difference to the sRGB photo's: %.2f\n", space.c_str(), difference);
    EXPECT_GE(difference, 0) << space;
    EXPECT_LT(difference, most) << space;
  }
}

// A JPEG made for printing comes through its inks' profile (or, without
// one, the standard profile) into sRGB as prepare.sh brings it: the same
// colour engine, intent and black point, and the same crop, shrink and tone
// after it.
TEST_F(Preparation, BringsCmykIntoSrgbAsTheRecipeDoes) {
  const std::filesystem::path record = std::filesystem::path(testing::web_site()).parent_path() / "lcms2" /
                                       "source-versions";
  const std::vector<testing::library_source> sources = testing::read_source_versions(record);
  ASSERT_EQ(sources.size(), 1u) << record;
  EXPECT_EQ(sources[0].package, "lcms2");
  const std::string versions = testing::describe_sources(sources, "page's CMYK decoder");
  for (std::size_t i = 0; i < std::size(kCmykCases); ++i) {
    const int j = kCmyk + static_cast<int>(i);
    const std::filesystem::path photo = folder_->path() / (*inputs_)[j].photo_file;
    const testing::tool_result recipe = testing::run_tool("/bin/sh", {}, {TILECAST_PREPARE_SCRIPT, photo.string()});
    ASSERT_EQ(recipe.status, 0) << recipe.err;
    int width = 0, height = 0;
    const bytes from_recipe = testing::decode_rgb(recipe.out, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    const double difference = testing::mean_delta_e(prepared(j, 0), from_recipe);
    std::printf("the page, %-40s mean colour difference to prepare.sh's: %.2f\n", kCmykCases[i].name, difference);
    EXPECT_GE(difference, 0) << kCmykCases[i].name;
    EXPECT_LT(difference, 3) << kCmykCases[i].name << "; " << versions;
  }
}

// The CMYK decoder and the standard profile are fetched once for the
// worker's life, the decoder only for a photo made for printing, the
// profile only for one without its own: each photo here was decoded three
// times in one worker.
TEST_F(Preparation, FetchesTheCmykDecoderOnceAndOnlyForCmyk) {
  const auto fetches = [](int j, const std::string& file) {
    const std::vector<std::string> fetched = testing::texts_of(testing::read_driver_json(out(j) / "fetched.json"));
    return std::count(fetched.begin(), fetched.end(), file);
  };
  for (std::size_t i = 0; i < std::size(kCmykCases); ++i) {
    const int j = kCmyk + static_cast<int>(i);
    EXPECT_EQ(fetches(j, "tilecast_cmyk.wasm"), 1) << kCmykCases[i].name;
    EXPECT_EQ(fetches(j, "tilecast_cmyk.mjs"), 1) << kCmykCases[i].name;
    EXPECT_EQ(fetches(j, "default_cmyk.icc"), kCmykCases[i].keep_profile ? 0 : 1) << kCmykCases[i].name;
  }
  for (const int j : {int{kRecipe}, int{kProfiled}, int{kFormatted}}) {
    EXPECT_EQ(fetches(j, "tilecast_cmyk.wasm"), 0) << (*inputs_)[j].photo_file;
    EXPECT_EQ(fetches(j, "default_cmyk.icc"), 0) << (*inputs_)[j].photo_file;
  }
}

TEST_F(Preparation, TakesEveryPictureTheBrowserDraws) {
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    const int photo = kFormatted + 2 * static_cast<int>(i);
    const double difference = testing::mean_delta_e(prepared(photo, 0), prepared(photo + 1, 0));
    EXPECT_GE(difference, 0) << kFormats[i].format;
    EXPECT_LT(difference, 2) << kFormats[i].format;
  }
}

// The screen is black around the picture: a transparent part is too, and a
// translucent one lies on black.
TEST_F(Preparation, PutsTransparentPartsOnBlack) {
  const bytes pixels = prepared(kTransparent, 0);
  ASSERT_FALSE(pixels.empty());
  const auto mean = [&](int channel, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3 + channel];
    return sum / ((x1 - x0) * (y1 - y0));
  };
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_LT(mean(channel, 0, 0, 30, 20), 4) << channel;
    EXPECT_LT(mean(channel, 290, 180, 320, 200), 4) << channel;
  }
  EXPECT_NEAR(mean(2, 60, 40, 140, 160), 0xc0, 4);
  EXPECT_NEAR(mean(2, 180, 40, 260, 160), 0xc0 / 4, 6);
}

// The same numbers give the same look: the page's prepared photo and the
// recipe's differ only as their resizing filters (the browser's against
// Lanczos) and JPEG's rounding make them, far less than the settings do.
TEST_F(Preparation, LooksAsTheRecipeMakesIt) {
  const std::filesystem::path photo = folder_->path() / "example.jpg";
  std::vector<bytes> page_pixels;
  for (std::size_t n = 0; n < std::size(kRecipeCases); ++n) {
    std::vector<std::string> args = {TILECAST_PREPARE_SCRIPT};
    args.insert(args.end(), kRecipeCases[n].options.begin(), kRecipeCases[n].options.end());
    args.push_back(photo.string());
    const testing::tool_result recipe = testing::run_tool("/bin/sh", {}, args);
    ASSERT_EQ(recipe.status, 0) << recipe.err;
    int width = 0, height = 0;
    const bytes from_recipe = testing::decode_rgb(recipe.out, &width, &height);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    page_pixels.push_back(prepared(kRecipe, static_cast<int>(n)));
    const difference d = compare(page_pixels.back(), from_recipe);
    std::printf("%-55s page against prepare.sh: mean %.2f\n", kRecipeCases[n].fragment, d.mean);
    EXPECT_LT(d.mean, 4.0) << kRecipeCases[n].fragment;
  }
  for (std::size_t n = 1; n < page_pixels.size(); ++n) {
    EXPECT_GT(compare(page_pixels[n], page_pixels[0]).mean, 12.0) << kRecipeCases[n].fragment;
  }
}

}  // namespace
}  // namespace tilecast

namespace tilecast {
namespace {

// The page's preparation as a person uses it, driven once: see
// drive_prepared_page.mjs for the steps.
class PreparedPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    testing::write_file(folder_->path() / "sideways.jpg", sideways_photo());
    // 12 megapixels, with detail everywhere, as a camera's.
    testing::jpeg_recipe big = testing::sized_recipe(4000, 3000);
    big.pixel = [](int x, int y) {
      return rgb{static_cast<std::uint8_t>(x / 16 + (x * y) % 7), static_cast<std::uint8_t>(y / 12),
                 static_cast<std::uint8_t>((x ^ y) & 0xFF)};
    };
    testing::write_file(folder_->path() / "big.jpg", testing::make_jpeg(big));
    // A screenshot, as a PNG; and the start of a HEIC file, as an iPhone
    // writes them, which no browser can draw.
    testing::write_file(folder_->path() / "screenshot.png", png_of(640, 400, colour_field_640));
    bytes heic = {0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'};
    heic.resize(4096, 0x5a);
    testing::write_file(folder_->path() / "IMG_0001.HEIC", heic);
    testing::write_file(folder_->path() / "disc.jpg", testing::make_jpeg(testing::disc_photo()));
    testing::tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_prepared_page.mjs", testing::web_site(), (folder_->path() / "out").string(),
                  TILECAST_EXAMPLE_PHOTO, (folder_->path() / "sideways.jpg").string(),
                  (folder_->path() / "big.jpg").string(), (folder_->path() / "screenshot.png").string(),
                  (folder_->path() / "IMG_0001.HEIC").string(), (folder_->path() / "disc.jpg").string()};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", drive));
    // The page's picture for the README (docs/web_page.png).
    if (const char* screenshot = std::getenv("TILECAST_WEB_PREPARED_SCREENSHOT")) {
      testing::write_file(screenshot, testing::read_file(out() / "page.png"));
    }
  }

  static void TearDownTestSuite() {
    delete drive_;
    delete folder_;
  }

  void SetUp() override { ASSERT_EQ(drive_->status, 0) << drive_->err; }

  static std::filesystem::path out() { return folder_->path() / "out"; }

  static std::string text(const std::filesystem::path& file) {
    const bytes content = testing::read_file(file);
    return std::string(content.begin(), content.end());
  }

  // What result.json says of `step`.
  static testing::driver_json step(const std::string& name) { return result()[name]; }
  static testing::driver_json result() { return testing::read_driver_json(out() / "result.json"); }

  static testing::png_picture picture(const std::string& step_name) {
    return testing::read_png(testing::read_file(out() / step_name / "mix.png"));
  }

  static bytes native_program(const bytes& photo) { return testing::run_tool(TILECAST_EXECUTABLE, photo).out; }

  static testing::temp_folder* folder_;
  static testing::tool_result* drive_;
};

testing::temp_folder* PreparedPage::folder_ = nullptr;
testing::tool_result* PreparedPage::drive_ = nullptr;

// The share of pixels that are not black in columns x0 to x1 of a picture.
double lit_share(const testing::png_picture& p, int x0, int x1) {
  int lit = 0, all = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
      lit += p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] > 30;
      ++all;
    }
  }
  return all ? static_cast<double>(lit) / all : 0;
}

// Mean of one sample (0 red, 1 green, 2 blue; 3 all three) in columns x0 to x1.
double mean_of(const testing::png_picture& p, int channel, int x0 = 0, int x1 = kWidth) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
      sum += channel == 3 ? (p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2]) / 3.0 : p.rgb[i + channel];
      ++count;
    }
  }
  return count ? sum / count : 0;
}

TEST_F(PreparedPage, PortraitFillsTheScreen) {
  const testing::png_picture prepared = picture("portrait"), as_is = picture("as-is");
  ASSERT_EQ(prepared.width, kWidth);
  ASSERT_EQ(as_is.width, kWidth);
  // As it is, the portrait leaves the right 40% of the screen black.
  EXPECT_LT(lit_share(as_is, 192, kWidth), 0.01);
  // (The PAL screen's crop keeps a little more of her dark jacket there
  // than the square pixels' did.)
  EXPECT_GT(lit_share(prepared, 192, kWidth), 0.85);
  EXPECT_TRUE(testing::has_value(step("portrait"), "crop", "crop 512x341 at 0,86")) << step("portrait");
}

TEST_F(PreparedPage, SidewaysPhotoComesOutUpright) {
  const testing::png_picture p = picture("sideways");
  ASSERT_EQ(p.width, kWidth);
  EXPECT_GT(mean_of(p, 2, 0, 100), mean_of(p, 0, 0, 100) + 60) << "the left is not blue";
  EXPECT_GT(mean_of(p, 0, 220, kWidth), mean_of(p, 2, 220, kWidth) + 60) << "the right is not red";
}

TEST_F(PreparedPage, BrightnessRaisesTheMeanBrightness) {
  EXPECT_TRUE(testing::has_value(step("bright"), "brightness", "40")) << step("bright");
  EXPECT_GT(mean_of(picture("bright"), 3), mean_of(picture("moved"), 3) + 15);
}

TEST_F(PreparedPage, AsItIsIsTheNativeProgramOfTheFile) {
  testing::driver_json shown = step("as-is");
  EXPECT_TRUE(testing::has_value(shown, "as_is", "true")) << shown;
  EXPECT_TRUE(testing::has_value(shown, "prepared_offered", "false")) << shown;
  EXPECT_TRUE(testing::has_value(shown, "recipe", "build/tilecast < grace_hopper.jpg > grace_hopper.prg")) << shown;
  const bytes download = testing::read_file(out() / "as-is" / "download.prg");
  EXPECT_TRUE(download == native_program(testing::read_file(TILECAST_EXAMPLE_PHOTO)));
}

// Opened at #as-is, a photo shown as it is and then "As it is" unchecked:
// the photo's default crop is prepared and drawn, with and without the
// service worker answering the page.
TEST_F(PreparedPage, UncheckingAsItIsOnAnAddressThatSaysSoPreparesTheDefaultCrop) {
  for (const char* name : {"unchecked-block", "unchecked-allow"}) {
    testing::driver_json shown = step(name);
    ASSERT_TRUE(shown.is_object()) << name;
    EXPECT_TRUE(testing::has_value(shown, "first_as_is", "true")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "first_state", "converted")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "state", "converted")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "prepared", "true")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "as_is", "false")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "crop", "crop 512x341 at 0,86")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "address", "")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "wipe_shown", "true")) << name << shown;
    EXPECT_TRUE(testing::has_value(shown, "problems", "")) << name << shown;
    // As it is, the portrait leaves the right of the screen black; prepared, it fills it.
    const testing::png_picture p = picture(name);
    ASSERT_EQ(p.width, kWidth) << name;
    EXPECT_GT(lit_share(p, 192, kWidth), 0.85) << name;
  }
  EXPECT_TRUE(testing::has_value(step("unchecked-block"), "answered", "false")) << step("unchecked-block");
  EXPECT_TRUE(testing::has_value(step("unchecked-allow"), "answered", "true")) << step("unchecked-allow");
}

TEST_F(PreparedPage, PreparedPhotoConvertsNativelyToThePagesProgram) {
  for (const char* name : {"portrait", "moved", "bright", "reloaded", "picture", "sideways"}) {
    const bytes jpeg = testing::read_file(out() / name / "prepared.jpg");
    ASSERT_FALSE(jpeg.empty()) << name;
    int width = 0, height = 0;
    testing::decode_rgb(jpeg, &width, &height);
    EXPECT_EQ(width, kWidth) << name;
    EXPECT_EQ(height, kHeight) << name;
    const bytes program = testing::read_file(out() / name / "download.prg");
    EXPECT_EQ(program.size(), 22337u) << name;
    EXPECT_TRUE(native_program(jpeg) == program) << name;
  }
  EXPECT_TRUE(testing::has_value(step("portrait"), "prepared_name", "grace_hopper-prepared.jpg"));
  EXPECT_TRUE(testing::has_value(step("sideways"), "prepared_name", "sideways-prepared.jpg"));
}

// The address names the photo its settings were made on: its name, its
// upright size and its file's size.
std::string example_address(const std::string& settings) {
  return "#photo=grace_hopper.jpg&size=512x600&bytes=" +
         std::to_string(std::filesystem::file_size(TILECAST_EXAMPLE_PHOTO)) + "&" + settings;
}

// Any picture the browser draws is prepared, "As it is" or not (the
// converter reads JPEG only), and what the page makes of it is named after
// it without its ending.
TEST_F(PreparedPage, APictureNotAJpegIsPreparedAndNamedWithoutItsEnding) {
  testing::driver_json shown = step("picture");
  const struct {
    const char* key;
    const char* text;
  } expected[] = {
      {"state", "converted"}, {"as_is", "false"}, {"as_is_offered", "false"}, {"prepared_offered", "true"},
      {"program_name", "screenshot.prg"}, {"prepared_name", "screenshot-prepared.jpg"},
      {"recipe", "examples/prepare.sh screenshot.png > screenshot-prepared.jpg && "
                 "build/tilecast < screenshot-prepared.jpg > screenshot.prg"},
  };
  for (const auto& e : expected) EXPECT_EQ(testing::text_of(shown[e.key]), e.text) << e.key << " in " << shown;
  EXPECT_EQ(testing::text_of(shown["as_is_why"]).rfind("This is a PNG picture, not a JPEG,", 0), 0u) << shown;
  EXPECT_EQ(testing::texts_of(shown["names"]), (std::vector<std::string>{"grace-hopper", "screenshot"})) << shown;
  // The file box offers them.
  const std::string accepted = testing::text_of(result()["accept"]);
  for (const char* type : {"image/jpeg", "image/png", "image/webp", "image/avif", "image/gif", "image/bmp"}) {
    EXPECT_NE(accepted.find(type), std::string::npos) << type << " in " << accepted;
  }
}

TEST_F(PreparedPage, AHeicTheBrowserCannotDrawSaysWhatWorks) {
  testing::driver_json shown = step("heic");
  EXPECT_TRUE(testing::has_value(shown, "state", "refused")) << shown;
  // Not drawn, it is not prepared either: the page does not say it is.
  EXPECT_TRUE(testing::has_value(shown, "as_is_why", "")) << shown;
  EXPECT_TRUE(testing::any_text_has(
      shown, "error: This is a HEIC photo, as iPhones store them, and this browser cannot draw it."))
      << shown;
  for (const char* remedy : {"as a JPEG", "examples/prepare.sh, which reads HEIC"}) {
    EXPECT_TRUE(testing::any_text_has(shown, remedy)) << remedy << " in " << shown;
  }
}

TEST_F(PreparedPage, CropMovesByKeyboardEachStepShown) {
  testing::driver_json moved = step("moved");
  EXPECT_EQ(testing::texts_of(moved["steps"]), (std::vector<std::string>{"crop 512x341 at 0,91", "crop 512x341 at 0,96",
                                                                         "crop 512x341 at 0,101", "crop 502x335 at 5,104"}))
      << moved;
  EXPECT_EQ(moved["crop"], "crop 502x335 at 5,104") << moved;
  EXPECT_EQ(moved["address"], example_address("crop=502x335+5+104")) << moved;
  EXPECT_EQ(moved["recipe"], "examples/prepare.sh --crop 502x335+5+104 grace_hopper.jpg > grace_hopper-prepared.jpg && "
                             "build/tilecast < grace_hopper-prepared.jpg > grace_hopper.prg")
      << moved;
  EXPECT_FALSE(testing::read_file(out() / "moved" / "download.prg") ==
               testing::read_file(out() / "portrait" / "download.prg"));
  EXPECT_EQ(result()["wipe"], (testing::driver_json{{"before", "50"}, {"after", "40"}})) << result()["wipe"];
}

// The machine's screen, chosen beside the crop: the crop takes its shape,
// the address and the recipe line say it (PAL, the default, not), the
// picture is shown in it, and a disc prepared by the page, converted and
// drawn as that screen shows it is round, as prepare.sh's is, which the
// page's prepared photo matches. The emulated machine, a PAL one, has its
// screen in PAL's shape.
TEST_F(PreparedPage, TheMachinesScreenShapesTheCropAndThePicture) {
  const struct {
    const char* screen;
    const char* crop;
    const char* address;
    const char* recipe_options;
    double ratio;
  } cases[] = {
      {"ntsc", "crop 1440x1200 at 80,0", "#screen=ntsc", "--screen ntsc ", 1.2},
      {"square", "crop 1600x1000 at 0,66", "#screen=square", "--screen square ", 1.6},
      {"pal", "crop 1600x1067 at 0,44", "", "", 1.4984},
  };
  for (const auto& c : cases) {
    const std::string name = std::string("screen-") + c.screen;
    testing::driver_json shown = step(name);
    ASSERT_TRUE(shown.is_object()) << name;
    EXPECT_EQ(shown["screen"], c.screen) << shown;
    EXPECT_EQ(shown["crop"], c.crop) << shown;
    EXPECT_EQ(shown["address"], c.address) << shown;
    EXPECT_TRUE(testing::any_text_has(shown, std::string("examples/prepare.sh ") + c.recipe_options +
                                                 "disc.jpg > disc-prepared.jpg"))
        << shown;
    EXPECT_NEAR(testing::number_of(shown["preview_ratio"]), c.ratio, 0.01) << c.screen;
    EXPECT_NEAR(testing::number_of(shown["machine_ratio"]), 384 * 0.9365 / 272, 0.001) << c.screen;

    const bytes from_page = testing::read_file(out() / name / "prepared.jpg");
    const testing::tool_result from_script = testing::run_tool(
        "/bin/sh", {}, {TILECAST_PREPARE_SCRIPT, "--screen", c.screen, (folder_->path() / "disc.jpg").string()});
    ASSERT_EQ(from_script.status, 0) << from_script.err;
    int width = 0, height = 0;
    const difference d = compare(testing::decode_rgb(from_page, &width, &height),
                                 testing::decode_rgb(from_script.out, &width, &height));
    EXPECT_LT(d.mean, 2.0) << c.screen;
    const testing::tool_result program = testing::run_tool(TILECAST_EXECUTABLE, from_page);
    ASSERT_EQ(program.status, 0) << program.err;
    const testing::tool_result drawn = testing::run_tool(TILECAST_VIEW_EXECUTABLE, program.out, {"--screen", c.screen});
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const double roundness = testing::disc_roundness(testing::read_png(drawn.out));
    std::printf("the page's disc prepared for %-6s shown so: width over height %.4f; against prepare.sh's: mean %.2f\n",
                c.screen, roundness, d.mean);
    EXPECT_NEAR(roundness, 1.0, 0.02) << c.screen;
  }
}

TEST_F(PreparedPage, SettingsSurviveAReload) {
  testing::driver_json before = step("bright"), reloaded = step("reloaded");
  testing::driver_json after_reload = step("after_reload");
  const std::string address = example_address("crop=502x335+5+104&brightness=40");
  EXPECT_EQ(before["address"], address) << before;
  // Reloaded, the settings wait in the address for their photo; chosen
  // again, it has them.
  EXPECT_EQ(after_reload["address"], address) << after_reload;
  EXPECT_TRUE(testing::has_value(after_reload, "brightness", "0")) << after_reload;
  EXPECT_EQ(reloaded["address"], address) << reloaded;
  EXPECT_TRUE(testing::has_value(reloaded, "brightness", "40")) << reloaded;
  EXPECT_TRUE(testing::has_value(reloaded, "crop", "crop 502x335 at 5,104")) << reloaded;
  EXPECT_TRUE(testing::read_file(out() / "reloaded" / "download.prg") ==
              testing::read_file(out() / "bright" / "download.prg"));
  EXPECT_TRUE(testing::read_file(out() / "reloaded" / "prepared.jpg") ==
              testing::read_file(out() / "bright" / "prepared.jpg"));
  // Reset brings the tone back and keeps the crop.
  testing::driver_json reset = step("reset");
  EXPECT_EQ(reset["address"], example_address("crop=502x335+5+104")) << reset;
  EXPECT_TRUE(testing::has_value(reset, "brightness", "0")) << reset;
}

// A number typed into a tone box, off the slider's steps or beyond its end,
// is the number the page uses (its summary of the preparation), shows once
// the box is left, and writes into the address and the recipe's line.
TEST_F(PreparedPage, TypedToneValuesAreKeptAsTyped) {
  const struct {
    const char* step;
    const char* box;      // the number box
    const char* shown;    // its number, as the page shows it
    const char* address;  // the fragment's tone, after the crop
    const char* recipe;   // the recipe's tone, after the crop
    const char* summary;  // the page's words for what it did
  } cases[] = {
      {"typed gamma 2.3", "gamma", "2.3", "&gamma=2.3", "--gamma 2.3", "toned (gamma 2.3)"},
      {"typed gamma 1.155", "gamma", "1.155", "&gamma=1.155", "--gamma 1.155", "toned (gamma 1.155)"},
      {"typed gamma 4.5", "gamma", "4.5", "&gamma=4.5", "--gamma 4.5", "toned (gamma 4.5)"},
      {"typed brightness 12.5", "brightness", "12.5", "&brightness=12.5&gamma=4.5",
       "--brightness 12.5 --gamma 4.5", "toned (brightness 12.5, gamma 4.5)"},
  };
  for (const auto& c : cases) {
    testing::driver_json shown = step(c.step);
    ASSERT_TRUE(shown.is_object()) << c.step;
    EXPECT_EQ(shown["tone"][c.box], c.shown) << shown;
    EXPECT_EQ(shown["address"], example_address("crop=502x335+5+104") + c.address) << shown;
    EXPECT_EQ(shown["recipe"], std::string("examples/prepare.sh --crop 502x335+5+104 ") + c.recipe +
                                   " grace_hopper.jpg > grace_hopper-prepared.jpg && build/tilecast < "
                                   "grace_hopper-prepared.jpg > grace_hopper.prg")
        << shown;
    EXPECT_TRUE(testing::any_text_has(shown, c.summary)) << shown;
  }
}

// The preparation keeps up with a 12-megapixel photo in the page's worker:
// every change of the crop, by the keyboard or dragged by the mouse, and of
// a tone slider is prepared, encoded and converted there, and the picture
// shown is the latest change's. Checked by what each thread does, so that it
// holds on any machine: from the choice on, the main thread decodes and
// encodes nothing and compiles none of the worker's modules; the worker is
// sent the photo and each change and answers them; it fetched the encoder
// and the converter, the main thread none of them. (How soon the preview
// follows and how long the main thread waits are figures: bench/web_page.sh
// prints them.)
TEST_F(PreparedPage, LiveOnABigPhotoInTheWorker) {
  const std::vector<std::string> kNone;
  testing::driver_json live = step("live");
  std::vector<double> follow = testing::numbers_of(live["follow_ms"]);
  ASSERT_EQ(follow.size(), 20u) << live;
  std::sort(follow.begin(), follow.end());
  std::printf("12-megapixel photo: the preview follows a change in %.0f ms (median of 20; %.0f to %.0f; a figure)\n",
              (follow[9] + follow[10]) / 2, follow.front(), follow.back());
  EXPECT_TRUE(testing::has_value(step("big"), "crop", "crop 4000x2669 at 0,110")) << step("big");
  // Dragging moved and resized the crop and slid the contrast.
  ASSERT_TRUE(live["crop_before"].is_string()) << live;
  EXPECT_NE(live["crop_before"], live["crop_after"]) << live;
  EXPECT_NE(live["crop_after"], live["crop_resized"]) << live;
  EXPECT_FALSE(testing::has_value(live, "contrast", "0")) << live;

  testing::driver_json portrait = step("portrait");
  EXPECT_EQ(testing::heavy_main_thread_work(portrait["main_thread_work"]), kNone) << portrait;
  EXPECT_EQ(testing::jobs_answered(portrait["worker_jobs"], "open"), 1) << portrait;
  EXPECT_EQ(testing::jobs_answered(portrait["worker_jobs"], "prepare"), 1) << portrait;
  testing::driver_json& work = live["main_thread_work"];
  testing::driver_json& jobs = live["worker_jobs"];
  EXPECT_EQ(testing::jobs_answered(jobs["changes"], "prepare"), 20) << live;
  for (const char* during : {"changes", "crop_drag", "corner_drag", "slider_drag"}) {
    EXPECT_EQ(testing::heavy_main_thread_work(work[during]), kNone) << during << ": the main thread did the work\n" << live;
    EXPECT_GE(testing::jobs_answered(jobs[during], "prepare"), 1) << during << "\n" << live;
  }
  for (const char* when : {"threads", "threads_after"}) {
    testing::driver_json threads = step(when);
    for (const char* key : {"main_thread_wasm", "main_thread_fetched"}) {
      for (const std::string& file : testing::json_list(threads[key])) {
        EXPECT_TRUE(testing::main_thread_may_load(file)) << when << " " << key << ": " << file << threads;
      }
    }
    const std::vector<std::string> fetched = testing::json_list(threads["workers_fetched"]);
    for (const char* file : {"tilecast.wasm", "tilecast_encode.wasm", "tilecast_view.wasm"}) {
      EXPECT_NE(std::find(fetched.begin(), fetched.end(), file), fetched.end()) << when << " " << file << threads;
    }
    // The CMYK decoder comes only for a photo made for printing; none here is.
    for (const std::string& file : fetched) EXPECT_EQ(file.find("tilecast_cmyk"), std::string::npos) << when << threads;
  }
}

TEST_F(PreparedPage, ReadableByEveryone) {
  testing::driver_json axe = testing::read_driver_json(out() / "axe.json");
  ASSERT_FALSE(axe.empty());
  EXPECT_EQ(testing::axe_violations(axe), std::vector<std::string>{}) << axe;
  EXPECT_EQ(text(out() / "console.txt"), "");
}

}  // namespace
}  // namespace tilecast
