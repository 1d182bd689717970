#include "driver/jpeg_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/jpeg_maker.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;

struct decoded {
  std::uint32_t width;
  std::uint32_t height;
  bytes pixels;
};

decoded decode_bytes(const bytes& jpeg, const run_options& options = {}) {
  std::FILE* f = std::tmpfile();
  std::fwrite(jpeg.data(), 1, jpeg.size(), f);
  std::rewind(f);
  rgb_raster raster = decode_input(f, options);
  std::fclose(f);
  decoded result{raster.width, raster.height,
                 bytes(raster.pixels, raster.pixels + std::size_t{raster.width} * raster.height * 3)};
  std::free(raster.pixels);
  return result;
}

struct kind_case {
  const char* name;
  jpeg_recipe recipe;
};

jpeg_recipe with(jpeg_kind kind, int w, int h) {
  jpeg_recipe s;
  s.kind = kind;
  s.width = w;
  s.height = h;
  return s;
}

// Every kind of JPEG the library can turn into RGB comes out exactly as the
// library itself decodes it: each row in its place, nothing shifted or lost.
TEST(DecodeInput, MatchesTheLibrarysOwnDecodingForEveryKind) {
  std::vector<kind_case> cases = {
      {"colour", with(jpeg_kind::colour, 64, 48)},
      {"greyscale", with(jpeg_kind::greyscale, 33, 17)},
      {"stored as RGB", with(jpeg_kind::rgb_stored, 40, 30)},
      {"one pixel", with(jpeg_kind::colour, 1, 1)},
      {"one row", with(jpeg_kind::colour, 500, 1)},
      {"one column", with(jpeg_kind::colour, 1, 300)},
  };
  kind_case progressive{"progressive", with(jpeg_kind::colour, 70, 50)};
  progressive.recipe.progressive = true;
  kind_case arithmetic{"arithmetic", with(jpeg_kind::colour, 70, 50)};
  arithmetic.recipe.arithmetic = true;
  kind_case restarts{"restart markers", with(jpeg_kind::colour, 70, 50)};
  restarts.recipe.restart_interval = 2;
  cases.insert(cases.end(), {progressive, arithmetic, restarts});

  for (const kind_case& c : cases) {
    const bytes jpeg = testing::make_jpeg(c.recipe);
    int w = 0, h = 0;
    const bytes expected = testing::decode_rgb(jpeg, &w, &h);
    const decoded got = decode_bytes(jpeg);
    EXPECT_EQ(got.width, static_cast<std::uint32_t>(c.recipe.width)) << c.name;
    EXPECT_EQ(got.height, static_cast<std::uint32_t>(c.recipe.height)) << c.name;
    EXPECT_EQ(got.pixels, expected) << c.name;
  }
}

TEST(DecodeInput, GreyscaleHasEqualRedGreenAndBlue) {
  const decoded got = decode_bytes(testing::make_jpeg(with(jpeg_kind::greyscale, 37, 23)));
  ASSERT_EQ(got.pixels.size(), 37u * 23u * 3u);
  bool varied = false;
  for (std::size_t p = 0; p < got.pixels.size(); p += 3) {
    ASSERT_EQ(got.pixels[p], got.pixels[p + 1]) << "pixel " << p / 3;
    ASSERT_EQ(got.pixels[p], got.pixels[p + 2]) << "pixel " << p / 3;
    varied |= got.pixels[p] != got.pixels[0];
  }
  EXPECT_TRUE(varied);
}

TEST(DecodeInput, IgnoresBytesAfterThePicture) {
  const bytes jpeg = testing::make_jpeg(with(jpeg_kind::colour, 50, 20));
  bytes followed = jpeg;
  for (int i = 0; i < 3000; ++i) followed.push_back(static_cast<std::uint8_t>(i * 37));
  EXPECT_EQ(decode_bytes(followed).pixels, decode_bytes(jpeg).pixels);
}

TEST(DecodeInput, VerboseSizeLineGivesTheBitsOfTheJpegData) {
  struct size_case {
    jpeg_recipe recipe;
    std::string line;
  };
  const size_case cases[] = {
      {with(jpeg_kind::colour, 640, 480), "640x480x24\r\n"},
      {with(jpeg_kind::greyscale, 9, 700), "9x700x8\r\n"},
  };
  for (const size_case& c : cases) {
    const bytes jpeg = testing::make_jpeg(c.recipe);
    ::testing::internal::CaptureStderr();
    decode_bytes(jpeg, run_options{.verbose = true});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    ::testing::internal::CaptureStderr();
    decode_bytes(jpeg, run_options{.quiet = true});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

}  // namespace
}  // namespace tilecast
