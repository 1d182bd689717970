#include "driver/messages.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace tilecast {
namespace {

// Appends a formatted line; the text has room for every line a run prints.
void add(message_text& out, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::size_t room = out.text.size() - out.size;
  const int length = std::vsnprintf(out.text.data() + out.size, room, format, arguments);
  va_end(arguments);
  if (length > 0) out.size += std::min(static_cast<std::size_t>(length), room - 1);
}

void add_library_message(message_text& out, const library_message& message) {
  add(out, "%s\n", message.text.data());
}

// The converter's own refusals, silenced by -q; the library's message is
// printed whatever the switches.
void add_refusal(message_text& out, const conversion_report& report, const run_options& options) {
  if (report.refused == refusal::library) return add_library_message(out, report.error);
  if (options.quiet) return;
  switch (report.refused) {
    case refusal::allocation:
      // The count can pass 32 bits (tens of gigabytes), so it is printed in full.
      return add(out, "can't allocate %" PRIu64 " bytes of memory\r\n", report.store_bytes);
    case refusal::row_width:
      return add(out, "row_stride != width * 3, bailing out\r\n");
    case refusal::scans:
      return add(out, "more than %d scans, bailing out\r\n", report.scan_limit);
    case refusal::work:
      return add(out, "too little data for a %" PRIu32 "x%" PRIu32 " picture, bailing out\r\n",
                 report.width, report.height);
    case refusal::none:
    case refusal::library:
      return;
  }
}

}  // namespace

void add_size_line(message_text& out, const run_options& options, std::uint32_t width,
                   std::uint32_t height, int bits_per_pixel) {
  if (options.verbose) {
    add(out, "%dx%dx%d\r\n", static_cast<int>(width), static_cast<int>(height), bits_per_pixel);
  }
}

void add_scaling_line(message_text& out, const run_options& options, int percent) {
  if (options.verbose) add(out, "Scaling to %d%%\r\n", percent);
}

void run_messages(const conversion& result, const run_options& options, message_text& out) {
  const conversion_report& report = result.report;
  // The library's first warning, where the run met it: while reading the
  // header, before the size line, or while decoding, after it.
  const bool warned = report.warnings > 0;
  if (warned && report.first_warning_in_header) add_library_message(out, report.first_warning);
  if (!report.header_read) return add_refusal(out, report, options);
  add_size_line(out, options, report.width, report.height, report.bits_per_pixel);
  if (warned && !report.first_warning_in_header) add_library_message(out, report.first_warning);
  if (!report.converted) return add_refusal(out, report, options);
  if (report.shrunk) add_scaling_line(out, options, report.percent);
  if (!options.verbose) return;
  add(out, "reduction done\n");
  add(out, "got bkg %d\n", report.background);
  add(out, "creating image\n");
  add(out, "writing to stdout\n");
}

void closing_messages(bool written, const run_options& options, message_text& out) {
  if (!written && !options.quiet) add(out, "Write error!\n");
  if (options.verbose) add(out, "done\n");
}

}  // namespace tilecast
