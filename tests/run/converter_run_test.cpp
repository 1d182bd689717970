// Whole runs of the executable: what a user's shell sees on each stream.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "driver/jpeg_input.h"
#include "encode/background.h"
#include "encode/planes.h"
#include "output/memory_layout.h"
#include "reduce/dither.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"
#include "support/whole_picture.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;
using testing::output_to;
using testing::tool_result;
using testing::tool_run;

tool_result run(const bytes& input, std::vector<std::string> args = {},
                output_to out = output_to::file) {
  return testing::run_tool(TILECAST_EXECUTABLE, input, std::move(args), out);
}

// Cut inside the entropy-coded data of the (only) scan.
bytes cut_in_scan(const bytes& jpeg, double fraction) {
  std::size_t sos = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
  }
  const std::size_t start = sos + 20;
  return bytes(jpeg.begin(),
               jpeg.begin() + start + static_cast<std::size_t>((jpeg.size() - 2 - start) * fraction));
}

struct input_case {
  const char* name;
  bytes input;
  std::vector<std::string> args;
  int status;
  std::string err;
  bool writes_program;
};

TEST(Run, EachInputEndsWithItsMessageAndStatus) {
  const bytes colour = testing::make_jpeg(testing::sized_recipe(200, 120));
  const input_case cases[] = {
      {"empty input", {}, {}, 255, "Empty input file\n", false},
      {"empty input, quiet", {}, {"-q"}, 255, "Empty input file\n", false},
      {"text file", testing::text_bytes("Hello, world\n"), {}, 255,
       "Not a JPEG file: starts with 0x48 0x65\n", false},
      {"start and end marker only", bytes{0xFF, 0xD8, 0xFF, 0xD9}, {}, 255,
       "JPEG datastream contains no image\n", false},
      {"CMYK, verbose", testing::make_jpeg(testing::sized_recipe(8, 8, jpeg_kind::cmyk)), {"-v"}, 255,
       "8x8x32\r\nUnsupported color conversion request\n", false},
      {"cut inside the scan", cut_in_scan(colour, 0.5), {}, 0,
       "Premature end of JPEG file\n", true},
      {"greyscale", testing::make_jpeg(testing::sized_recipe(100, 60, jpeg_kind::greyscale)), {}, 0, "", true},
      {"colour, quiet", colour, {"-q"}, 0, "", true},
  };
  for (const input_case& c : cases) {
    const tool_result result = run(c.input, c.args);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.err, c.err) << c.name;
    EXPECT_EQ(result.out.size(), c.writes_program ? kProgramFileSize : 0u) << c.name;
  }
}

TEST(Run, BytesAfterTheJpegChangeNothing) {
  const bytes jpeg = testing::make_jpeg(testing::sized_recipe(150, 90));
  bytes followed = jpeg;
  const bytes tail = testing::text_bytes("trailing garbage \xFF\xD8\xFF\xE0 more");
  followed.insert(followed.end(), tail.begin(), tail.end());
  const tool_result plain = run(jpeg);
  const tool_result extra = run(followed);
  ASSERT_EQ(plain.out.size(), kProgramFileSize);
  EXPECT_EQ(extra.out, plain.out);
  EXPECT_EQ(extra.err, "");
  EXPECT_EQ(extra.status, 0);
}

TEST(Run, VerboseLinesOfAWholeRun) {
  const tool_result result = run(testing::make_jpeg(testing::sized_recipe(640, 480)), {"-v"});
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.out.size(), kProgramFileSize);
  const int background = result.out[file_offset(kBackground)];
  EXPECT_EQ(result.err, "640x480x24\r\nScaling to 41%\r\nreduction done\ngot bkg " +
                            std::to_string(background) +
                            "\ncreating image\nwriting to stdout\ndone\n");
}

TEST(Run, PictureThatFitsHasNoScalingLine) {
  const tool_result result = run(testing::make_jpeg(testing::sized_recipe(320, 200)), {"-v"});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.err.substr(0, 27), "320x200x24\r\nreduction done\n");
}

