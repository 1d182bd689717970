// Every line the converter itself prints, and the ways a run can end.
// The texts and their line ends are fixed: scripts compare them byte for byte.
// The lines up to the scaling line end in CR LF, the later ones in LF alone.
#ifndef TILECAST_DRIVER_MESSAGES_H_
#define TILECAST_DRIVER_MESSAGES_H_

#include <cstdint>

#include "driver/command_line.h"

namespace tilecast {

// Exit statuses.
constexpr int kStatusSuccess = 0;
constexpr int kStatusFailure = 1;  // command line, memory, row width, scans, work, write
// A fatal JPEG library error. The value a POSIX shell sees of -1, given as
// such: Windows keeps all 32 bits, and -1 there is below the 1 that cmd.exe's
// `if errorlevel 1` looks for, which would take the failure for success.
constexpr int kStatusLibraryError = 255;

[[noreturn]] void end_run(int status);

// Failures: print (unless quiet silences it) and end the run with status 1.
// The usage line is printed whatever the switches.
[[noreturn]] void refuse_command_line();
[[noreturn]] void fail_allocation(const run_options& options, std::uint64_t bytes);
[[noreturn]] void fail_row_width(const run_options& options);
[[noreturn]] void fail_scan_count(const run_options& options, int limit);
[[noreturn]] void fail_decoding_work(const run_options& options, std::uint32_t width,
                                     std::uint32_t height);

// A write that did not reach the output; the caller decides how the run ends.
void report_write_error(const run_options& options);

// Progress lines, printed only with -v.
void report_size(const run_options& options, std::uint32_t width, std::uint32_t height,
                 int bits_per_pixel);
void report_scaling(const run_options& options, int percent);
void report_reduction_done(const run_options& options);
void report_background(const run_options& options, int background);
void report_creating_image(const run_options& options);
void report_writing(const run_options& options);
void report_done(const run_options& options);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_MESSAGES_H_
