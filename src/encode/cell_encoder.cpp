#include "encode/cell_encoder.h"

#include "reduce/palette.h"
#include "types.h"

namespace tilecast {
namespace {

using colour_counts = std::array<std::int32_t, kPaletteSize>;

// The index with the largest count, other than `skip`; equal counts go to
// the lowest index. Taken twice, it gives the first two places of the stable
// sort by count, largest first: equal counts keep ascending index order
// there too, and with fewer than two counts above zero the lowest indices
// with count zero fill in.
std::uint8_t most_frequent(const colour_counts& counts, int skip) {
  int best = skip == 0 ? 1 : 0;
  int best_count = counts[best];
  for (int c = best + 1; c < kPaletteSize; ++c) {
    const bool larger = c != skip && counts[c] > best_count;
    best = larger ? c : best;
    best_count = larger ? counts[c] : best_count;
  }
  return static_cast<std::uint8_t>(best);
}

struct frame_sources {
  std::uint8_t first;
  std::uint8_t second;
};

// The two most frequent colours of one frame's columns, leaving out the
// background and the shared colour, which the cell has already.
frame_sources frame_colours(colour_counts counts, std::uint8_t background, std::uint8_t shared) {
  counts[background] = 0;
  counts[shared] = 0;
  const std::uint8_t first = most_frequent(counts, -1);
  return {first, most_frequent(counts, first)};
}

// One frame's bitmap rows: the code of each colour that occurs in the
// frame's columns is found once, then every pixel takes its colour's code.
// The frame's columns are first, first + 2, ... of each cell row, the
// leftmost in bits 7-6.
std::array<std::uint8_t, kCellSize> frame_bitmap(const cell_pixels& cell, int first,
                                                 const colour_counts& counts,
                                                 std::uint8_t background, frame_sources sources,
                                                 std::uint8_t shared) {
  std::array<std::uint8_t, kPaletteSize> code{};
  for (int c = 0; c < kPaletteSize; ++c) {
    if (counts[c] > 0) {
      code[c] = pixel_code(static_cast<std::uint8_t>(c), background, sources.first, sources.second,
                           shared);
    }
  }
  std::array<std::uint8_t, kCellSize> rows;
  for (int r = 0; r < kCellSize; ++r) {
    const std::uint8_t* row = cell.data() + kCellSize * r + first;
    rows[r] = static_cast<std::uint8_t>(code[row[0]] << 6 | code[row[2]] << 4 | code[row[4]] << 2 |
                                        code[row[6]]);
  }
  return rows;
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
  // Frame A shows the even columns, frame B the odd ones. The top and the
  // bottom half are counted apart, so that runs of one colour do not wait on
  // one counter.
  colour_counts top_a{}, top_b{}, bottom_a{}, bottom_b{};
  constexpr int kHalf = kCellSize * kCellSize / 2;
  for (int p = 0; p < kHalf; p += 2) {
    ++top_a[cell[p]];
    ++top_b[cell[p + 1]];
    ++bottom_a[cell[kHalf + p]];
    ++bottom_b[cell[kHalf + p + 1]];
  }
  colour_counts counts_a, counts_b, counts;
  for (int c = 0; c < kPaletteSize; ++c) {
    counts_a[c] = top_a[c] + bottom_a[c];
    counts_b[c] = top_b[c] + bottom_b[c];
    counts[c] = counts_a[c] + counts_b[c];
  }
  counts[background] = 0;
  const std::uint8_t shared = most_frequent(counts, -1);
  const frame_sources a = frame_colours(counts_a, background, shared);
  const frame_sources b = frame_colours(counts_b, background, shared);

  cell_record record;
  record.screen_a = static_cast<std::uint8_t>(a.first << 4 | a.second);
  record.screen_b = static_cast<std::uint8_t>(b.first << 4 | b.second);
  record.colour = shared;
  record.bitmap_a = frame_bitmap(cell, 0, counts_a, background, a, shared);
  record.bitmap_b = frame_bitmap(cell, 1, counts_b, background, b, shared);
  return record;
}

}  // namespace tilecast
