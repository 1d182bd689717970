// tilecast: one JPEG on standard input becomes a Commodore 64 program file on
// standard output that shows the picture in interlaced multicolour bitmap mode.
#include <cstdio>

#include "platform/binary_streams.h"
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

// The pictures a run hands from stage to stage, fixed in size and alive for
// the whole run. The converter allocates nothing else; the JPEG library keeps
// what it needs for a row group (and, for a progressive or other multi-scan
// JPEG, the picture's coefficients, which the header's check holds to
// kCoefficientStoreCeiling). The stages' own scratch is small and on the
// stack: two rows of working values and errors in the diffusion (2880 bytes),
// one cell and a few 16-entry counts in the encoder.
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

  // The size line comes between the header and the first row (after the
  // check of what the library would keep, which ends the run before it), the
  // scaling line only once the whole input has been read, warnings and all.
  jpeg_input input;
  const jpeg_header header = read_header(input, stdin, options);
  report_size(options, header.width, header.height, header.components * 8);
  const fit_plan plan = fit_frame(header.width, header.height);
  decode_input(input, plan, storage.frame, options);
  if (plan.shrunk) report_scaling(options, plan.percent);
  dither_frame(storage.frame, storage.indices);
  report_reduction_done(options);
  const std::uint8_t background = choose_background(storage.indices);
  report_background(options, background);
  build_planes(storage.indices, background, storage.planes);
  report_creating_image(options);
  build_memory_image(storage.planes, storage.image);
  report_writing(options);
  const bool written = write_program(storage.image, stdout);
  if (!written) report_write_error(options);
  report_done(options);
  return written ? kStatusSuccess : kStatusFailure;
}
