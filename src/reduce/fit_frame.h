// Fitting a picture of any size into the 320 by 200 frame.
#ifndef TILECAST_REDUCE_FIT_FRAME_H_
#define TILECAST_REDUCE_FIT_FRAME_H_

#include "driver/command_line.h"
#include "types.h"

namespace tilecast {

// Source pixels per frame pixel, the same on both axes: 1 for a picture that
// fits, else the single-precision value nearest the larger of W/320 and H/200.
float scale_factor(std::uint32_t width, std::uint32_t height);

// The percentage the verbose line shows for a factor.
int scaling_percent(float scale);

// Copies or shrinks (nearest pixel, never enlarging) the decoded picture into
// the top left of the frame; what it does not cover is black. Prints the
// scaling line with -v when shrinking. Releases the decoded raster's pixels.
void fit_frame(rgb_raster& decoded, const run_options& options, fitted_frame& frame);

}  // namespace tilecast

#endif  // TILECAST_REDUCE_FIT_FRAME_H_
