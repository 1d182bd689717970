#include "driver/jpeg_input.h"

#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <string_view>

namespace tilecast {
namespace {

jpeg_input& input_of(j_common_ptr cinfo) { return *static_cast<jpeg_input*>(cinfo->client_data); }

// What one of the library's messages is about. Each of its complaints about
// damaged data begins with the same words, in every release.
library_problem problem_of(const jpeg_error_mgr& errors) {
  switch (errors.msg_code) {
    case JERR_INPUT_EMPTY: return library_problem::empty;
    case JERR_NO_SOI: return library_problem::not_jpeg;
    case JERR_CONVERSION_NOTIMPL: return library_problem::colour_conversion;
    case JERR_IMAGE_TOO_BIG: return library_problem::too_large;
    case JWRN_JPEG_EOF: return library_problem::cut_short;
    case JERR_NO_IMAGE: return library_problem::no_image;
    case JERR_OUT_OF_MEMORY: return library_problem::memory;
    case JERR_SOF_UNSUPPORTED: return library_problem::unsupported;
    default: break;
  }
  constexpr std::string_view kDamaged = "Corrupt JPEG data";
  const bool known = errors.msg_code > 0 && errors.msg_code <= errors.last_jpeg_message;
  return known && std::string_view(errors.jpeg_message_table[errors.msg_code]).starts_with(kDamaged)
             ? library_problem::damaged
             : library_problem::other;
}

// The library's message of the moment, formatted as its standard error
// manager prints it.
void keep_message(j_common_ptr cinfo, library_message& message) {
  (*cinfo->err->format_message)(cinfo, message.text.data());
  message.problem = problem_of(*cinfo->err);
}

// The standard error manager's rule for warnings, kept instead of printed:
// only the first is shown, all are counted. The decoder has no trace
// message at the standard trace level.
void keep_warning(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (cinfo->err->num_warnings == 0) keep_message(cinfo, input_of(cinfo).first_warning);
  ++cinfo->err->num_warnings;
}

// A fatal error of the library: its message kept, and back to the call
// under way, which then returns that it failed.
[[noreturn]] void leave_on_library_error(j_common_ptr cinfo) {
  jpeg_input& input = input_of(cinfo);
  keep_message(cinfo, input.error);
  input.refused = refusal::library;
  std::longjmp(input.failed, 1);
}

[[noreturn]] void refuse(jpeg_input& input, refusal why) {
  input.refused = why;
  std::longjmp(input.failed, 1);
}

// The standard-input source's own steps: a block of up to 4096 bytes at a
// time; at the end of the file (once something was read) a warning and an
// end marker in place of the data that is missing.
void start_source(j_decompress_ptr d) {
  input_of(reinterpret_cast<j_common_ptr>(d)).source.at_start = true;
}

boolean fill_source(j_decompress_ptr d) {
  counted_source& source = input_of(reinterpret_cast<j_common_ptr>(d)).source;
  const JOCTET* block = source.buffer.data();
  std::size_t got = 0;
  if (source.bytes_since_progress >= kBytesWithoutProgress) {
    // Taken as the end of the input: the library then stops looking.
  } else if (source.file != nullptr) {
    got = std::fread(source.buffer.data(), 1, source.buffer.size(), source.file);
  } else {
    got = std::min(source.buffer.size(), source.size - source.taken);
    block = source.bytes + source.taken;
    source.taken += got;
  }
  source.bytes_read += got;
  source.bytes_since_progress += got;
  if (got == 0) {
    if (source.at_start) ERREXIT(d, JERR_INPUT_EMPTY);
    WARNMS(d, JWRN_JPEG_EOF);
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    block = source.buffer.data();
    got = 2;
  }
  source.manager.next_input_byte = block;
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
  input.source.bytes_since_progress = 0;
  if (d.input_scan_number > kScanLimit) refuse(input, refusal::scans);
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
    refuse(input, refusal::work);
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

jpeg_input::jpeg_input(std::FILE* file) : jpeg_input(nullptr, 0) { source.file = file; }

jpeg_input::jpeg_input(const std::uint8_t* bytes, std::size_t size) {
  decompressor.err = jpeg_std_error(&errors);
  errors.error_exit = leave_on_library_error;
  errors.emit_message = keep_warning;
  jpeg_create_decompress(&decompressor);
  decompressor.client_data = this;
  work.monitor.progress_monitor = watch_work;
  decompressor.progress = &work.monitor;
  source.bytes = bytes;
  source.size = bytes != nullptr ? size : 0;
  source.manager.init_source = start_source;
  source.manager.fill_input_buffer = fill_source;
  source.manager.skip_input_data = skip_source;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = end_source;
  source.manager.bytes_in_buffer = 0;
  source.manager.next_input_byte = nullptr;
  decompressor.src = &source.manager;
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

namespace {

// The header, once the library has read it: the picture's size, and the
// store of its coefficients, refused above the ceiling.
bool accept_header(jpeg_input& input, jpeg_header& header, std::uint64_t store_ceiling) {
  jpeg_read_header(&input.decompressor, TRUE);
  const std::uint64_t store = coefficient_store_bytes(input.decompressor);
  if (store > store_ceiling) {
    input.refused = refusal::allocation;
    input.store_bytes = store;
    return false;
  }
  header = {input.decompressor.image_width, input.decompressor.image_height,
            input.decompressor.num_components, store};
  return true;
}

bool decode_rows(jpeg_input& input, const fit_plan& plan, fitted_frame& frame, unused_rows pass) {
  j_decompress_ptr d = &input.decompressor;
  d->out_color_space = JCS_RGB;
  jpeg_start_decompress(d);
  // The plan's picks stay inside a row of the header's width; the check
  // keeps a library that yielded narrower rows from being read past.
  const std::uint64_t row_bytes = std::uint64_t{d->image_width} * 3;
  if (std::uint64_t{d->output_width} * d->output_components != row_bytes) {
    input.refused = refusal::row_width;
    return false;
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
  return true;
}

}  // namespace

// Each holds nothing of its own across the library's calls, so that a
// return here from deep inside the library (its fatal error, or the progress
// monitor's refusal) leaves nothing behind.
bool read_header(jpeg_input& input, jpeg_header& header, std::uint64_t store_ceiling) {
  if (setjmp(input.failed) != 0) return false;
  return accept_header(input, header, store_ceiling);
}

bool decode_input(jpeg_input& input, const fit_plan& plan, fitted_frame& frame, unused_rows pass) {
  if (setjmp(input.failed) != 0) return false;
  return decode_rows(input, plan, frame, pass);
}

}  // namespace tilecast
