// The converter's command line, as a shell hands it over.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/command_line_cases.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::command_line_case;
using testing::describe;
using testing::kCommandLines;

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
