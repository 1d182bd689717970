// tilecast: one JPEG on standard input becomes a Commodore 64 program file on
// standard output that shows the picture in interlaced multicolour bitmap mode.
#include <cstdio>

#include "driver/command_line.h"
#include "driver/conversion.h"
#include "driver/messages.h"
#include "output/program_writer.h"
#include "platform/binary_streams.h"

namespace {

// The run's one conversion: the program file and its report, alive for the
// whole run.
tilecast::conversion result;

void print(const tilecast::message_text& text) {
  std::fwrite(text.text.data(), 1, text.size, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tilecast;
  const std::optional<run_options> parsed = parse_command_line(argc, argv);
  if (!parsed) {
    std::fwrite(kUsageLine.data(), 1, kUsageLine.size(), stderr);
    return kStatusFailure;
  }
  const run_options options = *parsed;
  set_binary_streams();

  // The input is read as it is decoded, so that nothing past the picture's
  // end is waited for.
  convert_jpeg(stdin, result);
  message_text lines;
  run_messages(result, options, lines);
  print(lines);
  if (result.status != kStatusSuccess) return result.status;

  const bool written = write_program(result.program, stdout);
  message_text closing;
  closing_messages(written, options, closing);
  print(closing);
  return written ? kStatusSuccess : kStatusFailure;
}
