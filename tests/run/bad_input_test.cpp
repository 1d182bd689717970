// Whatever arrives on standard input, a run ends with a documented status and
// message, and standard output holds either nothing or one whole program.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "output/memory_layout.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::from_hex;
using testing::input_from;
using testing::jpeg_recipe;
using testing::tool_result;
using testing::tool_run;

bytes random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  bytes out(n);
  for (std::uint8_t& b : out) b = static_cast<std::uint8_t>(generator());
  return out;
}

bytes concat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bytes prefix(const bytes& b, std::size_t n) { return bytes(b.begin(), b.begin() + std::min(n, b.size())); }

std::size_t find_marker(const bytes& jpeg, std::uint8_t marker) {
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  return jpeg.size();
}

// The header, up to and including the first scan's header.
bytes header_of(const bytes& jpeg) {
  const std::size_t sos = find_marker(jpeg, 0xDA);
  return prefix(jpeg, sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]));
}

// What every run must keep to, whatever its input.
void expect_clean_end(const tool_result& result, const std::string& name) {
  EXPECT_EQ(result.signal, 0) << name << ": ended by a signal";
  EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 255)
      << name << ": status " << result.status;
  EXPECT_EQ(result.out.size(), result.status == 0 ? kProgramFileSize : 0u) << name;
  EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << name << ": " << result.err;
  EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << name << ": " << result.err;
}

// Found by fuzzing: 265 bytes whose arithmetic-coded frame header claims
// 63255 x 5648 pixels. When the converter held the decoded picture whole,
// the library filled a 1 GB raster from almost no data, which took about two
// seconds, and the fuzzer's limit called it a hang. Skipping the rows that
// the frame does not use halved that: the library still decodes every
// claimed block, data or not. Now the decoding stops once its work passes
// what the bytes can hold.
const char kHugeClaimHex[] =
    "FFD8FFE000104A4603FFD8FFE000104A3B494600010100000100BF0020FFDB00"
    "4300080606070605080707070909080A0C140D0C0B0B0C1912130F141D621F1E"
    "1D1A1C2120242E2720222C233432FFC000140800080010044311002608D29F62"
    "52D49F9FA903AECDA39B4CC0B47238323C2E33343DFFDB0043010909090C0B0C"
    "230D0D1832211C00020000321F32323232323232323232323232323232323232"
    "32323232323F3232323248323B323232323232AC323232323232FFC900110816"
    "10F71703012200021101031101FFCC000A0010100501101105FFDA000C030100"
    "02110311003F00FF00D264DE8905F0DA38C42608D29F62004352D49F9FA903AE"
    "CDA380000000726522";

struct bad_case {
  std::string name;
  bytes input;
  int status;
  std::string err;  // exact, or empty to check only the invariants
};

TEST(BadInput, EachCaseEndsCleanly) {
  jpeg_recipe recipe;
  recipe.width = 200;
  recipe.height = 150;
  const bytes jpeg = testing::make_jpeg(recipe);
  recipe.progressive = true;
  const bytes progressive = testing::make_jpeg(recipe);
  const bytes header = header_of(jpeg);
  recipe.progressive = false;
  recipe.kind = testing::jpeg_kind::cmyk;
  const bytes cmyk = testing::make_jpeg(recipe);
  bytes too_wide = testing::make_jpeg(jpeg_recipe{});
  const std::size_t sof = find_marker(too_wide, 0xC0);
  too_wide[sof + 7] = 65501 >> 8;
  too_wide[sof + 8] = 65501 & 0xFF;
  // The largest picture the library accepts, from 644 bytes of an 8 by 8 one.
  const bytes largest_claim = testing::with_claimed_size(testing::make_jpeg(jpeg_recipe{8, 8}),
                                                         65500, 65500);

  const std::string premature = "Premature end of JPEG file\n";
  const bad_case cases[] = {
      {"empty", {}, 255, "Empty input file\n"},
      {"one byte", {0xFF}, 255, premature + "Not a JPEG file: starts with 0xff 0xff\n"},
      {"start marker alone", {0xFF, 0xD8}, 255, premature + "JPEG datastream contains no image\n"},
      {"text", bytes{'#', '!', '/', 'b', 'i', 'n'}, 255, "Not a JPEG file: starts with 0x23 0x21\n"},
      {"cut inside the header", prefix(jpeg, header.size() / 2), 255, ""},
      {"cut inside the first scan", prefix(jpeg, header.size() + 300), 0, premature},
      {"cut just before the end marker", prefix(jpeg, jpeg.size() - 2), 0, premature},
      {"progressive cut short", prefix(progressive, progressive.size() / 2), 0, premature},
      {"header then random bytes", concat(header, random_bytes(4000, 1)), 255, ""},
      {"start marker then random bytes", concat({0xFF, 0xD8}, random_bytes(4000, 2)), 255, ""},
      {"65501 pixels wide", too_wide, 255, "Maximum supported image dimension is 65500 pixels\n"},
      {"CMYK", cmyk, 255, "Unsupported color conversion request\n"},
      {"followed by other bytes", concat(jpeg, random_bytes(1000, 3)), 0, ""},
      {"huge claimed size, little data", from_hex(kHugeClaimHex), 1,
       "Corrupt JPEG data: 9 extraneous bytes before marker 0xdb\n"
       "too little data for a 63255x5648 picture, bailing out\r\n"},
      {"65500 x 65500 claimed, 8 x 8 of data", largest_claim, 1,
       "Corrupt JPEG data: premature end of data segment\n"
       "too little data for a 65500x65500 picture, bailing out\r\n"},
  };
  for (const bad_case& c : cases) {
    const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, c.input);
    expect_clean_end(result, c.name);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err) << c.name;
    }
  }
}

TEST(BadInput, ClosedStandardInputIsAnEmptyInput) {
  tool_run run;
  run.in = input_from::closed;
  const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, run);
  expect_clean_end(result, "closed");
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.err, "Empty input file\n");
}

// Every input the fuzzer kept, once through the executable.
TEST(BadInput, FuzzCorpus) {
  const std::string directory = TILECAST_FUZZ_CORPUS;
  DIR* dir = opendir(directory.c_str());
  ASSERT_NE(dir, nullptr) << directory;
  int files = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(directory + "/" + entry->d_name, std::ios::binary);
    tool_run run;
    run.input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The converter refuses a coefficient store above its ceiling itself;
    // the limit keeps a run that slipped past it from taking the machine.
#ifdef TILECAST_SANITIZED
    run.env = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256"};
#else
    run.address_space_limit = std::uint64_t{512} << 20;
#endif
    expect_clean_end(testing::run_tool(TILECAST_EXECUTABLE, run), entry->d_name);
    ++files;
  }
  closedir(dir);
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace tilecast
