// Encoding the whole picture, cell by cell, into the machine's planes.
#ifndef TILECAST_ENCODE_PLANES_H_
#define TILECAST_ENCODE_PLANES_H_

#include <cstdint>

#include "types.h"

namespace tilecast {

// Cuts the image into the 40 by 25 cells, encodes each with the background
// and gathers the records: cell n = 40 x row + column.
void build_planes(const index_image& indices, std::uint8_t background, picture_planes& planes);

}  // namespace tilecast

#endif  // TILECAST_ENCODE_PLANES_H_
