// Reducing the fitted frame to palette indices by error diffusion.
#ifndef TILECAST_REDUCE_DITHER_H_
#define TILECAST_REDUCE_DITHER_H_

#include "reduce/row_coders.h"
#include "types.h"

namespace tilecast {

// Floyd-Steinberg diffusion over serpentine rows: even rows left to right,
// odd rows right to left. Each pixel is coded with the palette colour nearest
// to its working value, and 7, 3, 5 and 1 sixteenths of the error go to the
// next pixel, the one below behind, below and below ahead, each neighbour
// clamped into the frame and each new value cut to a whole number and clamped
// to 0..255. Deterministic; cannot fail. Runs the fastest row coder this
// processor can, and returns it, so that a test can see which one ran (every
// coder gives the same indices).
row_coder_function dither_frame(const fitted_frame& frame, index_image& indices);

}  // namespace tilecast

#endif  // TILECAST_REDUCE_DITHER_H_
