// Whole runs of tilecast-view.
#include <gtest/gtest.h>

#include <memory>

#include "output/memory_layout.h"
#include "reduce/palette.h"
#include "support/png_reader.h"
#include "support/run_tool.h"
#include "support/screen_cases.h"
#include "support/test_inputs.h"
#include "view/screen_decoder.h"
#include "view/view_options.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::output_to;
using testing::png_picture;
using testing::read_png;
using testing::tool_result;

// Standard output goes to a file unless a test picks another target; failed writes are provoked
// through that last parameter.
tool_result view(const bytes& input, std::vector<std::string> args = {},
                 output_to out = output_to::file) {
  return testing::run_tool(TILECAST_VIEW_EXECUTABLE, input, std::move(args), out);
}

// Value-initialised planes are all zero, yet the file is complete and well formed, so a run that
// fails on it fails for the reason its test sets up. The shape test also relies on it showing
// colour 0 everywhere.
bytes blank_program() { return testing::program_file_of(picture_planes{}); }

TEST(Viewer, HelpGoesToStandardOutput) {
  // The empty input would be refused as a program of 0 bytes, so status 0 shows that help is
  // answered without needing a valid one.
  const tool_result result = view({}, {"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(std::string(result.out.begin(), result.out.end()), kViewUsage);
}

TEST(Viewer, RefusedArgumentsPrintTheUsage) {
  // 0 and 9 lie just outside the scales 1 to 8; the second "--scale" lacks its value, and a file
  // name is no argument the viewer takes.
  const std::vector<std::vector<std::string>> refused = {
      {"--frame", "c"}, {"--scale", "0"}, {"--scale", "9"}, {"-x"}, {"--scale"}, {"in.prg"}};
  for (const auto& args : refused) {
    const tool_result result = view(blank_program(), args);
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.err, kViewUsage) << args[0];
    EXPECT_TRUE(result.out.empty()) << args[0];
  }
}

TEST(Viewer, BadFilesAreRefusedWithTheirReason) {
  const bytes good = blank_program();
  bytes wrong_address = good;
  // The load address is stored low byte first, $0801 as 01 08, so this makes it $0800.
  wrong_address[0] = 0x00;
  bytes wrong_routine = good;
  // The 2 skips the load address. Flipping one bit keeps the length and the address right, so only
  // the comparison of the routine can refuse this file.
  wrong_routine[2 + 0x6E] ^= 0x01;  // the bank flip
  struct bad_case {
    bytes file;
    std::string err;
  };
  // The 40000 bytes of 0x01 also carry a wrong load address, $0101, but the size is what must be
  // reported: it is checked first.
  const bad_case cases[] = {
      {bytes(good.begin(), good.begin() + 1200),
       "tilecast-view: not a tilecast program: 1200 bytes, expected 22337\n"},
      {bytes(40000, 0x01), "tilecast-view: not a tilecast program: 40000 bytes, expected 22337\n"},
      {{}, "tilecast-view: not a tilecast program: 0 bytes, expected 22337\n"},
      {wrong_address, "tilecast-view: not a tilecast program: load address is not $0801\n"},
      {wrong_routine, "tilecast-view: not a tilecast program: display routine differs\n"},
  };
  for (const bad_case& c : cases) {
    const tool_result result = view(c.file);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(result.out.empty()) << c.err;
  }
}

// An input of no known size is read no further than one byte past a
// program file: an endless one is refused at once, as a longer file is, and
// a pipe from the converter still works. (timeout only ends a run that would
// otherwise never end.)
TEST(Viewer, EndlessInputEndsAtOnce) {
  // In the scripts $1 is the viewer, $2 the converter and $3 the photo. A pipeline ends with the
  // status of its last command, the viewer, so a writer cut off by the closed pipe does not count.
  const struct {
    const char* script;
    int status;
    std::string err;
  } cases[] = {
      {"exec timeout 60 \"$1\" < /dev/zero", 1,
       "tilecast-view: not a tilecast program: more than 22337 bytes, expected 22337\n"},
      {"head -c 50000000 /dev/zero | \"$1\"", 1,
       "tilecast-view: not a tilecast program: more than 22337 bytes, expected 22337\n"},
      {"head -c 1200 /dev/zero | \"$1\"", 1, "tilecast-view: not a tilecast program: 1200 bytes, expected 22337\n"},
      {"\"$2\" < \"$3\" | \"$1\"", 0, ""},
  };
  for (const auto& c : cases) {
    // The word "sh" after the script fills $0, so that the viewer's path becomes $1.
    const tool_result result = testing::run_tool(
        "/bin/sh", {}, {"-c", c.script, "sh", TILECAST_VIEW_EXECUTABLE, TILECAST_EXECUTABLE, TILECAST_EXAMPLE_PHOTO});
    EXPECT_EQ(result.status, c.status) << c.script;
    EXPECT_EQ(result.err, c.err) << c.script;
    if (c.status == 0) {
      // 640 is 320 * 2: without options the scale is 2 and the pixels are square.
      EXPECT_EQ(read_png(result.out).width, 640) << c.script;
    }
  }
}

// A longer file is read no further either: its size is the file's own.
TEST(Viewer, ReadsALongFileOnlyToOneBytePastAProgram) {
  testing::tool_run run;
  run.input = bytes(5000000, 0x01);
  const tool_result result = testing::run_tool(TILECAST_VIEW_EXECUTABLE, run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "tilecast-view: not a tilecast program: 5000000 bytes, expected 22337\n");
  // 22338 is the 22337 bytes of a program and the one more that tells a longer file from an exact
  // one.
  EXPECT_LE(result.input_consumed, 22338);
}

TEST(Viewer, FailedWriteIsReported) {
  // /dev/full can be opened and fails only when written to, while a closed output fails from the
  // start; both must end in the same message.
  for (const output_to out : {output_to::dev_full, output_to::closed}) {
    const tool_result result = view(blank_program(), {}, out);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tilecast-view: write error\n");
  }
}

TEST(Viewer, SizeFollowsTheScale) {
  // 1 and 8 are the ends of the accepted range, next to the refused 0 and 9.
  for (const int scale : {1, 2, 3, 8}) {
    const tool_result result = view(blank_program(), {"--scale", std::to_string(scale)});
    ASSERT_EQ(result.status, 0) << result.err;
    const png_picture png = read_png(result.out);
    EXPECT_EQ(png.width, 320 * scale);
    EXPECT_EQ(png.height, 200 * scale);
  }
}

// Drawn as a screen shows it: as high as the scale makes it, as wide as the
// screen's pixels make it, each pixel the mean of those it covers, so that
// the picture's colours keep their share.
TEST(Viewer, DrawsThePictureInTheScreensShape) {
  const bytes jpeg = testing::exact_palette_jpeg(testing::flat_palette_picture());
  const tool_result program = testing::run_tool(TILECAST_EXECUTABLE, jpeg);
  ASSERT_EQ(program.status, 0) << program.err;
  // Starting at the channel's offset and stepping by 3 visits one channel of the interleaved RGB
  // bytes.
  const auto mean_of = [](const png_picture& png, int channel) {
    double sum = 0;
    for (std::size_t i = channel; i < png.rgb.size(); i += 3) sum += png.rgb[i];
    return sum / (static_cast<double>(png.width) * png.height);
  };
  const png_picture square = read_png(view(program.out, {"--scale", "1"}).out);
  const auto shapes = testing::screen_cases("shape");
  // Without this, an empty list of cases would let the loop pass with nothing checked.
  ASSERT_EQ(shapes.size(), 3u);
  for (const std::vector<std::string>& words : shapes) {
    const tool_result result = view(program.out, {"--screen", words[0]});
    ASSERT_EQ(result.status, 0) << result.err;
    const png_picture png = read_png(result.out);
    EXPECT_EQ(png.width, std::stoi(words[3])) << words[0];
    EXPECT_EQ(png.height, 400) << words[0];
    for (int channel = 0; channel < 3; ++channel) {
      // Rounding to the nearest whole level moves a pixel by 0.5 at most, and so a mean by no more
      // than that.
      EXPECT_NEAR(mean_of(png, channel), mean_of(square, channel), 0.5) << words[0] << " channel " << channel;
    }
  }
  // One colour stays that colour, wherever the columns fall.
  const png_picture blank = read_png(view(blank_program(), {"--screen=pal", "--scale=3"}).out);
  // 320 columns do not divide evenly into 899, so some output pixels straddle two columns; their
  // weights must still add up to one for the colour to survive.
  ASSERT_EQ(blank.width, 899);
  for (std::size_t i = 0; i < blank.rgb.size(); i += 3) {
    ASSERT_EQ(blank.rgb[i], target_palette.red[0]) << i;
  }
}

// A picture through both tools: every hires pixel of the mix is the average
// of the two frames' colours, and each frame alone shows its own columns.
TEST(Viewer, RoundTripThroughTheConverter) {
  const std::vector<std::uint8_t> original = testing::flat_palette_picture();
  const bytes jpeg = testing::exact_palette_jpeg(original);
  ASSERT_FALSE(jpeg.empty()) << "the JPEG itself does not decode exactly";
  const tool_result program = testing::run_tool(TILECAST_EXECUTABLE, jpeg);
  ASSERT_EQ(program.status, 0) << program.err;
  // Read from the file, since the original has no pixel for frame B's leftmost column.
  const int background = program.out[file_offset(kBackground)];

  // At x = 4 frame A shows column 4 and frame B column 3; at x = 5 they show 4 and 5. So B's pairs
  // start at odd x, one pixel after A's.
  const auto colour_at = [&](int x, int y, video_frame frame) {
    if (frame == video_frame::b && x == 0) return background;
    // The braces turn the byte into an int, as both returns of the lambda must have the same type.
    return int{original[y * kFrameWidth + (frame == video_frame::a ? x & ~1 : (x - 1) | 1)]};
  };
  struct shown_case {
    std::vector<std::string> args;
    frame_choice frame;  // what the PNG should show
    int scale;
  };
  // Both spellings of an option are used, and the second case leaves the scale at its default of
  // 2.
  const shown_case cases[] = {{{"--scale", "1"}, frame_choice::mix, 1},
                              {{"--frame", "a"}, frame_choice::a, 2},
                              {{"--frame=b", "--scale=3"}, frame_choice::b, 3}};
  for (const shown_case& c : cases) {
    const tool_result result = view(program.out, c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    const png_picture png = read_png(result.out);
    ASSERT_EQ(png.width, 320 * c.scale);
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        // Each hires pixel fills a block of scale by scale: at scale 3, x = 3 to 5 all give hx =
        // 1.
        const int hx = x / c.scale, hy = y / c.scale;
        int a = colour_at(hx, hy, video_frame::a);
        int b = colour_at(hx, hy, video_frame::b);
        // With both colours equal, the average below gives that colour back: (2c + 1) / 2 is c in
        // whole numbers.
        if (c.frame == frame_choice::a) b = a;
        if (c.frame == frame_choice::b) a = b;
        const std::uint8_t* p = &png.rgb[(std::size_t{static_cast<unsigned>(y)} * png.width + x) * 3];
        // The 1 rounds halves up: levels 10 and 13 give 24 / 2 = 12, not 11.
        const int want[3] = {(target_palette.red[a] + target_palette.red[b] + 1) / 2,
                             (target_palette.green[a] + target_palette.green[b] + 1) / 2,
                             (target_palette.blue[a] + target_palette.blue[b] + 1) / 2};
        // Stops at the first wrong pixel, as scale 3 alone has 960 * 600 of them to report.
        ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2])
            << c.args[0] << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace tilecast
