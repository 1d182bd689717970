#include "encode/cell_encoder.h"

#include <algorithm>

#include "reduce/palette.h"
#include "smallest_key.h"
#include "types.h"

namespace tilecast {
namespace {

// One number for each palette colour.
using per_colour = std::array<std::int32_t, kPaletteSize>;
using colour_counts = per_colour;
using colour_codes = per_colour;

// The counts as keys of a sort by count, largest first, in which equal
// counts keep ascending index order: 16 times minus the count, plus the
// index (the counts are 0 to 64), so that the smallest key is the first
// place. Two colours count as 0, as the cell already has them. They are
// zeroed in the keys, by a comparison in every lane, rather than in the
// counts: a single count stored on its own would hold up the loading of all
// 16 as vectors.
sixteen_keys sort_keys(const colour_counts& counts, int zeroed, int also_zeroed) {
  sixteen_keys key;
  for (int c = 0; c < kPaletteSize; ++c) {
    const int kept = -static_cast<int>((c != zeroed) & (c != also_zeroed));
    key[c] = (-counts[c] * kPaletteSize & kept) + c;
  }
  return key;
}

std::uint8_t first_place(const sixteen_keys& key) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(smallest_key(key)) % kPaletteSize);
}

// The place after the first: the first's key is raised above every other
// (by 2048, from at least -1024 to above 15). With fewer than two counts
// above zero, that is the lowest index with count zero.
std::uint8_t second_place(sixteen_keys key, int first) {
  for (int c = 0; c < kPaletteSize; ++c) key[c] += static_cast<int>(c == first) << 11;
  return first_place(key);
}

struct frame_sources {
  std::uint8_t first;
  std::uint8_t second;
};

// The two most frequent colours of one frame's columns, leaving out the
// background and the shared colour, which the cell has already: the first
// two places of the stable sort by count.
frame_sources frame_colours(const colour_counts& counts, std::uint8_t background,
                            std::uint8_t shared) {
  const sixteen_keys key = sort_keys(counts, background, shared);
  const std::uint8_t first = first_place(key);
  return {first, second_place(key, first)};
}

// Every palette colour's distance to every other, worked out when the
// program is built.
constexpr auto kDistances = [] {
  std::array<per_colour, kPaletteSize> d{};
  for (int i = 0; i < kPaletteSize; ++i) {
    for (int j = 0; j < kPaletteSize; ++j) d[i][j] = palette_distance(i, j);
  }
  return d;
}();

// The code of every palette colour in a frame with these four sources, all
// 16 side by side: pixel_code's nearest source, ties to the lower code, as
// the smallest of the keys 4 d + code. Its exact matches come first, lower
// code first, and they need no test of their own: a colour is at distance 0
// from itself and from no other entry, so the lowest code that holds the
// colour is also the nearest one.
colour_codes frame_codes(std::uint8_t background, std::uint8_t first, std::uint8_t second,
                         std::uint8_t shared) {
  const std::array<std::uint8_t, 4> source = {background, first, second, shared};
  colour_codes code;
  for (int c = 0; c < kPaletteSize; ++c) {
    code[c] = kDistances[source[0]][c] * 4;
    for (int k = 1; k < 4; ++k) code[c] = std::min(code[c], kDistances[source[k]][c] * 4 + k);
    code[c] &= 3;
  }
  return code;
}

// One frame's bitmap rows: every pixel takes its colour's code. The frame's
// columns are first, first + 2, ... of each cell row, the leftmost in bits
// 7-6.
std::array<std::uint8_t, kCellSize> frame_bitmap(const cell_pixels& cell, int first,
                                                 const colour_codes& code) {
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
  return static_cast<std::uint8_t>(frame_codes(background, first, second, shared)[pixel]);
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
  const std::uint8_t shared = first_place(sort_keys(counts, background, background));
  const frame_sources a = frame_colours(counts_a, background, shared);
  const frame_sources b = frame_colours(counts_b, background, shared);

  cell_record record;
  record.screen_a = static_cast<std::uint8_t>(a.first << 4 | a.second);
  record.screen_b = static_cast<std::uint8_t>(b.first << 4 | b.second);
  record.colour = shared;
  record.bitmap_a = frame_bitmap(cell, 0, frame_codes(background, a.first, a.second, shared));
  record.bitmap_b = frame_bitmap(cell, 1, frame_codes(background, b.first, b.second, shared));
  return record;
}

}  // namespace tilecast
