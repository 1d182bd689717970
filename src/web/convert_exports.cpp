// The converter for the web page: the command line's own conversion call,
// in one instance for the page's life. The page reads the report as fields
// (a JSON text) and the messages as the command line prints them.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver/command_line.h"
#include "driver/conversion.h"
#include "driver/messages.h"

namespace {

using namespace tilecast;

// The last conversion and its texts, alive until the next call: the page
// copies what it needs at once.
conversion result;
message_text messages;
std::array<char, 2048> report_json{};
std::size_t report_size = 0;

void add(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const std::size_t room = report_json.size() - report_size;
  const int length = std::vsnprintf(report_json.data() + report_size, room, format, arguments);
  va_end(arguments);
  if (length > 0) report_size += std::min(static_cast<std::size_t>(length), room - 1);
}

// A JSON string of the library's text: quotes, backslashes and control
// characters escaped.
void add_string(const char* text) {
  add("\"");
  for (const char* c = text; *c != '\0'; ++c) {
    const unsigned char ch = static_cast<unsigned char>(*c);
    if (ch == '"' || ch == '\\') {
      add("\\%c", ch);
    } else if (ch < 0x20) {
      add("\\u%04x", ch);
    } else {
      add("%c", ch);
    }
  }
  add("\"");
}

const char* problem_name(library_problem problem) {
  switch (problem) {
    case library_problem::empty: return "empty";
    case library_problem::not_jpeg: return "not_jpeg";
    case library_problem::colour_conversion: return "colour_conversion";
    case library_problem::too_large: return "too_large";
    case library_problem::cut_short: return "cut_short";
    case library_problem::damaged: return "damaged";
    case library_problem::no_image: return "no_image";
    case library_problem::memory: return "memory";
    case library_problem::unsupported: return "unsupported";
    case library_problem::other: break;
  }
  return "other";
}

void add_message(const library_message& message) {
  add("{\"text\": ");
  add_string(message.text.data());
  add(", \"problem\": \"%s\"}", problem_name(message.problem));
}

void add_refusal(const conversion_report& r) {
  switch (r.refused) {
    case refusal::none: return add("null");
    case refusal::allocation:
      return add("{\"kind\": \"allocation\", \"store_bytes\": %" PRIu64 "}", r.store_bytes);
    case refusal::row_width: return add("{\"kind\": \"row_width\"}");
    case refusal::scans: return add("{\"kind\": \"scans\", \"limit\": %d}", r.scan_limit);
    case refusal::work: return add("{\"kind\": \"work\"}");
    case refusal::library:
      add("{\"kind\": \"library\", \"message\": ");
      add_message(r.error);
      return add("}");
  }
}

void write_report() {
  const conversion_report& r = result.report;
  report_size = 0;
  add("{\"status\": %d, \"header_read\": %s, \"width\": %" PRIu32 ", \"height\": %" PRIu32
      ", \"bits_per_pixel\": %d, \"warnings\": %d, \"first_warning\": ",
      result.status, r.header_read ? "true" : "false", r.width, r.height, r.bits_per_pixel,
      r.warnings);
  if (r.warnings > 0) {
    add_message(r.first_warning);
  } else {
    add("null");
  }
  add(", \"first_warning_in_header\": %s, \"decoded\": %s, \"shrunk\": %s, \"percent\": %d, "
      "\"converted\": %s, \"background\": %d, \"refusal\": ",
      r.first_warning_in_header ? "true" : "false", r.decoded ? "true" : "false",
      r.shrunk ? "true" : "false", r.percent, r.converted ? "true" : "false", r.background);
  add_refusal(r);
  add("}");
}

}  // namespace

extern "C" {

// The switches, as the command line takes them from `argc` arguments (the
// program's name first): 0 none, 1 verbose, 2 quiet, -1 refused.
int tilecast_switches(int argc, const char* const* argv) {
  const std::optional<run_options> options = parse_command_line(argc, argv);
  if (!options) return -1;
  return options->verbose ? 1 : options->quiet ? 2 : 0;
}

// The usage line that a refused command line prints.
const char* tilecast_usage() { return kUsageLine.data(); }

// Converts the `size` bytes at `jpeg`; returns the status, 0, 1 or 255.
int tilecast_convert(const std::uint8_t* jpeg, std::size_t size) {
  convert_jpeg(jpeg, size, result);
  write_report();
  return result.status;
}

// The last conversion's program file, 22337 bytes (when its status was 0).
const std::uint8_t* tilecast_program() { return result.program.data(); }

// The last conversion's report, as a JSON text.
const char* tilecast_report() { return report_json.data(); }

// What the command line prints of the last conversion with these switches
// (`verbose`, `quiet`), its write having succeeded.
const char* tilecast_messages(int verbose, int quiet) {
  const run_options options{.verbose = verbose != 0, .quiet = quiet != 0};
  messages = message_text{};
  run_messages(result, options, messages);
  if (result.status == kStatusSuccess) closing_messages(true, options, messages);
  // The lines stop short of the text's end, so their end has room.
  messages.text[messages.size] = '\0';
  return messages.text.data();
}

}  // extern "C"
