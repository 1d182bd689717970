// Whole runs on JPEGs that claim more picture than their bytes hold, or more
// scans than any encoder writes: each is refused, with the converter's own
// line and status 1, once the work passes what the file's bytes justify; and
// real photos of every kind, up to a phone's 108 megapixels, still convert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/jpeg_input.h"
#include "output/memory_layout.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_recipe;
using testing::tool_result;

jpeg_recipe small(bool progressive, bool arithmetic) {
  jpeg_recipe recipe = testing::sized_recipe(8, 8);
  recipe.progressive = progressive;
  recipe.arithmetic = arithmetic;
  return recipe;
}

bytes claimed(const jpeg_recipe& recipe, int width, int height, int scans = 0) {
  bytes jpeg = testing::make_jpeg(recipe);
  if (scans > 0) jpeg = testing::with_scans(jpeg, scans);
  return testing::with_claimed_size(jpeg, width, height);
}

struct slow_case {
  const char* name;
  bytes input;
  std::string size_line;  // printed with -v before the decoding starts
  std::string warning;    // the library's first, before the refusal
  std::string refusal;
};

std::string too_little(int width, int height) {
  return "too little data for a " + std::to_string(width) + "x" + std::to_string(height) +
         " picture, bailing out\r\n";
}

const std::string kCut = "Corrupt JPEG data: premature end of data segment\n";
const std::string kOutOfOrder = "Inconsistent progression sequence for component 0 coefficient 1\n";

std::vector<slow_case> slow_cases() {
  jpeg_recipe per_component = testing::sized_recipe(8, 8);
  per_component.scan_per_component = true;
  return {
      // Each arithmetic-coded block costs the decoder as much without data as
      // with it: seconds of work from a few hundred bytes.
      {"arithmetic claiming 57368x55551", claimed(small(false, true), 57368, 55551),
       "57368x55551x24\r\n", "", too_little(57368, 55551)},
      {"arithmetic claiming 65500x65500", claimed(small(false, true), 65500, 65500),
       "65500x65500x24\r\n", "", too_little(65500, 65500)},
      {"baseline claiming 65500x65500", claimed(small(false, false), 65500, 65500),
       "65500x65500x24\r\n", kCut, too_little(65500, 65500)},
      // Every scan walks its component's blocks again, however few bytes
      // it has.
      {"progressive, 1000 scans, claiming 18900x18900",
       claimed(small(true, false), 18900, 18900, 1000), "18900x18900x24\r\n", kCut,
       too_little(18900, 18900)},
      {"progressive, 5000 scans, claiming 4096x4096", claimed(small(true, false), 4096, 4096, 5000),
       "4096x4096x24\r\n", kCut, too_little(4096, 4096)},
      {"progressive arithmetic, 1000 scans, claiming 8000x8000",
       claimed(small(true, true), 8000, 8000, 1000), "8000x8000x24\r\n", "", too_little(8000, 8000)},
      // Scans past the limit, each of a small picture's few blocks.
      {"progressive, 501 scans", claimed(small(true, false), 8, 8, 501), "8x8x24\r\n", kOutOfOrder,
       "more than 500 scans, bailing out\r\n"},
      {"a scan per component, 5000 scans", claimed(per_component, 64, 64, 5000), "64x64x24\r\n",
       kCut, "more than 500 scans, bailing out\r\n"},
  };
}

// The line is the converter's own: -q silences it, as it does the others;
// the library's warning before it stays. Nothing reaches standard output.
TEST(BoundedWork, RefusesWhatItsBytesCannotJustify) {
  for (const slow_case& c : slow_cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.input.empty());
    struct switch_case {
      std::vector<std::string> args;
      std::string err;
    };
    const switch_case switches[] = {
        {{}, c.warning + c.refusal},
        {{"-v"}, c.size_line + c.warning + c.refusal},
        {{"-q"}, c.warning},
    };
    for (const switch_case& s : switches) {
      const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, c.input, s.args);
      EXPECT_EQ(result.status, 1) << (s.args.empty() ? "" : s.args[0]);
      EXPECT_EQ(result.err, s.err) << (s.args.empty() ? "" : s.args[0]);
      EXPECT_TRUE(result.out.empty());
    }
  }
}

