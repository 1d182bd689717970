// Fitting a picture of any size into the 320 by 200 frame.
#ifndef TILECAST_REDUCE_FIT_FRAME_H_
#define TILECAST_REDUCE_FIT_FRAME_H_

#include <array>
#include <cstdint>

#include "types.h"

namespace tilecast {

// Which source pixels fill the frame: nearest pixel by truncation, never
// enlarging, the picture at the top left and black where it does not reach.
// It follows from the picture's size alone, so it is known as soon as the
// header has been read, before any pixel is decoded.
struct fit_plan {
  float scale = 1.0f;    // source pixels per frame pixel, on both axes
  bool shrunk = false;   // the picture is larger than the frame
  int percent = 100;     // the verbose line's figure when shrunk
  int rows = 0;          // frame rows 0 to rows - 1 show the picture
  int columns = 0;       // frame columns 0 to columns - 1 show the picture
  // For each shown frame row, its source row: strictly ascending, since the
  // factor is at least 1, so each source row feeds at most one frame row.
  std::array<std::uint32_t, kFrameHeight> source_row{};
  // For each shown frame column, the byte offset of its source pixel in a row.
  std::array<std::uint32_t, kFrameWidth> source_offset{};
};

// Source pixels per frame pixel, the same on both axes: 1 for a picture that
// fits, else the single-precision value nearest the larger of W/320 and H/200.
float scale_factor(std::uint32_t width, std::uint32_t height);

// The percentage the verbose line shows for a factor.
int scaling_percent(float scale);

// The plan for a picture of this size (each side 1 to 65500).
fit_plan fit_frame(std::uint32_t width, std::uint32_t height);

// Copies the picked pixels of one decoded source row (three bytes a pixel)
// into frame row `frame_row`, columns 0 to plan.columns - 1; the rest of the
// frame is left as it is.
void fit_row(const fit_plan& plan, const std::uint8_t* source_row, int frame_row,
             fitted_frame& frame);

}  // namespace tilecast

#endif  // TILECAST_REDUCE_FIT_FRAME_H_
