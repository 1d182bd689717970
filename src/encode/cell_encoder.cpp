#include "encode/cell_encoder.h"

#include <utility>

#include "reduce/palette.h"

namespace tilecast {
namespace {

using colour_counts = std::array<std::int32_t, kPaletteSize>;

// Counts the colours of the columns first, first + step, ... of every row.
colour_counts count_columns(const cell_pixels& cell, int first, int step) {
  colour_counts counts{};
  for (int p = first; p < 64; p += step) ++counts[cell[p]];
  return counts;
}

// The most frequent colour other than the background; ties to the lowest.
std::uint8_t shared_colour(const cell_pixels& cell, std::uint8_t background) {
  colour_counts counts = count_columns(cell, 0, 1);
  counts[background] = 0;
  std::uint8_t best = 0;
  for (int c = 1; c < kPaletteSize; ++c) {
    if (counts[c] > counts[best]) best = static_cast<std::uint8_t>(c);
  }
  return best;
}

// The two most frequent colours of one frame's columns, leaving out the
// background and the shared colour, which the cell has already. A stable
// insertion sort, so that equal counts keep ascending index order; with fewer
// than two colours left, the lowest indices with count zero fill in.
std::pair<std::uint8_t, std::uint8_t> frame_colours(const cell_pixels& cell, int parity,
                                                    std::uint8_t background,
                                                    std::uint8_t shared) {
  colour_counts counts = count_columns(cell, parity, 2);
  counts[background] = 0;
  counts[shared] = 0;
  std::array<std::uint8_t, kPaletteSize> order;
  for (int c = 0; c < kPaletteSize; ++c) order[c] = static_cast<std::uint8_t>(c);
  for (int i = 1; i < kPaletteSize; ++i) {
    for (int j = i; j > 0 && counts[j - 1] < counts[j]; --j) {
      std::swap(counts[j - 1], counts[j]);
      std::swap(order[j - 1], order[j]);
    }
  }
  return {order[0], order[1]};
}

}  // namespace

std::uint8_t pixel_code(std::uint8_t pixel, std::uint8_t background, std::uint8_t first,
                        std::uint8_t second, std::uint8_t shared) {
  const std::array<std::uint8_t, 4> sources = {background, first, second, shared};
  for (std::uint8_t code = 0; code < 4; ++code) {
    if (pixel == sources[code]) return code;
  }
  std::uint8_t best = 0;
  std::int32_t best_distance = palette_distance(pixel, sources[0]);
  for (std::uint8_t code = 1; code < 4; ++code) {
    const std::int32_t d = palette_distance(pixel, sources[code]);
    if (d < best_distance) {
      best = code;
      best_distance = d;
    }
  }
  return best;
}

cell_record encode_cell(const cell_pixels& cell, std::uint8_t background) {
  const std::uint8_t shared = shared_colour(cell, background);
  const auto [a1, a2] = frame_colours(cell, 0, background, shared);
  const auto [b1, b2] = frame_colours(cell, 1, background, shared);

  cell_record record;
  record.screen_a = static_cast<std::uint8_t>(a1 << 4 | a2);
  record.screen_b = static_cast<std::uint8_t>(b1 << 4 | b2);
  record.colour = shared;
  for (int r = 0; r < 8; ++r) {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (int i = 0; i < 8; i += 2) {
      a = static_cast<std::uint8_t>(a << 2 | pixel_code(cell[8 * r + i], background, a1, a2, shared));
      b = static_cast<std::uint8_t>(b << 2 |
                                    pixel_code(cell[8 * r + i + 1], background, b1, b2, shared));
    }
    record.bitmap_a[r] = a;
    record.bitmap_b[r] = b;
  }
  return record;
}

}  // namespace tilecast
