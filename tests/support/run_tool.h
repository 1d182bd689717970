// Running a built executable the way a user's shell would.
#ifndef TILECAST_TESTS_SUPPORT_RUN_TOOL_H_
#define TILECAST_TESTS_SUPPORT_RUN_TOOL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tilecast::testing {

enum class output_to {
  file,        // captured
  dev_full,    // every write fails with ENOSPC
  closed,      // descriptor 1 not open
  broken_pipe, // a pipe whose reader has gone
};

enum class input_from { file, closed };

struct tool_run {
  std::vector<std::string> args;
  std::vector<std::uint8_t> input;
  input_from in = input_from::file;
  output_to out = output_to::file;
  std::vector<std::string> env;  // extra NAME=value settings
  std::uint64_t address_space_limit = 0;  // bytes; 0 for none
  // Bytes any file the tool writes may hold, standard error's too; 0 for
  // none. SIGXFSZ is ignored, so a write past it fails with EFBIG instead.
  std::uint64_t file_size_limit = 0;
};

struct tool_result {
  int status = -1;        // exit status 0 to 255, or -1 if ended by a signal
  int signal = 0;         // the signal that ended it, if any
  std::string err;        // everything on standard error
  std::vector<std::uint8_t> out;
  long input_consumed = 0;  // bytes of standard input the tool read
};

tool_result run_tool(const std::string& executable, const tool_run& run);

// The common case: these bytes on standard input, these arguments.
tool_result run_tool(const std::string& executable, const std::vector<std::uint8_t>& input,
                     std::vector<std::string> args = {}, output_to out = output_to::file);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_RUN_TOOL_H_
