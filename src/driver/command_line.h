// The converter's two switches and the rule that reads them.
#ifndef TILECAST_DRIVER_COMMAND_LINE_H_
#define TILECAST_DRIVER_COMMAND_LINE_H_

#include <optional>

namespace tilecast {

// Set once from the command line, read by every stage that prints.
struct run_options {
  bool verbose = false;  // progress lines on standard error
  bool quiet = false;    // silences the converter's own error messages
};

// No argument, or exactly one that is "-v" or "-q" as a whole string.
// Anything else is refused: nullopt.
std::optional<run_options> parse_command_line(int argc, const char* const* argv);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_COMMAND_LINE_H_
