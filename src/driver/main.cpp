// tilecast: one JPEG on standard input becomes a Commodore 64 program file on
// standard output that shows the picture in interlaced multicolour bitmap mode.
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "driver/command_line.h"
#include "driver/jpeg_input.h"
#include "driver/messages.h"
#include "encode/background.h"
#include "encode/planes.h"
#include "output/program_writer.h"
#include "reduce/dither.h"
#include "reduce/fit_frame.h"
#include "types.h"

namespace {

// No byte of the JPEG or of the program may be translated. POSIX streams are
// binary already; elsewhere they must be switched before the first read.
void set_binary_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

// The pictures a run hands from stage to stage, fixed in size and alive for
// the whole run. Only the decoded picture, whose size is the input's, comes
// from the heap. The stages' own scratch is small and on the stack: two rows
// of working values and errors in the diffusion (2880 bytes), one cell and a
// few 16-entry counts in the encoder.
struct run_storage {
  tilecast::fitted_frame frame;
  tilecast::index_image indices;
  tilecast::picture_planes planes;
  tilecast::memory_image image;
};

run_storage storage;

}  // namespace

int main(int argc, char** argv) {
  using namespace tilecast;
  const std::optional<run_options> parsed = parse_command_line(argc, argv);
  if (!parsed) refuse_command_line();
  const run_options options = *parsed;
  set_binary_streams();

  rgb_raster decoded = decode_input(stdin, options);
  fit_frame(decoded, options, storage.frame);
  dither_frame(storage.frame, storage.indices);
  report_reduction_done(options);
  const std::uint8_t background = choose_background(storage.indices);
  report_background(options, background);
  build_planes(storage.indices, background, storage.planes);
  build_memory_image(storage.planes, options, storage.image);
  return write_program(storage.image, options, stdout) ? kStatusSuccess : kStatusFailure;
}
