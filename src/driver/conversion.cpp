#include "driver/conversion.h"

#include <algorithm>

#include "encode/background.h"
#include "encode/planes.h"
#include "output/program_writer.h"
#include "reduce/dither.h"
#include "reduce/fit_frame.h"
#include "types.h"

namespace tilecast {
namespace {

// The pictures a conversion hands from stage to stage, fixed in size and
// kept from call to call. The converter allocates nothing else; the JPEG
// library keeps what it needs for a row group (and, for a progressive or
// other multi-scan JPEG, the picture's coefficients, which the header's
// check holds to kCoefficientStoreCeiling). The stages' own scratch is small
// and on the stack: two rows of working values and errors in the diffusion
// (2880 bytes), one cell and a few 16-entry counts in the encoder.
struct run_storage {
  fitted_frame frame;
  index_image indices;
  picture_planes planes;
  memory_image image;
};

run_storage storage;

void take_warnings(const jpeg_input& input, conversion_report& report) {
  report.warnings = input.errors.num_warnings;
  report.first_warning = input.first_warning;
}

void refuse(const jpeg_input& input, conversion& result) {
  conversion_report& report = result.report;
  take_warnings(input, report);
  report.refused = input.refused;
  report.store_bytes = input.store_bytes;
  report.error = input.error;
  result.status = input.refused == refusal::library ? kStatusLibraryError : kStatusFailure;
}

// The stages in their order, each once.
void convert(jpeg_input& input, conversion& result) {
  result.status = kStatusSuccess;
  conversion_report& report = result.report;
  report = conversion_report{};
  jpeg_header header;
  const bool accepted = read_header(input, header);
  report.first_warning_in_header = input.errors.num_warnings > 0;
  if (!accepted) return refuse(input, result);
  report.header_read = true;
  report.width = header.width;
  report.height = header.height;
  report.bits_per_pixel = header.components * 8;

  const fit_plan plan = fit_frame(header.width, header.height);
  if (!decode_input(input, plan, storage.frame)) return refuse(input, result);
  take_warnings(input, report);
  report.decoded = true;
  report.shrunk = plan.shrunk;
  report.percent = plan.percent;
  report.scale = plan.scale;

  dither_frame(storage.frame, storage.indices);
  report.background = choose_background(storage.indices);
  report.converted = true;
  build_planes(storage.indices, report.background, storage.planes);
  build_memory_image(storage.planes, storage.image);
  const auto file = storage.image.begin() + kFileStart;
  std::copy(file, file + kProgramFileSize, result.program.begin());
}

}  // namespace

void convert_jpeg(const std::uint8_t* jpeg, std::size_t size, conversion& result) {
  jpeg_input input(jpeg, size);
  convert(input, result);
}

void convert_jpeg(std::FILE* input_file, conversion& result) {
  jpeg_input input(input_file);
  convert(input, result);
}

}  // namespace tilecast