// The converter allocates nothing whose size depends on the picture: the
// library decodes a row (or a group of rows) at a time into storage of its
// own. What a big picture can still need is the library's: a progressive JPEG,
// or one in a sequential scan per component, has every coefficient of the
// picture kept, 12.9 GB for a claimed 65500 x 65500 and as many seconds to
// fill. The converter refuses such a store above its ceiling from the header,
// before the library allocates any of it: its own message, counting the
// bytes in full, alone before the size line would come, silenced by -q, and
// status 1. Should that check fail, the limit on the address space (under the
// sanitizers, which reserve huge ranges of their own, their allocator's cap)
// keeps the run from taking the machine's memory, and the library's message
// shows here instead.
TEST(Run, CoefficientStoreAboveTheCeilingIsRefused) {
  jpeg_recipe progressive = testing::sized_recipe(8, 8);
  progressive.progressive = true;
  jpeg_recipe arithmetic = progressive;
  arithmetic.arithmetic = true;
  jpeg_recipe per_component = testing::sized_recipe(8, 8);
  per_component.scan_per_component = true;
  // 4:2:0 at 65500 by 65500: luma 8188 by 8188 blocks, chroma 4094 by 4094.
  const std::string largest = std::to_string(std::uint64_t{8188 * 8188 + 2 * (4094 * 4094)} * 128);
  // At 65500 by 5472, 8188 by 684 blocks and twice 4094 by 342: above the ceiling.
  const std::string above = std::to_string(std::uint64_t{8188 * 684 + 2 * (4094 * 342)} * 128);
  ASSERT_GT(std::stoull(above), kCoefficientStoreCeiling);
  struct claim_case {
    const char* name;
    const jpeg_recipe& recipe;
    int width, height;
    std::string bytes;
  };
  const claim_case claims[] = {
      {"progressive 65500x65500", progressive, 65500, 65500, largest},
      {"progressive arithmetic 65500x65500", arithmetic, 65500, 65500, largest},
      {"a scan per component 65500x65500", per_component, 65500, 65500, largest},
      {"progressive 65500x5472", progressive, 65500, 5472, above},
  };
  for (const claim_case& c : claims) {
    const bytes jpeg = testing::with_claimed_size(testing::make_jpeg(c.recipe), c.width, c.height);
    ASSERT_FALSE(jpeg.empty()) << c.name;
    const std::string message = "can't allocate " + c.bytes + " bytes of memory\r\n";
    for (const auto& [args, err] : {std::pair<std::vector<std::string>, std::string>{{}, message},
                                    {{"-v"}, message},
                                    {{"-q"}, ""}}) {
      const std::string name = c.name + (args.empty() ? "" : " " + args[0]);
      tool_run r;
      r.input = jpeg;
      r.args = args;
#ifdef TILECAST_SANITIZED
      r.env = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256"};
#else
      r.address_space_limit = std::uint64_t{1} << 30;
#endif
      const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, r);
      EXPECT_EQ(result.status, 1) << name;
      EXPECT_EQ(result.err, err) << name;
      EXPECT_TRUE(result.out.empty()) << name;
    }
  }
}

// Just below the ceiling the store is the library's to allocate, under a
// limit that keeps a larger need from passing unseen: the header is not
// refused, and the claimed picture is, once the library walks more of its
// blocks than its few bytes of data can justify. Under the sanitizers, whose
// reserved ranges no such limit allows, the decoder's test at a lowered
// ceiling stands for it.
TEST(Run, CoefficientStoreJustBelowTheCeilingIsAccepted) {
#ifdef TILECAST_SANITIZED
  GTEST_SKIP() << "a gibibyte's store under the sanitizers";
#else
  jpeg_recipe progressive = testing::sized_recipe(8, 8);
  progressive.progressive = true;
  // At 65500 by 5456: 8188 by 682 blocks and twice 4094 by 341.
  ASSERT_LE(std::uint64_t{8188 * 682 + 2 * (4094 * 341)} * 128, kCoefficientStoreCeiling);
  tool_run r;
  r.input = testing::with_claimed_size(testing::make_jpeg(progressive), 65500, 5456);
  r.args = {"-v"};
  r.address_space_limit = kCoefficientStoreCeiling + (std::uint64_t{256} << 20);
  const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, r);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.err,
            "65500x5456x24\r\nCorrupt JPEG data: premature end of data segment\n"
            "too little data for a 65500x5456 picture, bailing out\r\n");
  EXPECT_TRUE(result.out.empty());
#endif
}

// The decoder's test counts the rows that the library decodes to output in
// each mode; this holds the mode that a whole run takes. In front of the
// library, the converter's reads of a tall greyscale picture's rows (whose
// skipped rows cost the library no read of its own) are one per pick and the
// last row, where the library can skip the others, and all 65500 where not.
TEST(Run, ReadsOnlyThePickedRowsOfATallPicture) {
#ifdef TILECAST_SANITIZED
  GTEST_SKIP() << "the sanitizers' run-time library must be the first loaded";
#else
  const testing::temp_folder folder;
  const std::string count_file = (folder.path() / "count").string();
  tool_run r;
  r.input = testing::make_jpeg(testing::sized_recipe(8, 65500, jpeg_kind::greyscale));
  r.env = {std::string("LD_PRELOAD=") + TILECAST_SCANLINE_COUNTER,
           "TILECAST_SCANLINE_COUNT=" + count_file};
  const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, r);
  ASSERT_EQ(result.status, 0) << result.err;
  const fit_plan plan = fit_frame(8, 65500);
  const long picked = plan.rows + (plan.source_row[plan.rows - 1] < 65499 ? 1 : 0);
  const testing::bytes count = testing::read_file(count_file);
  EXPECT_EQ(std::atol(std::string(count.begin(), count.end()).c_str()),
            kLibrarySkipsRows ? picked : 65500);
