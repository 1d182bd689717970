// tilecast-view: reads a program file made by tilecast on standard input and
// writes a PNG of what the Commodore 64 shows on standard output.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/binary_streams.h"
#include "platform/bounded_read.h"
#include "output/memory_layout.h"
#include "view/png_encoder.h"
#include "view/screen_decoder.h"
#include "view/view_image.h"
#include "view/view_options.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tilecast-view: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tilecast;
  view_options options;
  switch (parse_view_command_line(argc, argv, options)) {
    case view_command::help:
      std::fputs(kViewUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case view_command::refuse:
      std::fputs(kViewUsage, stderr);
      return 1;
    case view_command::run:
      break;
  }
  set_binary_streams();

  // One byte more than a program file shows a longer input as such, and an
  // endless one (tilecast-view < /dev/zero) ends there.
  const bounded_input input = read_bounded(stdin, kProgramFileSize);
  if (input.error != 0) return fail("cannot read standard input");
  const std::string problem = input.size_known ? check_program(input.bytes, input.size)
                                               : size_text(input, kProgramFileSize) + ", expected " +
                                                     std::to_string(kProgramFileSize);
  if (!problem.empty()) return fail("not a tilecast program: " + problem);
  const std::vector<std::uint8_t>& file = input.bytes;

  const std::vector<std::uint8_t> png = encode_png(render_view(file, options));
  if (png.empty()) return fail("cannot encode the PNG");
  if (std::fwrite(png.data(), 1, png.size(), stdout) != png.size() || std::fflush(stdout) != 0) {
    return fail("write error");
  }
  return 0;
}
