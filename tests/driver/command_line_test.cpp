/*
 * Holds parse_command_line to a shared table of command lines, checking acceptance and the
 * resulting flags, then to an argument vector lacking even a program name.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/command_line_cases.h"

namespace tilecast {
namespace {

TEST(CommandLine, AcceptsOnlyOneWholeSwitch) {
  for (const testing::command_line_case& c : testing::kCommandLines) {
    std::vector<const char*> argv = {"tilecast"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The terminating null follows C's argv convention and is not counted: one switch makes three
    // entries and an argc of 2.
    argv.push_back(nullptr);
    const std::optional<run_options> options =
        parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
    ASSERT_EQ(options.has_value(), c.accepted) << testing::describe(c.args);
    // A refused line has no flags to compare.
    if (!options) continue;
    EXPECT_EQ(options->verbose, c.verbose) << testing::describe(c.args);
    EXPECT_EQ(options->quiet, c.quiet) << testing::describe(c.args);
  }
}

TEST(CommandLine, RefusesAnEmptyArgumentVector) {
  const char* argv[] = {nullptr};
  EXPECT_FALSE(parse_command_line(0, argv).has_value());
}

}  // namespace
}  // namespace tilecast
