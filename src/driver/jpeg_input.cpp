#include "driver/jpeg_input.h"

#include "driver/messages.h"

namespace tilecast {
namespace {

// The library's standard error_exit ends the process with status 1, which is
// the converter's own failure status. A fatal library error ends with -1
// instead: print the library's message, release the decompressor, exit.
void exit_on_library_error(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  jpeg_destroy(cinfo);
  end_run(kStatusLibraryError);
}

// Moves the decoder on until output row `target` (below the last row) is the
// next to come. Skipped rows still go through the entropy decoder, so the
// library reads the same bytes and raises the same warnings as when it
// converts them.
void pass_rows(j_decompress_ptr d, JDIMENSION target, JSAMPARRAY row, unused_rows pass) {
#if TILECAST_HAVE_JPEG_SKIP_SCANLINES
  if (pass == unused_rows::skipped && target > d->output_scanline) {
    jpeg_skip_scanlines(d, target - d->output_scanline);
  }
#else
  (void)pass;
#endif
  while (d->output_scanline < target) jpeg_read_scanlines(d, row, 1);
}

}  // namespace

#if TILECAST_HAVE_JPEG_SKIP_SCANLINES
const bool kLibrarySkipsRows = true;
#else
const bool kLibrarySkipsRows = false;
#endif

jpeg_input::jpeg_input() {
  decompressor.err = jpeg_std_error(&errors);
  errors.error_exit = exit_on_library_error;
  jpeg_create_decompress(&decompressor);
}

// Destroying twice is harmless: the library marks a destroyed decompressor.
jpeg_input::~jpeg_input() { jpeg_destroy_decompress(&decompressor); }

// The library keeps the whole picture where it needs more than one pass over
// the data to finish a row (several scans), or where it was asked to let the
// caller go over the picture more than once (buffered image mode, which the
// converter never asks for).
std::uint64_t coefficient_store_bytes(const jpeg_decompress_struct& decompressor) {
  // jpeg_has_multiple_scans only reads the decompressor.
  auto& d = const_cast<jpeg_decompress_struct&>(decompressor);
  if (!jpeg_has_multiple_scans(&d) && !d.buffered_image) return 0;
  const auto round_up = [](std::uint64_t n, int factor) {
    return (n + factor - 1) / factor * factor;
  };
  std::uint64_t bytes = 0;
  for (int c = 0; c < d.num_components; ++c) {
    const jpeg_component_info& component = d.comp_info[c];
    bytes += round_up(component.width_in_blocks, component.h_samp_factor) *
             round_up(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
  }
  return bytes;
}

jpeg_header read_header(jpeg_input& input, std::FILE* file, const run_options& options,
                        std::uint64_t store_ceiling) {
  jpeg_stdio_src(&input.decompressor, file);
  jpeg_read_header(&input.decompressor, TRUE);
  const std::uint64_t store = coefficient_store_bytes(input.decompressor);
  if (store > store_ceiling) fail_allocation(options, store);
  return {input.decompressor.image_width, input.decompressor.image_height,
          input.decompressor.num_components, store};
}

void decode_input(jpeg_input& input, const fit_plan& plan, fitted_frame& frame,
                  const run_options& options, unused_rows pass) {
  j_decompress_ptr d = &input.decompressor;
  d->out_color_space = JCS_RGB;
  jpeg_start_decompress(d);
  // The plan's picks stay inside a row of the header's width; the check
  // keeps a library that yielded narrower rows from being read past.
  const std::uint64_t row_bytes = std::uint64_t{d->image_width} * 3;
  if (std::uint64_t{d->output_width} * d->output_components != row_bytes) {
    fail_row_width(options);
  }
  JSAMPARRAY row = (*d->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(d), JPOOL_IMAGE,
                                           static_cast<JDIMENSION>(row_bytes), 1);

  frame.fill(0);
  // At 1/1 scale the library yields exactly the rows the header promised;
  // the bound keeps one that did not from being asked for more.
  for (int i = 0; i < plan.rows && plan.source_row[i] < d->output_height; ++i) {
    pass_rows(d, plan.source_row[i], row, pass);
    jpeg_read_scanlines(d, row, 1);
    fit_row(plan, row[0], i, frame);
  }
  // Skipping to the bottom would let the library stop reading the input.
  // Reading the last row makes it decode the scan to its end, and finishing
  // reads on to the end marker, as a full decode does: the warnings about
  // the end of the file still appear.
  if (d->output_scanline < d->output_height) {
    pass_rows(d, d->output_height - 1, row, pass);
    jpeg_read_scanlines(d, row, 1);
  }
  jpeg_finish_decompress(d);
  jpeg_destroy_decompress(d);
}

}  // namespace tilecast
