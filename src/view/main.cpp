// tilecast-view: reads a program file made by tilecast on standard input and
// writes a PNG of what the Commodore 64 shows on standard output.
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/binary_streams.h"
#include "output/memory_layout.h"
#include "view/png_encoder.h"
#include "view/screen_decoder.h"
#include "view/view_image.h"
#include "view/view_options.h"

namespace {

// Reads all of `input`, keeping one byte more than a program file so that a
// longer file shows as such; the count is the true size.
std::vector<std::uint8_t> read_program(std::FILE* input, std::uint64_t& size) {
  std::vector<std::uint8_t> file;
  std::uint8_t buffer[65536];
  size = 0;
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, input)) > 0) {
    size += n;
    const std::size_t room = tilecast::kProgramFileSize + 1 - file.size();
    file.insert(file.end(), buffer, buffer + (n < room ? n : room));
  }
  return file;
}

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

  std::uint64_t size = 0;
  std::vector<std::uint8_t> file = read_program(stdin, size);
  if (std::ferror(stdin)) return fail("cannot read standard input");
  const std::string problem = check_program(file, size);
  if (!problem.empty()) return fail("not a tilecast program: " + problem);

  const std::vector<std::uint8_t> png = encode_png(render_view(file, options));
  if (png.empty()) return fail("cannot encode the PNG");
  if (std::fwrite(png.data(), 1, png.size(), stdout) != png.size() || std::fflush(stdout) != 0) {
    return fail("write error");
  }
  return 0;
}
