// Reading a program file back the way the video chip shows it.
#ifndef TILECAST_VIEW_SCREEN_DECODER_H_
#define TILECAST_VIEW_SCREEN_DECODER_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "types.h"

namespace tilecast {

enum class video_frame { a, b };

// The palette index of each hires pixel of the 320 by 200 picture area.
using screen_picture = std::array<std::uint8_t, kFramePixels>;

// Empty if `file` is a program this converter writes; otherwise what is wrong
// with it (its size, its load address or its display routine).
std::string check_program(std::span<const std::uint8_t> file);

// The same for an input of `size` bytes of which `file` holds the first ones.
std::string check_program(std::span<const std::uint8_t> file, std::uint64_t size);

// One video frame of a checked program file, as multicolour bitmap mode draws
// it: bit pair 00 the background ($13E8), 01 the high nibble of the frame's
// screen byte, 10 its low nibble, 11 the colour byte. Frame A uses screen A
// and bitmap A; frame B screen B and bitmap B, drawn one hires pixel to the
// right, so that its column 0 shows the background.
screen_picture decode_frame(std::span<const std::uint8_t> file, video_frame frame);

}  // namespace tilecast

#endif  // TILECAST_VIEW_SCREEN_DECODER_H_
