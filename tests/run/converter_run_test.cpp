// Whole runs of the executable: what a user's shell sees on each stream.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "output/memory_layout.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"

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

jpeg_recipe picture(int w, int h, jpeg_kind kind = jpeg_kind::colour) {
  jpeg_recipe s;
  s.width = w;
  s.height = h;
  s.kind = kind;
  return s;
}

bytes text(const std::string& s) { return bytes(s.begin(), s.end()); }

// A valid JPEG whose frame header claims another size: the header alone is
// enough to reach the raster allocation.
bytes with_claimed_size(bytes jpeg, int width, int height) {
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no baseline frame header";
  return jpeg;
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
  const bytes colour = testing::make_jpeg(picture(200, 120));
  const input_case cases[] = {
      {"empty input", {}, {}, 255, "Empty input file\n", false},
      {"empty input, quiet", {}, {"-q"}, 255, "Empty input file\n", false},
      {"text file", text("Hello, world\n"), {}, 255,
       "Not a JPEG file: starts with 0x48 0x65\n", false},
      {"start and end marker only", bytes{0xFF, 0xD8, 0xFF, 0xD9}, {}, 255,
       "JPEG datastream contains no image\n", false},
      {"CMYK, verbose", testing::make_jpeg(picture(8, 8, jpeg_kind::cmyk)), {"-v"}, 255,
       "8x8x32\r\nUnsupported color conversion request\n", false},
      {"cut inside the scan", cut_in_scan(colour, 0.5), {}, 0,
       "Premature end of JPEG file\n", true},
      {"greyscale", testing::make_jpeg(picture(100, 60, jpeg_kind::greyscale)), {}, 0, "", true},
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
  const bytes jpeg = testing::make_jpeg(picture(150, 90));
  bytes followed = jpeg;
  const bytes tail = text("trailing garbage \xFF\xD8\xFF\xE0 more");
  followed.insert(followed.end(), tail.begin(), tail.end());
  const tool_result plain = run(jpeg);
  const tool_result extra = run(followed);
  ASSERT_EQ(plain.out.size(), kProgramFileSize);
  EXPECT_EQ(extra.out, plain.out);
  EXPECT_EQ(extra.err, "");
  EXPECT_EQ(extra.status, 0);
}

TEST(Run, VerboseLinesOfAWholeRun) {
  const tool_result result = run(testing::make_jpeg(picture(640, 480)), {"-v"});
  ASSERT_EQ(result.status, 0);
  ASSERT_EQ(result.out.size(), kProgramFileSize);
  const int background = result.out[file_offset(kBackground)];
  EXPECT_EQ(result.err, "640x480x24\r\nScaling to 41%\r\nreduction done\ngot bkg " +
                            std::to_string(background) +
                            "\ncreating image\nwriting to stdout\ndone\n");
}

TEST(Run, PictureThatFitsHasNoScalingLine) {
  const tool_result result = run(testing::make_jpeg(picture(320, 200)), {"-v"});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.err.substr(0, 27), "320x200x24\r\nreduction done\n");
}

TEST(Run, UnallocatableRasterReportsItsFullSize) {
  // 65500 x 65500 x 3 = 12870750000 bytes, beyond 32 bits. The allocation is
  // made to fail: by a limit on the address space, or under the sanitizers
  // (which reserve huge address ranges of their own) by their allocator cap.
  const bytes jpeg = with_claimed_size(testing::make_jpeg(picture(8, 8)), 65500, 65500);
  struct alloc_case {
    std::vector<std::string> args;
    std::string err;
  };
  const alloc_case cases[] = {
      {{}, "can't allocate 12870750000 bytes of memory\r\n"},
      {{"-v"}, "can't allocate 12870750000 bytes of memory\r\n"},
      {{"-q"}, ""},
  };
  for (const alloc_case& c : cases) {
    tool_run r;
    r.input = jpeg;
    r.args = c.args;
#ifdef TILECAST_SANITIZED
    r.env = {"ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=4096"};
#else
    r.address_space_limit = std::uint64_t{1} << 30;
#endif
    const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, r);
    std::string err = result.err;
#ifdef TILECAST_SANITIZED
    // The sanitizer's allocator announces the refusal on a line of its own.
    if (err.rfind("==", 0) == 0) err.erase(0, err.find('\n') + 1);
#endif
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(err, c.err);
    EXPECT_TRUE(result.out.empty());
  }
}

TEST(Run, FailedWriteIsReportedAndFails) {
  jpeg_recipe black = picture(64, 64);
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
  const tool_result result = run(testing::make_jpeg(picture(64, 64)), {}, output_to::broken_pipe);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace tilecast
