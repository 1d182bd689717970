// The cell encoding written plainly, step by step as it is defined, for the
// tests to hold the encoder against.
#ifndef TILECAST_TESTS_SUPPORT_PLAIN_ENCODER_H_
#define TILECAST_TESTS_SUPPORT_PLAIN_ENCODER_H_

#include <cstdint>

#include "encode/cell_encoder.h"
#include "types.h"

namespace tilecast {

// Counts, zeroes the background (and for the frames the shared colour), and
// sorts the 16 (index, count) pairs with a stable insertion sort.
cell_record plain_encode_cell(const cell_pixels& cell, std::uint8_t background);

// Copies each of the 1000 cells out of the image and encodes it plainly.
void plain_build_planes(const index_image& indices, std::uint8_t background,
                        picture_planes& planes);

}  // namespace tilecast

#endif  // TILECAST_TESTS_SUPPORT_PLAIN_ENCODER_H_