// The library looks for a marker past any number of other bytes: after a
// JPEG without its end marker, or after the start marker alone, an endless
// input would keep it looking. It is taken as ended once the library has
// read far more than any row's data without decoding one, and the run ends
// as for a file that ends there. (timeout only ends a run that would
// otherwise never end.)
TEST(BoundedWork, EndlessInputAfterThePictureEnds) {
  const struct {
    const char* script;
    int status;
    std::string err;
  } cases[] = {
      {"(head -c -2 \"$2\"; cat /dev/zero) | exec timeout 60 \"$1\" -q", 0,
       "Premature end of JPEG file\n"},
      {"(printf '\\377\\330'; cat /dev/zero) | exec timeout 60 \"$1\"", 255,
       "Premature end of JPEG file\nJPEG datastream contains no image\n"},
      {"exec timeout 60 \"$1\" < /dev/zero", 255, "Not a JPEG file: starts with 0x00 0x00\n"},
  };
  for (const auto& c : cases) {
    const tool_result result = testing::run_tool(
        "/bin/sh", {}, {"-c", c.script, "sh", TILECAST_EXECUTABLE, TILECAST_EXAMPLE_PHOTO});
    EXPECT_EQ(result.status, c.status) << c.script;
    EXPECT_EQ(result.err, c.err) << c.script;
    EXPECT_EQ(result.out.size(), c.status == 0 ? kProgramFileSize : 0u) << c.script;
  }
}

// A photo's grain: a pseudo-random step for each pixel, the same each run.
int grain(int x, int y, int size) {
  unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h >> 16) % static_cast<unsigned>(2 * size + 1)) - size;
}

std::uint8_t clamped(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A smooth scene with little grain, compressed hard: the fewest bytes a
// camera's photo of its size has, for each block of work.
jpeg_recipe photo(int width, int height, int quality, int grain_size) {
  jpeg_recipe recipe = testing::sized_recipe(width, height);
  recipe.quality = quality;
  recipe.pixel = [=](int x, int y) {
    const int g = grain(x, y, grain_size);
    return testing::rgb{clamped(x * 200 / width + 30 + g), clamped(y * 180 / height + 40 + g),
                        clamped((x + y) * 100 / (width + height) + 90 + g)};
  };
  return recipe;
}

struct photo_case {
  const char* name;
  jpeg_recipe recipe;
  int scans = 0;  // the last scan repeated until there are this many
};

// Every kind of photo, at the sizes where the bounds begin to count: their
// bytes justify their work with room to spare, and a legal script of scans,
// however long, is no reason to refuse.
TEST(BoundedWork, ConvertsRealPhotosOfEveryKind) {
  std::vector<photo_case> cases;
  // A 108-megapixel phone's photo, as the phone writes it: baseline 4:2:0.
  cases.push_back({"108 megapixels, baseline", photo(12000, 9000, 85, 3)});
  // 24 megapixels of smooth scene, in every coding.
  for (const auto& [name, progressive, arithmetic] :
       {std::tuple{"24 megapixels, progressive", true, false},
        std::tuple{"24 megapixels, arithmetic", false, true},
        std::tuple{"24 megapixels, progressive arithmetic", true, true}}) {
    photo_case c{name, photo(6000, 4000, 60, 1)};
    c.recipe.progressive = progressive;
    c.recipe.arithmetic = arithmetic;
    cases.push_back(c);
  }
  photo_case grey{"24 megapixels, greyscale progressive", photo(6000, 4000, 60, 1)};
  grey.recipe.kind = testing::jpeg_kind::greyscale;
  grey.recipe.progressive = true;
  cases.push_back(grey);
  // One flat colour, as a scan of a blank page may be: only the DC scans
  // spend bits on each block.
  photo_case flat{"24 megapixels of one colour, progressive", testing::sized_recipe(6000, 4000)};
  flat.recipe.progressive = true;
  flat.recipe.pixel = [](int, int) { return testing::rgb{200, 190, 170}; };
  cases.push_back(flat);
  photo_case flat_grey = flat;
  flat_grey.name = "24 megapixels of one grey, progressive";
  flat_grey.recipe.kind = testing::jpeg_kind::greyscale;
  cases.push_back(flat_grey);
  // As many scans as the limit allows.
  photo_case most{"500 scans", photo(64, 64, 90, 3), 500};
  most.recipe.progressive = true;
  cases.push_back(most);

  for (const photo_case& c : cases) {
    SCOPED_TRACE(c.name);
    bytes jpeg = testing::make_jpeg(c.recipe);
    if (c.scans > 0) jpeg = testing::with_scans(jpeg, c.scans);
    const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, jpeg, {"-q"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.size(), kProgramFileSize);
    if (c.scans == 0) {
      EXPECT_EQ(result.err, "");
    }
  }
}

}  // namespace
}  // namespace tilecast
