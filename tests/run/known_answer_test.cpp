// Whole conversions of photo-like pictures, compared byte for byte with
// known program files.
//
// Every choice the converter makes shows here at once: the palette values,
// the error diffusion, the background count, each cell's shared and frame
// colours and the nearest source of every approximated pixel, the layout and
// the messages of each switch. The pictures are realistic on purpose: many
// colours per cell, noise, a picture scaled down and one that leaves most of
// the frame black, so that none of those choices is left without effect.
//
// The known answers are the SHA-256 of the program file each picture gives,
// as `sha256sum` prints it (`build/tilecast < examples/grace_hopper.jpg |
// sha256sum` for the example photo). They were made by this converter after
// its output had been checked against byte-exact expectations. Should the
// output change on purpose, check the new files by other means first
// (tilecast-view, `make emulator-test`), then replace the hashes with the ones
// the failures print. The made pictures depend on the JPEG library's
// compressor as well as on its decoder; each entry also holds the hash of its
// JPEG, so that a failure says which of the two changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "output/memory_layout.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "support/sha256.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;
using testing::rgb;
using testing::sha256_hex;
using testing::tool_result;

// A fixed pseudo-random value 0 to 255 for each pixel: grain that looks the
// same on every machine (integers only, no library generator).
int grain(int x, int y, int channel) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                    static_cast<std::uint32_t>(y) * 0x85EBCA77u ^
                    static_cast<std::uint32_t>(channel) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<int>(h >> 24);
}

