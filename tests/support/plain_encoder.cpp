/*
 * Turns a picture of palette indices into the planes of a two-frame picture, one 8 by 8 cell at a
 * time. Colours are chosen by counting before any pixel is coded, since the coding needs all four
 * sources settled. Even columns feed frame A and odd columns frame B; the background and one
 * shared colour serve both.
 */
#include "support/plain_encoder.h"

#include <array>
#include <utility>

#include "reduce/palette.h"

namespace tilecast {
namespace {

using counts = std::array<std::int32_t, kPaletteSize>;

// With step 2, p keeps the parity of `first`, and as rows are 8 wide that is also the column's
// parity. Each pixel indexes the array, so it must be below kPaletteSize.
counts count_columns(const cell_pixels& cell, int first, int step) {
  counts n{};
  for (int p = first; p < 64; p += step) ++n[cell[p]];
  return n;
}

// Takes the counts by value because it reorders them. The strict comparison keeps equal counts in
// index order: colours 2 and 7 with 5 pixels each give 2 first. With all counts zero the result is
// 0 and 1.
std::pair<std::uint8_t, std::uint8_t> sorted_first_two(counts n) {
  std::array<std::uint8_t, kPaletteSize> order;
  for (int c = 0; c < kPaletteSize; ++c) order[c] = static_cast<std::uint8_t>(c);
  for (int i = 1; i < kPaletteSize; ++i) {
    for (int j = i; j > 0 && n[j - 1] < n[j]; --j) {
      std::swap(n[j - 1], n[j]);
      std::swap(order[j - 1], order[j]);
    }
  }
  return {order[0], order[1]};
}

}  // namespace

// The code of a pixel from the four sources: exact match first, else the
// nearest by palette distance, ties to the lower code.
std::uint8_t plain_pixel_code(std::uint8_t pixel, const std::array<std::uint8_t, 4>& sources) {
  for (std::uint8_t code = 0; code < 4; ++code) {
    if (pixel == sources[code]) return code;
  }
  std::uint8_t best = 0;
  for (std::uint8_t code = 1; code < 4; ++code) {
    if (palette_distance(pixel, sources[code]) < palette_distance(pixel, sources[best])) best = code;
  }
  return best;
}

cell_record plain_encode_cell(const cell_pixels& cell, std::uint8_t background) {
  counts all = count_columns(cell, 0, 1);
  all[background] = 0;
  std::uint8_t shared = 0;
  for (int c = 1; c < kPaletteSize; ++c) {
    // Strictly greater, so a tie goes to the lower index; a cell of background alone leaves 0.
    if (all[c] > all[shared]) shared = static_cast<std::uint8_t>(c);
  }
  std::array<std::pair<std::uint8_t, std::uint8_t>, 2> frame;
  for (int parity = 0; parity < 2; ++parity) {
    counts n = count_columns(cell, parity, 2);
    n[background] = 0;
    n[shared] = 0;
    frame[parity] = sorted_first_two(n);
  }
  cell_record record;
  record.screen_a = static_cast<std::uint8_t>(frame[0].first << 4 | frame[0].second);
  record.screen_b = static_cast<std::uint8_t>(frame[1].first << 4 | frame[1].second);
  record.colour = shared;
  for (int r = 0; r < 8; ++r) {
    int a = 0;
    int b = 0;
    for (int i = 0; i < 8; i += 2) {
      // Two bits a pixel, the leftmost ending up highest: codes 0, 1, 2, 3 make 0x1B.
      a = a << 2 | plain_pixel_code(cell[8 * r + i], {background, frame[0].first, frame[0].second, shared});
      b = b << 2 | plain_pixel_code(cell[8 * r + i + 1], {background, frame[1].first, frame[1].second, shared});
    }
    record.bitmap_a[r] = static_cast<std::uint8_t>(a);
    record.bitmap_b[r] = static_cast<std::uint8_t>(b);
  }
  return record;
}

void plain_build_planes(const index_image& indices, std::uint8_t background,
                        picture_planes& planes) {
  planes.background = background;
  for (int r = 0; r < kCellRows; ++r) {
    for (int c = 0; c < kCellColumns; ++c) {
      cell_pixels cell;
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) cell[8 * i + j] = indices[(8 * r + i) * kFrameWidth + 8 * c + j];
      }
      const cell_record record = plain_encode_cell(cell, background);
      const int n = 40 * r + c;
      planes.screen_a[n] = record.screen_a;
      planes.screen_b[n] = record.screen_b;
      planes.colour[n] = record.colour;
      for (int i = 0; i < 8; ++i) {
        planes.bitmap_a[8 * n + i] = record.bitmap_a[i];
        planes.bitmap_b[8 * n + i] = record.bitmap_b[i];
      }
    }
  }
}

}  // namespace tilecast
