// One conversion as a call: a JPEG in, the program file and what the run
// found out about the picture. It prints nothing and ends nothing: the
// command line's main prints the report as the converter's messages, and the
// web page reads it as fields.
#ifndef TILECAST_DRIVER_CONVERSION_H_
#define TILECAST_DRIVER_CONVERSION_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "driver/jpeg_input.h"
#include "output/program_writer.h"

namespace tilecast {

// Exit statuses.
constexpr int kStatusSuccess = 0;
constexpr int kStatusFailure = 1;  // command line, memory, row width, scans, work, write
// A fatal JPEG library error. The value a POSIX shell sees of -1, given as
// such: Windows keeps all 32 bits, and -1 there is below the 1 that cmd.exe's
// `if errorlevel 1` looks for, which would take the failure for success.
constexpr int kStatusLibraryError = 255;

// What one run found, in the order it found it.
struct conversion_report {
  // The header was read and accepted: the picture's size and the bits per
  // pixel of its data (8 grey, 24 colour, 32 CMYK) are known.
  bool header_read = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bits_per_pixel = 0;
  // The library's warnings: how many, and the first, the only one shown;
  // `first_warning_in_header` if it came before the header was accepted.
  int warnings = 0;
  library_message first_warning;
  bool first_warning_in_header = false;
  // How the decoded picture was fitted to the screen (once decoded).
  bool decoded = false;
  bool shrunk = false;
  int percent = 100;
  float scale = 1.0f;
  // The picture's background colour, 0 to 15 (once converted).
  bool converted = false;
  std::uint8_t background = 0;
  // Why the run stopped, if it did; with the store's size for `allocation`,
  // the limit for `scans`, the library's message for `library`.
  refusal refused = refusal::none;
  std::uint64_t store_bytes = 0;
  int scan_limit = kScanLimit;
  library_message error;
};

struct conversion {
  int status = kStatusSuccess;  // 0, 1 or 255, as the command line ends
  conversion_report report;
  program_file program{};  // the program file, when status is 0
};

// Converts the JPEG in `jpeg` (`size` bytes); bytes after its end are not
// looked at. Nothing is read from anywhere else. One conversion at a time:
// the stages' working storage is the call's own, kept between calls.
void convert_jpeg(const std::uint8_t* jpeg, std::size_t size, conversion& result);

// The same, the JPEG read from `input` as it is decoded, never past its end
// marker's block: an endless input ends as soon as it stops being a JPEG.
void convert_jpeg(std::FILE* input, conversion& result);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_CONVERSION_H_