#endif
}

// The program that a whole run writes, worked out in the test from the
// picture decoded whole and fitted pixel by pixel, and the lines it prints:
// the size line before any row, the library's warning wherever it came, the
// scaling line once the input has been read.
TEST(Run, StreamedRunWritesTheWholePicturesProgram) {
  struct whole_case {
    const char* name;
    jpeg_recipe recipe;
    std::size_t dropped;  // bytes left off the end of the file
    std::string size_line, warning, scaling_line;
  };
  jpeg_recipe tall = testing::sized_recipe(90, 3900);
  tall.luma_across = 1;
  tall.restart_interval = 3;
  jpeg_recipe progressive = testing::sized_recipe(3000, 2000);
  progressive.progressive = true;
  const whole_case cases[] = {
      {"640x480", testing::sized_recipe(640, 480), 0, "640x480x24\r\n", "", "Scaling to 41%\r\n"},
      {"8x65500 greyscale", testing::sized_recipe(8, 65500, jpeg_kind::greyscale), 0, "8x65500x8\r\n", "",
       "Scaling to 0%\r\n"},
      {"4:4:0 with restarts", tall, 0, "90x3900x24\r\n", "", "Scaling to 5%\r\n"},
      {"end marker missing", testing::sized_recipe(500, 700), 2, "500x700x24\r\n",
       "Premature end of JPEG file\n", "Scaling to 28%\r\n"},
      {"progressive cut short", progressive, 200000, "3000x2000x24\r\n",
       "Premature end of JPEG file\n", "Scaling to 10%\r\n"},
  };
  for (const whole_case& c : cases) {
    SCOPED_TRACE(c.name);
    bytes jpeg = testing::make_jpeg(c.recipe);
    ASSERT_GT(jpeg.size(), c.dropped);
    jpeg.resize(jpeg.size() - c.dropped);

    ::testing::internal::CaptureStderr();
    const fitted_frame frame = testing::fit_whole_jpeg(jpeg);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning);
    auto indices = std::make_unique<index_image>();
    dither_frame(frame, *indices);
    auto planes = std::make_unique<picture_planes>();
    const std::uint8_t background = choose_background(*indices);
    build_planes(*indices, background, *planes);

    const tool_result result = run(jpeg, {"-v"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, c.size_line + c.warning + c.scaling_line + "reduction done\ngot bkg " +
                              std::to_string(background) +
                              "\ncreating image\nwriting to stdout\ndone\n");
    EXPECT_TRUE(result.out == testing::program_file_of(*planes));
  }
}

TEST(Run, FailedWriteIsReportedAndFails) {
  jpeg_recipe black = testing::sized_recipe(64, 64);
  black.pixel = [](int, int) { return testing::rgb{0, 0, 0}; };
  const bytes jpeg = testing::make_jpeg(black);
  struct write_case {
    output_to out;
    std::vector<std::string> args;
    std::string err;
  };
  const write_case cases[] = {
      {output_to::dev_full, {}, "Write error!\n"},
      {output_to::dev_full, {"-q"}, ""},
      {output_to::dev_full, {"-v"},
       "64x64x24\r\nreduction done\ngot bkg 0\ncreating image\nwriting to stdout\n"
       "Write error!\ndone\n"},
      {output_to::closed, {}, "Write error!\n"},
      {output_to::closed, {"-q"}, ""},
  };
  for (const write_case& c : cases) {
    const tool_result result = run(jpeg, c.args, c.out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

// Like other filters, a run whose reader has gone ends by SIGPIPE, silently.
TEST(Run, PipeWithoutReaderEndsBySigpipe) {
  const tool_result result = run(testing::make_jpeg(testing::sized_recipe(64, 64)), {}, output_to::broken_pipe);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.err, "");
}

// A small picture's run is mostly the program's start, and each library the
// dynamic loader maps adds to it: the converter needs only libjpeg and the C
// library. A static with a thread-safe guard, or an exception, would pull in
// the C++ run-time library without changing any output.
TEST(Run, LoadsOnlyTheJpegAndCLibraries) {
#ifdef TILECAST_SANITIZED
  GTEST_SKIP() << "the sanitized build links the sanitizers' libraries";
#else
  const tool_result result = testing::run_tool("/usr/bin/readelf", {}, {"-d", TILECAST_EXECUTABLE});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::string dynamic(result.out.begin(), result.out.end());
  std::vector<std::string> needed;
  for (std::size_t at = 0; (at = dynamic.find("Shared library: [", at)) != std::string::npos;) {
    at += 17;
    needed.push_back(dynamic.substr(at, dynamic.find(']', at) - at));
  }
  ASSERT_EQ(needed.size(), 2u) << dynamic;
  EXPECT_EQ(needed[0].rfind("libjpeg.so.", 0), 0u) << needed[0];
  EXPECT_EQ(needed[1], "libc.so.6");
#endif
}

}  // namespace
}  // namespace tilecast
