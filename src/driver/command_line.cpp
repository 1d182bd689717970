#include "driver/command_line.h"

#include <cstring>

namespace tilecast {

std::optional<run_options> parse_command_line(int argc, const char* const* argv) {
  run_options options;
  if (argc == 1) return options;
  // One switch or the other, never both, never bundled: "-vq", "-v " and
  // "--v" are refused like any unknown word.
  if (argc != 2 || argv == nullptr || argv[1] == nullptr) return std::nullopt;
  if (std::strcmp(argv[1], "-v") == 0) {
    options.verbose = true;
    return options;
  }
  if (std::strcmp(argv[1], "-q") == 0) {
    options.quiet = true;
    return options;
  }
  return std::nullopt;
}

}  // namespace tilecast
