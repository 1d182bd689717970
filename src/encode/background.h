// Choosing the one background colour of the whole picture.
#ifndef TILECAST_ENCODE_BACKGROUND_H_
#define TILECAST_ENCODE_BACKGROUND_H_

#include <cstdint>

#include "types.h"

namespace tilecast {

// The colour present in the most 8 by 8 cells (one pixel counts as much as
// 64); equal counts go to the lowest index. Every cell gets this colour for
// free through bit pair 00, so it should be wanted in as many cells as possible.
std::uint8_t choose_background(const index_image& indices);

}  // namespace tilecast

#endif  // TILECAST_ENCODE_BACKGROUND_H_
