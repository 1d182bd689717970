// Every line the converter itself prints, as text made from a conversion's
// report. The texts and their line ends are fixed: scripts compare them byte
// for byte. The lines up to the scaling line end in CR LF, the later ones in
// LF alone; the library's messages, in LF.
#ifndef TILECAST_DRIVER_MESSAGES_H_
#define TILECAST_DRIVER_MESSAGES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "driver/command_line.h"
#include "driver/conversion.h"

namespace tilecast {

// Printed whatever the switches, when the command line is refused.
constexpr std::string_view kUsageLine = "Usage: tilecast [-vq]\r\n";

// Lines, one after another, as the converter prints them.
struct message_text {
  std::array<char, 2048> text{};
  std::size_t size = 0;
  std::string_view view() const { return {text.data(), size}; }
};

// The lines of a run up to the write of the program file, in the order in
// which the run met them: all of them, for a run that stopped.
void run_messages(const conversion& result, const run_options& options, message_text& out);

// The lines after the write: "Write error!" (unless quiet) if it failed,
// and, verbose, "done".
void closing_messages(bool written, const run_options& options, message_text& out);

// Two of the lines on their own (each only with -v).
void add_size_line(message_text& out, const run_options& options, std::uint32_t width,
                   std::uint32_t height, int bits_per_pixel);
void add_scaling_line(message_text& out, const run_options& options, int percent);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_MESSAGES_H_
