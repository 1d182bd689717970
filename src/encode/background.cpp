#include "encode/background.h"

#include <array>

#include "reduce/palette.h"

namespace tilecast {

std::uint8_t choose_background(const index_image& indices) {
  std::array<int, kPaletteSize> cells_with{};
  for (int cell_row = 0; cell_row < kCellRows; ++cell_row) {
    for (int cell_column = 0; cell_column < kCellColumns; ++cell_column) {
      std::array<int, kPaletteSize> present{};
      for (int y = 0; y < kCellSize; ++y) {
        const int start = (cell_row * kCellSize + y) * kFrameWidth + cell_column * kCellSize;
        for (int x = 0; x < kCellSize; ++x) present[indices[start + x]] = 1;
      }
      for (int c = 0; c < kPaletteSize; ++c) cells_with[c] += present[c];
    }
  }
  std::uint8_t best = 0;
  for (int c = 1; c < kPaletteSize; ++c) {
    if (cells_with[c] > cells_with[best]) best = static_cast<std::uint8_t>(c);
  }
  return best;
}

}  // namespace tilecast
