/*
 * Gathers the colours of each cell as a set of bits, one row of cells at a time, then adds the
 * sets into a cell count per colour and picks the largest.
 */
#include "encode/background.h"

#include <array>

#include "reduce/palette.h"

namespace tilecast {

std::uint8_t choose_background(const index_image& indices) {
  std::array<int, kPaletteSize> cells_with{};
  for (int cell_row = 0; cell_row < kCellRows; ++cell_row) {
    // One bit per colour for each cell of the row: which colours it holds.
    std::array<std::uint16_t, kCellColumns> present{};
    for (int y = 0; y < kCellSize; ++y) {
      const std::uint8_t* row = indices.data() + (cell_row * kCellSize + y) * kFrameWidth;
      for (int cell = 0; cell < kCellColumns; ++cell) {
        const std::uint8_t* pixels = row + cell * kCellSize;
        int bits = 0;
        // Pixels 0, 6, 6 give 1 | 64 = 65, so repeats add nothing; an index must be below 16 to
        // survive the cut to 16 bits.
        for (int x = 0; x < kCellSize; ++x) bits |= 1 << pixels[x];
        present[cell] = static_cast<std::uint16_t>(present[cell] | bits);
      }
    }
    for (const std::uint16_t bits : present) {
      for (int c = 0; c < kPaletteSize; ++c) cells_with[c] += bits >> c & 1;
    }
  }
  std::uint8_t best = 0;
  for (int c = 1; c < kPaletteSize; ++c) {
    // Strictly greater, so a tie keeps the lower index.
    if (cells_with[c] > cells_with[best]) best = static_cast<std::uint8_t>(c);
  }
  return best;
}

}  // namespace tilecast
