#include "driver/messages.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace tilecast {

void end_run(int status) { std::exit(status); }

void refuse_command_line() {
  std::fprintf(stderr, "Usage: tilecast [-vq]\r\n");
  end_run(kStatusFailure);
}

void fail_allocation(const run_options& options, std::uint64_t bytes) {
  // The count can pass 32 bits (tens of gigabytes), so it is printed in full.
  if (!options.quiet) {
    std::fprintf(stderr, "can't allocate %" PRIu64 " bytes of memory\r\n", bytes);
  }
  end_run(kStatusFailure);
}

void fail_row_width(const run_options& options) {
  if (!options.quiet) std::fprintf(stderr, "row_stride != width * 3, bailing out\r\n");
  end_run(kStatusFailure);
}

void fail_scan_count(const run_options& options, int limit) {
  if (!options.quiet) std::fprintf(stderr, "more than %d scans, bailing out\r\n", limit);
  end_run(kStatusFailure);
}

void fail_decoding_work(const run_options& options, std::uint32_t width, std::uint32_t height) {
  if (!options.quiet) {
    std::fprintf(stderr, "too little data for a %" PRIu32 "x%" PRIu32 " picture, bailing out\r\n",
                 width, height);
  }
  end_run(kStatusFailure);
}

void report_write_error(const run_options& options) {
  if (!options.quiet) std::fprintf(stderr, "Write error!\n");
}

void report_size(const run_options& options, std::uint32_t width, std::uint32_t height,
                 int bits_per_pixel) {
  if (options.verbose) {
    std::fprintf(stderr, "%dx%dx%d\r\n", static_cast<int>(width), static_cast<int>(height),
                 bits_per_pixel);
  }
}

void report_scaling(const run_options& options, int percent) {
  if (options.verbose) std::fprintf(stderr, "Scaling to %d%%\r\n", percent);
}

void report_reduction_done(const run_options& options) {
  if (options.verbose) std::fprintf(stderr, "reduction done\n");
}

void report_background(const run_options& options, int background) {
  if (options.verbose) std::fprintf(stderr, "got bkg %d\n", background);
}

void report_creating_image(const run_options& options) {
  if (options.verbose) std::fprintf(stderr, "creating image\n");
}

void report_writing(const run_options& options) {
  if (options.verbose) std::fprintf(stderr, "writing to stdout\n");
}

void report_done(const run_options& options) {
  if (options.verbose) std::fprintf(stderr, "done\n");
}

}  // namespace tilecast
