/*
 * Checks the viewer's command line parser against a table of argument lists. Each row becomes an
 * argv with a program name in front, as main would receive it, and is parsed into fresh options,
 * so no row depends on another. The returned command is compared for every row, the frame and
 * scale only where the command is to run.
 */
#include "view/view_options.h"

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
  };
  // Scales 1 and 8 run while 0 and 9 are refused, which pins both ends of the range. A repeated
  // option takes its last value: 3 and then 5 gives 5.
  const option_case cases[] = {
      {{}, view_command::run, frame_choice::mix, 2},
      {{"--frame", "a"}, view_command::run, frame_choice::a, 2},
      {{"--frame=b"}, view_command::run, frame_choice::b, 2},
      {{"--frame", "mix", "--scale", "1"}, view_command::run, frame_choice::mix, 1},
      {{"--scale=8", "--frame", "b"}, view_command::run, frame_choice::b, 8},
      {{"--scale", "3", "--scale", "5"}, view_command::run, frame_choice::mix, 5},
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
    view_options options;
    const view_command command =
        parse_view_command_line(static_cast<int>(argv.size()), argv.data(), options);
    // The brackets make an empty argument visible in a failure: the last row prints [], the first
    // prints nothing.
    std::string text;
    for (const char* a : c.args) text += std::string("[") + a + "]";
    EXPECT_EQ(command, c.command) << text;
    // After help or a refusal the options are not compared, so the frame and scale in those rows
    // are only fillers.
    if (command != view_command::run) continue;
    EXPECT_EQ(options.frame, c.frame) << text;
    EXPECT_EQ(options.scale, c.scale) << text;
  }
}

}  // namespace
}  // namespace tilecast
