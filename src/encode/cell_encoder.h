// Encoding one 8 by 8 cell for both frames of the interlaced display.
//
// In each frame a cell is 8 lines of four double-width pixels, each choosing
// by its bit pair: 00 the background, 01 the frame's first colour (high
// nibble of its screen byte), 10 its second colour (low nibble), 11 the colour
// shared by both frames (colour RAM). Frame A shows the cell's even columns,
// frame B, one hires pixel to the right, the odd ones.
#ifndef TILECAST_ENCODE_CELL_ENCODER_H_
#define TILECAST_ENCODE_CELL_ENCODER_H_

#include <array>
#include <cstdint>

#include "types.h"

namespace tilecast {

// Palette indices, byte 8r + i for row r and column i.
using cell_pixels = std::array<std::uint8_t, kCellSize * kCellSize>;

struct cell_record {
  std::uint8_t screen_a;  // frame A's first colour << 4 | second colour
  std::uint8_t screen_b;  // frame B's likewise
  std::uint8_t colour;    // the shared colour
  std::array<std::uint8_t, kCellSize> bitmap_a;  // rows 0 to 7, leftmost pixel in bits 7-6
  std::array<std::uint8_t, kCellSize> bitmap_b;
};

// The code (0 to 3) that draws `pixel` from the four sources: an exact match
// first (lower code first), else the nearest source, ties to the lower code.
std::uint8_t pixel_code(std::uint8_t pixel, std::uint8_t background, std::uint8_t first,
                        std::uint8_t second, std::uint8_t shared);

cell_record encode_cell(const cell_pixels& cell, std::uint8_t background);

}  // namespace tilecast

#endif  // TILECAST_ENCODE_CELL_ENCODER_H_
