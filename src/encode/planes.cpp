#include "encode/planes.h"

#include <algorithm>

#include "encode/cell_encoder.h"

namespace tilecast {

void build_planes(const index_image& indices, std::uint8_t background, picture_planes& planes) {
  planes.background = background;
  cell_pixels previous{};
  bool have_previous = false;
  cell_record record{};
  for (int r = 0; r < kCellRows; ++r) {
    for (int c = 0; c < kCellColumns; ++c) {
      cell_pixels cell;
      for (int i = 0; i < kCellSize; ++i) {
        const auto row = indices.begin() + (r * kCellSize + i) * kFrameWidth + c * kCellSize;
        std::copy(row, row + kCellSize, cell.begin() + kCellSize * i);
      }
      // The record follows from the pixels and the background alone, so a
      // cell equal to the one before it (the flat parts of a picture, the
      // black around a small one) takes the same record without encoding.
      if (!have_previous || cell != previous) record = encode_cell(cell, background);
      previous = cell;
      have_previous = true;
      const int n = r * kCellColumns + c;
      planes.screen_a[n] = record.screen_a;
      planes.screen_b[n] = record.screen_b;
      planes.colour[n] = record.colour;
      std::copy(record.bitmap_a.begin(), record.bitmap_a.end(),
                planes.bitmap_a.begin() + kCellSize * n);
      std::copy(record.bitmap_b.begin(), record.bitmap_b.end(),
                planes.bitmap_b.begin() + kCellSize * n);
    }
  }
}

}  // namespace tilecast