std::uint8_t clamped(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A sky that darkens to the top, a low sun, green and brown ground with grain
// and a dark post; the horizon runs through cell rows. Scaled to the frame's
// full height, it has about as many cells with sky as with ground, so the
// bottom cell row decides the background.
rgb landscape(int x, int y) {
  const int n = grain(x, y, 0) / 8 - 16;
  const int dx = x - 230, dy = y - 70;
  if (dx * dx + dy * dy < 26 * 26) return {clamped(250 + n), clamped(215 + n), clamped(120 + n)};
  if (x >= 60 && x < 71 && y >= 60) return {clamped(50 + n), clamped(38 + n), clamped(30 + n)};
  const int horizon = 110 + x / 12;
  if (y < horizon) {
    return {clamped(60 + y + n), clamped(90 + y + n), clamped(200 - y / 4 + n)};
  }
  const int field = (x / 40 + y / 30) % 2;
  return {clamped((field ? 120 : 70) + grain(x, y, 1) / 5 - 25 + n),
          clamped((field ? 100 : 130) + grain(x, y, 2) / 5 - 25 + n),
          clamped(40 + grain(x, y, 3) / 6 - 21)};
}

// Larger than the frame, so scaled down: colour ramps under strong grain,
// every cell full of colours.
rgb grainy_ramps(int x, int y) {
  return {clamped(x * 255 / 399 + grain(x, y, 0) / 3 - 42),
          clamped(y * 255 / 299 + grain(x, y, 1) / 3 - 42),
          clamped(255 - (x + y) * 255 / 698 + grain(x, y, 2) / 3 - 42)};
}

// A small warm picture: the frame around it stays black.
rgb small_portrait(int x, int y) {
  const int dx = x - 60, dy = y - 40;
  const int face = dx * dx * 4 + dy * dy * 3 < 40 * 40 * 3;
  const int n = grain(x, y, 0) / 10 - 12;
  if (face) return {clamped(220 - dy + n), clamped(170 - dy + n), clamped(140 - dy / 2 + n)};
  return {clamped(40 + y + n), clamped(60 + x / 2 + n), clamped(90 + n)};
}

// A greyscale photo: shading with grain, decoded to grey RGB.
rgb grey_shading(int x, int y) {
  const std::uint8_t v = clamped((x * 3 + y * 2) % 256 / 2 + 64 + grain(x, y, 0) / 8 - 16);
  return {v, v, v};
}

bytes made(int width, int height, jpeg_kind kind, int quality, rgb (*pixel)(int, int)) {
  jpeg_recipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.kind = kind;
  recipe.quality = quality;
  recipe.pixel = pixel;
  return testing::make_jpeg(recipe);
}

// A larger landscape in the layouts whose coefficients the library keeps
// whole: stored progressive, progressive and arithmetic-coded, and sequential
// with each component in a scan of its own. The coefficients are the same in
// each, and so is the program.
bytes landscape_stored(void (*layout)(jpeg_recipe&)) {
  jpeg_recipe recipe;
  recipe.width = 480;
  recipe.height = 345;
  recipe.quality = 85;
  recipe.pixel = landscape;
  layout(recipe);
  return testing::make_jpeg(recipe);
}

bytes example_photo() {
  std::ifstream in(TILECAST_EXAMPLE_PHOTO, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct known_run {
  const char* name;
  std::function<bytes()> input;
  const char* input_sha256;
  const char* program_sha256;
  const char* verbose_err;  // standard error with -v; without a switch and with -q it is empty
};

const known_run kKnownRuns[] = {
    {"example photo", example_photo,
     "a8ca6d734765703b09728ab47fe59f473d93ae3967fc24c7c0288c3c7adb7130",
     "accf90b54501bd83469a86f4f6d5402949b2109c2f10ef17a2d7202b456d9492",
     "512x600x24\r\nScaling to 33%\r\nreduction done\ngot bkg 0\ncreating image\n"
     "writing to stdout\ndone\n"},
    {"landscape", [] { return made(320, 230, jpeg_kind::colour, 85, landscape); },
     "21164abf87a37153457e031b7f3f3cf5d1f28f27f0770c07f2d9a505e77d97d4",
     "af9c9dda883b46ee1b4f28e22fb3e2bafd81851d29718d4f3cb05fc0a3c1b780",
     "320x230x24\r\nScaling to 86%\r\nreduction done\ngot bkg 5\ncreating image\n"
     "writing to stdout\ndone\n"},
    {"grainy ramps", [] { return made(400, 300, jpeg_kind::colour, 75, grainy_ramps); },
     "f35502f523d6dece0b22baa92f6514f150c046b2544632498075e1d6219da27f",
     "3c952e759e0f360e56349703cfce1bfd7c138fa85b7bb649c6cee5fbf7f54383",
     "400x300x24\r\nScaling to 66%\r\nreduction done\ngot bkg 14\ncreating image\n"
     "writing to stdout\ndone\n"},
    {"small portrait", [] { return made(120, 80, jpeg_kind::colour, 90, small_portrait); },
     "336d7acfd081169a976e2ed109430a865fdcb8394e52bc1c0825187d20a6b326",
     "7b91ce80a628ad02949ae4361ff313c0624c15b5366232a5731c449171edcced",
     "120x80x24\r\nreduction done\ngot bkg 0\ncreating image\nwriting to stdout\ndone\n"},
    {"grey shading", [] { return made(330, 190, jpeg_kind::greyscale, 80, grey_shading); },
     "ceb98fa944944bf0941d66b4aa18fa56129b0f921f1f83c0196e671f6248e2be",
     "11709962d9a4848f31b8e7227ef6c6af3c3aad87a14406efa78537d218e3f928",
     "330x190x8\r\nScaling to 96%\r\nreduction done\ngot bkg 12\ncreating image\n"
     "writing to stdout\ndone\n"},
    {"progressive landscape",
     [] { return landscape_stored([](jpeg_recipe& r) { r.progressive = true; }); },
     "846e09e844237ae0df1126b6879519505db7f12865752712e4ad7cd8b79b33e3",
     "7f52e5d8fc3c58d1f79608b16deba11dcc4304d93b542f894160bb9786747b30",
     "480x345x24\r\nScaling to 57%\r\nreduction done\ngot bkg 5\ncreating image\n"
     "writing to stdout\ndone\n"},
    {"progressive arithmetic landscape",
     [] { return landscape_stored([](jpeg_recipe& r) { r.progressive = r.arithmetic = true; }); },
     "1ebf0b4c27a843a2c0fddee2079100c1d5ab35acd9c045144fc24d4f16e0a21b",
     "7f52e5d8fc3c58d1f79608b16deba11dcc4304d93b542f894160bb9786747b30",
     "480x345x24\r\nScaling to 57%\r\nreduction done\ngot bkg 5\ncreating image\n"
     "writing to stdout\ndone\n"},
    {"landscape in a scan per component",
     [] { return landscape_stored([](jpeg_recipe& r) { r.scan_per_component = true; }); },
     "e4a4824df4fc699a672c56832bbf52ca08a9703c9d0ea1513dc766975129cc56",
     "7f52e5d8fc3c58d1f79608b16deba11dcc4304d93b542f894160bb9786747b30",
     "480x345x24\r\nScaling to 57%\r\nreduction done\ngot bkg 5\ncreating image\n"
     "writing to stdout\ndone\n"},
};

TEST(KnownAnswer, WholeRunsOfPhotos) {
  for (const known_run& k : kKnownRuns) {
    const bytes jpeg = k.input();
    ASSERT_FALSE(jpeg.empty()) << k.name << ": no input";
    const std::string input_sha = sha256_hex(jpeg);
    const std::string input_note =
        input_sha == k.input_sha256
            ? "the input is the known one, so the converter's output changed"
            : "the input JPEG is not the known one (now " + input_sha +
                  "): its recipe or the JPEG library's compressor changed";
    struct switch_case {
      std::vector<std::string> args;
      std::string err;
    };
    const switch_case switches[] = {{{}, ""}, {{"-q"}, ""}, {{"-v"}, k.verbose_err}};
    for (const switch_case& s : switches) {
      const std::string name = std::string(k.name) + (s.args.empty() ? "" : " " + s.args[0]);
      const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, jpeg, s.args);
      EXPECT_EQ(result.status, 0) << name;
      EXPECT_EQ(result.err, s.err) << name;
      EXPECT_EQ(result.out.size(), kProgramFileSize) << name;
      EXPECT_EQ(sha256_hex(result.out), k.program_sha256) << name << ": " << input_note;
    }
  }
}

}  // namespace
}  // namespace tilecast
