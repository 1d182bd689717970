// Reducing the fitted frame to palette indices by error diffusion.
#ifndef TILECAST_REDUCE_DITHER_H_
#define TILECAST_REDUCE_DITHER_H_

#include <array>
#include <cstdint>

#include "types.h"

namespace tilecast {

// The frame's working values during the scan, one plane per channel, each
// value a whole number 0 to 255 that already holds the error pushed into it.
struct dither_planes {
  std::array<std::uint8_t, kFramePixels> red;
  std::array<std::uint8_t, kFramePixels> green;
  std::array<std::uint8_t, kFramePixels> blue;
};

// One step of the scan: codes pixel (x, y) with its nearest palette colour and
// pushes 7, 3, 5 and 1 sixteenths of the error to the next pixel, the one
// below behind, below and below ahead, mirrored by the row's direction
// (rightwards on even rows). Returns the palette index.
std::uint8_t dither_pixel(dither_planes& work, int x, int y);

// Floyd-Steinberg diffusion over serpentine rows: even rows left to right,
// odd rows right to left. Deterministic; cannot fail.
void dither_frame(const fitted_frame& frame, index_image& indices);

}  // namespace tilecast

#endif  // TILECAST_REDUCE_DITHER_H_
