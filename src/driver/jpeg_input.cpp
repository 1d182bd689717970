#include "driver/jpeg_input.h"

#include <jerror.h>

#include <algorithm>

#include "driver/messages.h"

namespace tilecast {
namespace {

// The library's standard error_exit ends the process with status 1, which is
// the converter's own failure status. A fatal library error ends with 255
// instead: print the library's message, release the decompressor, exit.
void exit_on_library_error(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  jpeg_destroy(cinfo);
  end_run(kStatusLibraryError);
}

jpeg_input& input_of(j_common_ptr cinfo) { return *static_cast<jpeg_input*>(cinfo->client_data); }

// The standard-input source's own steps: a block of up to 4096 bytes at a
// time; at the end of the file (once something was read) a warning and an
// end marker in place of the data that is missing.
void start_source(j_decompress_ptr d) { input_of(reinterpret_cast<j_common_ptr>(d)).source.at_start = true; }

boolean fill_source(j_decompress_ptr d) {
  counted_source& source = input_of(reinterpret_cast<j_common_ptr>(d)).source;
  std::size_t got = std::fread(source.buffer.data(), 1, source.buffer.size(), source.file);
  source.bytes_read += got;
  if (got == 0) {
    if (source.at_start) ERREXIT(d, JERR_INPUT_EMPTY);
    WARNMS(d, JWRN_JPEG_EOF);
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    got = 2;
  }
  source.manager.next_input_byte = source.buffer.data();
  source.manager.bytes_in_buffer = got;
  source.at_start = false;
  return TRUE;
}

void skip_source(j_decompress_ptr d, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& manager = input_of(reinterpret_cast<j_common_ptr>(d)).source.manager;
  while (count > static_cast<long>(manager.bytes_in_buffer)) {
    count -= static_cast<long>(manager.bytes_in_buffer);
    fill_source(d);
  }
  manager.next_input_byte += count;
  manager.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void end_source(j_decompress_ptr) {}

// Blocks in one row of the current scan's blocks, as the library walks
// them: a scan of one component goes over that component's blocks, as many
// rows of them as it has per row of the picture's MCUs; a scan of several,
// over whole MCUs.
std::uint64_t scan_row_blocks(const jpeg_decompress_struct& d) {
  const std::uint64_t rows = d.comps_in_scan == 1 ? d.cur_comp_info[0]->v_samp_factor : 1;
  return std::uint64_t{d.MCUs_per_row} * static_cast<std::uint64_t>(d.blocks_in_MCU) * rows;
}

// Called by the library before each row of blocks that it decodes from a
// multi-scan picture's data, and at each row that it hands out (a single
// scan decodes its blocks as the rows are asked for). Every scan goes over
// all the picture's rows of blocks, so a scan that has begun adds all of its
// predecessor's.
void watch_work(j_common_ptr cinfo) {
  jpeg_input& input = input_of(cinfo);
  const jpeg_decompress_struct& d = input.decompressor;
  decoding_work& work = input.work;
  if (d.input_scan_number > kScanLimit) fail_scan_count(input.options, kScanLimit);
  if (d.input_scan_number != work.scan) {
    work.earlier_blocks += work.row_blocks * d.total_iMCU_rows;
    work.scan = d.input_scan_number;
    work.row_blocks = scan_row_blocks(d);
  }
  // The row about to be decoded counts already, so that nothing is decoded
  // past the bound.
  const std::uint64_t rows = std::min<std::uint64_t>(d.input_iMCU_row + 1, d.total_iMCU_rows);
  work.blocks = work.earlier_blocks + work.row_blocks * rows;
  if (work.blocks > kBlocksWithoutData + kBlocksPerByte * input.source.bytes_read) {
    fail_decoding_work(input.options, d.image_width, d.image_height);
  }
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
  decompressor.client_data = this;
  work.monitor.progress_monitor = watch_work;
  decompressor.progress = &work.monitor;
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
  input.options = options;
  input.source.file = file;
  jpeg_source_mgr& source = input.source.manager;
  source.init_source = start_source;
  source.fill_input_buffer = fill_source;
  source.skip_input_data = skip_source;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = end_source;
  source.bytes_in_buffer = 0;
  source.next_input_byte = nullptr;
  input.decompressor.src = &source;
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
