/*
 * Holds the viewer's command line parser to a table of argument lists, then each screen's numbers
 * to the shared case file. The second test reaches a shape the way a user does, by parsing its
 * name after --screen and looking up the parsed choice.
 */
#include "view/view_options.h"

#include "support/screen_cases.h"

#include <gtest/gtest.h>

#include <vector>

namespace tilecast {
namespace {

TEST(ViewOptions, Table) {
  struct option_case {
    std::vector<const char*> args;
    view_command command;
    frame_choice frame;
    int scale;
    // Rows that leave this out expect square, which is thus also checked as the default.
    screen_kind screen = screen_kind::square;
  };
  // Both spellings of an option count, and the last of a repeated one wins: --scale 3 --scale 5
  // gives 5. The scale runs from 1 to 8, so 0 and 9 are refused just outside it; 10 and 2x would
  // slip through a parser that read only the first digit.
  const option_case cases[] = {
      {{}, view_command::run, frame_choice::mix, 2},
      {{"--frame", "a"}, view_command::run, frame_choice::a, 2},
      {{"--frame=b"}, view_command::run, frame_choice::b, 2},
      {{"--frame", "mix", "--scale", "1"}, view_command::run, frame_choice::mix, 1},
      {{"--scale=8", "--frame", "b"}, view_command::run, frame_choice::b, 8},
      {{"--scale", "3", "--scale", "5"}, view_command::run, frame_choice::mix, 5},
      {{"--screen", "pal"}, view_command::run, frame_choice::mix, 2, screen_kind::pal},
      {{"--screen=ntsc", "--scale", "1"}, view_command::run, frame_choice::mix, 1, screen_kind::ntsc},
      {{"--screen", "pal", "--screen=square"}, view_command::run, frame_choice::mix, 2, screen_kind::square},
      {{"--screen", "PAL"}, view_command::refuse, frame_choice::mix, 2},
      {{"--screen", "secam"}, view_command::refuse, frame_choice::mix, 2},
      {{"--screen"}, view_command::refuse, frame_choice::mix, 2},
      {{"--screen="}, view_command::refuse, frame_choice::mix, 2},
      {{"--help"}, view_command::help, frame_choice::mix, 2},
      {{"--scale", "2", "--help"}, view_command::help, frame_choice::mix, 2},
      {{"--frame"}, view_command::refuse, frame_choice::mix, 2},
      {{"--frame", "c"}, view_command::refuse, frame_choice::mix, 2},
      {{"--frame=A"}, view_command::refuse, frame_choice::mix, 2},
      {{"--scale", "0"}, view_command::refuse, frame_choice::mix, 2},
      {{"--scale", "9"}, view_command::refuse, frame_choice::mix, 2},
      {{"--scale", "10"}, view_command::refuse, frame_choice::mix, 2},
      {{"--scale", "2x"}, view_command::refuse, frame_choice::mix, 2},
      {{"--scale="}, view_command::refuse, frame_choice::mix, 2},
      {{"-v"}, view_command::refuse, frame_choice::mix, 2},
      {{"picture.prg"}, view_command::refuse, frame_choice::mix, 2},
      {{""}, view_command::refuse, frame_choice::mix, 2},
  };
  for (const option_case& c : cases) {
    std::vector<const char*> argv = {"tilecast-view"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Fresh for each row, so that a setting left out shows its default and not the previous row's
    // value.
    view_options options;
    const view_command command =
        parse_view_command_line(static_cast<int>(argv.size()), argv.data(), options);
    std::string text;
    // The brackets make an empty argument visible: it prints as [], while no arguments print
    // nothing.
    for (const char* a : c.args) text += std::string("[") + a + "]";
    EXPECT_EQ(command, c.command) << text;
    // For help and refuse the options are not compared; the frame and scale in those rows only
    // fill the fields.
    if (command != view_command::run) continue;
    EXPECT_EQ(options.frame, c.frame) << text;
    EXPECT_EQ(options.scale, c.scale) << text;
    EXPECT_EQ(options.screen, c.screen) << text;
  }
}

// The screens' numbers, as the page and prepare.sh have them too.
TEST(ViewOptions, EachScreenHasTheShapeItsPixelsGiveIt) {
  const auto cases = testing::screen_cases("shape");
  // Without this an unreadable case file would give no cases, and the loop would pass having
  // checked nothing.
  ASSERT_EQ(cases.size(), kScreenShapes.size());
  for (const std::vector<std::string>& words : cases) {
    view_options options;
    const char* argv[] = {"tilecast-view", "--screen", words[0].c_str()};
    // Stops here on a refused name, since the chosen screen means something only after run.
    ASSERT_EQ(parse_view_command_line(3, argv, options), view_command::run) << words[0];
    const screen_shape& shape = shape_of(options.screen);
    EXPECT_STREQ(shape.name, words[0].c_str());
    EXPECT_DOUBLE_EQ(shape.pixel_aspect, std::stod(words[1])) << words[0];
    // 1.6 is 320 / 200, the frame's width over its height in pixels; times the shape of one pixel
    // it gives the whole screen's. The tolerance allows for rounding in the product.
    EXPECT_NEAR(1.6 * shape.pixel_aspect, std::stod(words[2]), 1e-12) << words[0];
  }
}

}  // namespace
}  // namespace tilecast
