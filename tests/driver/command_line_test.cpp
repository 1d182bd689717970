#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_tool.h"

namespace tilecast {
namespace {

struct command_line_case {
  std::vector<const char*> args;  // after the program name
  bool accepted;
  bool verbose;
  bool quiet;
};

const command_line_case kCommandLines[] = {
    {{}, true, false, false},
    {{"-v"}, true, true, false},
    {{"-q"}, true, false, true},
    {{"-vq"}, false, false, false},
    {{"-qv"}, false, false, false},
    {{"-x"}, false, false, false},
    {{""}, false, false, false},
    {{"--v"}, false, false, false},
    {{"-v "}, false, false, false},
    {{" -v"}, false, false, false},
    {{"-V"}, false, false, false},
    {{"-"}, false, false, false},
    {{"v"}, false, false, false},
    {{"-v", "-q"}, false, false, false},
    {{"-v", "-v"}, false, false, false},
    {{"-q", "x"}, false, false, false},
};

std::string describe(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string("[") + a + "]";
  return text.empty() ? "(none)" : text;
}

TEST(CommandLine, AcceptsOnlyOneWholeSwitch) {
  for (const command_line_case& c : kCommandLines) {
    std::vector<const char*> argv = {"tilecast"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back(nullptr);
    const std::optional<run_options> options =
        parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
    ASSERT_EQ(options.has_value(), c.accepted) << describe(c.args);
    if (!options) continue;
    EXPECT_EQ(options->verbose, c.verbose) << describe(c.args);
    EXPECT_EQ(options->quiet, c.quiet) << describe(c.args);
  }
}

TEST(CommandLine, RefusesAnEmptyArgumentVector) {
  const char* argv[] = {nullptr};
  EXPECT_FALSE(parse_command_line(0, argv).has_value());
}

// The executable itself: a refused command line prints the usage line, reads
// nothing from standard input and writes nothing to standard output.
TEST(CommandLine, RefusedRunPrintsUsageAndReadsNothing) {
  const std::vector<std::uint8_t> input(5000, 0xFF);
  for (const command_line_case& c : kCommandLines) {
    if (c.accepted) continue;
    const testing::tool_result result = testing::run_tool(
        TILECAST_EXECUTABLE, input, std::vector<std::string>(c.args.begin(), c.args.end()));
    EXPECT_EQ(result.status, 1) << describe(c.args);
    EXPECT_EQ(result.err, "Usage: tilecast [-vq]\r\n") << describe(c.args);
    EXPECT_TRUE(result.out.empty()) << describe(c.args);
    EXPECT_EQ(result.input_consumed, 0) << describe(c.args);
  }
}

}  // namespace
}  // namespace tilecast
