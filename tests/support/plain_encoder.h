// The cell encoding written plainly, step by step as it is defined, for the
// tests to hold the encoder against.
#ifndef TILECAST_TESTS_SUPPORT_PLAIN_ENCODER_H_
#define TILECAST_TESTS_SUPPORT_PLAIN_ENCODER_H_

#include <array>
#include <cstdint>

#include "encode/cell_encoder.h"
#include "types.h"

namespace tilecast {

// The code of a pixel from the four sources (background, first, second,
// shared): exact match first, else the nearest by palette distance, ties to
// the lower code.
std::uint8_t plain_pixel_code(std::uint8_t pixel, const std::array<std::uint8_t, 4>& sources);

// Counts, zeroes the background (and for the frames the shared colour), and
// sorts the 16 (index, count) pairs with a stable insertion sort.
cell_record plain_encode_cell(const cell_pixels& cell, std::uint8_t background);

// Copies each of the 1000 cells out of the image and encodes it plainly.
void plain_build_planes(const index_image& indices, std::uint8_t background,
                        picture_planes& planes);

}  // namespace tilecast

#endif  // TILECAST_TESTS_SUPPORT_PLAIN_ENCODER_H_
