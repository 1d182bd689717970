// Outputs that take part of the program file and then refuse the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>

#include "output/memory_layout.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::tool_result;
using testing::tool_run;

// A file-size limit makes an output that accepts so many bytes and then fails:
// the system takes part of the write, and the call for the rest fails. A run
// that took the first, short count for the end would end with status 0 and a
// cut file.
TEST(OutputFailure, WriteThatFailsPartWayIsAnError) {
  testing::jpeg_recipe black;
  black.width = 64;
  black.height = 64;
  black.pixel = [](int, int) { return testing::rgb{0, 0, 0}; };
  const bytes jpeg = testing::make_jpeg(black);
  const tool_result whole = testing::run_tool(TILECAST_EXECUTABLE, jpeg);
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(whole.out.size(), kProgramFileSize);

  const std::string verbose =
      "64x64x24\r\nreduction done\ngot bkg 0\ncreating image\nwriting to stdout\n";
  struct limit_case {
    std::uint64_t limit;  // bytes the output accepts
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const limit_case cases[] = {
      {20480, {}, 1, "Write error!\n"},  // the first 20 KB, then nothing
      {20480, {"-v"}, 1, verbose + "Write error!\ndone\n"},
      {20480, {"-q"}, 1, ""},
      {kProgramFileSize - 1, {}, 1, "Write error!\n"},  // all but the last byte
      {kProgramFileSize - 1, {"-q"}, 1, ""},
      {1000, {}, 1, "Write error!\n"},  // fails inside the write call itself
      {kProgramFileSize, {"-v"}, 0, verbose + "done\n"},  // just room enough
  };
  for (const limit_case& c : cases) {
    tool_run run;
    run.input = jpeg;
    run.args = c.args;
    run.file_size_limit = c.limit;
    const tool_result result = testing::run_tool(TILECAST_EXECUTABLE, run);
    const std::string name = "limit " + std::to_string(c.limit) +
                             (c.args.empty() ? "" : " " + c.args[0]);
    EXPECT_EQ(result.signal, 0) << name;
    EXPECT_EQ(result.status, c.status) << name;
    EXPECT_EQ(result.err, c.err) << name;
    // Whatever got out is the start of the program file, nothing else.
    EXPECT_LE(result.out.size(), c.limit) << name;
    EXPECT_TRUE(std::equal(result.out.begin(), result.out.end(), whole.out.begin())) << name;
    if (c.status == 0) {
      EXPECT_EQ(result.out, whole.out) << name;
    }
  }
}

// The whole file goes to the system in one write call, seen by strace: a
// stream that cut it into its buffer's size and the rest would leave a first
// part behind on a full disk, a file that looks whole enough to be kept.
TEST(OutputFailure, TheFileGoesToTheSystemInOneWrite) {
  testing::temp_folder folder;
  const std::string trace = (folder.path() / "trace").string();
  tool_run run;
  run.input = testing::make_jpeg(testing::sized_recipe(640, 480));
  run.args = {"-qq", "-e", "trace=write", "-e", "signal=none", "-o", trace, TILECAST_EXECUTABLE};
  run.env = {"ASAN_OPTIONS=detect_leaks=0"};  // LeakSanitizer cannot work under ptrace
  const tool_result result = testing::run_tool("/usr/bin/strace", run);
  ASSERT_EQ(result.status, 0) << result.err;
  ASSERT_EQ(result.out.size(), kProgramFileSize);
  const bytes log = testing::read_file(trace);
  std::istringstream lines(std::string(log.begin(), log.end()));
  std::vector<std::string> writes;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("write(1,", 0) == 0) writes.push_back(line);
  }
  ASSERT_EQ(writes.size(), 1u) << std::string(log.begin(), log.end());
  EXPECT_TRUE(std::regex_search(writes[0], std::regex(", 22337\\) += 22337$"))) << writes[0];
}

}  // namespace
}  // namespace tilecast
