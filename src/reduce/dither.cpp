#include "reduce/dither.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "reduce/palette.h"

namespace tilecast {
namespace {

// A row laid out like the frame's: three channels per pixel, left to right.
constexpr int kRowValues = kFrameWidth * 3;
using working_row = std::array<std::uint8_t, kRowValues>;
using row_errors = std::array<std::int16_t, kRowValues>;

// Shares of the error, in sixteenths, for the slots: the next pixel, and
// below behind, below and below ahead.
constexpr int kNext = 7;
constexpr int kBelowBehind = 3;
constexpr int kBelow = 5;
constexpr int kBelowAhead = 1;

// A slot's new value is (16 V + k e) / 16 cut toward zero, then clamped.
// Where that sum is not negative, cutting toward zero is cutting downwards,
// so the value is V + floor(k e / 16), and the arithmetic shift is that
// floor. Where the sum is negative, both forms are negative and clamp to 0.
int add_share(int value, int k, int error) { return std::clamp(value + (k * error >> 4), 0, 255); }

// A row whose every working value is one palette colour, as the black rows
// below a small picture are: the scan would code each pixel with that colour
// (distance 0, which no other entry shares) and leave no error, in either
// direction. Checked in one comparison of the row with itself shifted by a
// pixel; returns false, having written nothing, for any other row.
bool code_flat_row(const working_row& row, std::uint8_t* indices, row_errors& errors) {
  if (!std::equal(row.begin() + 3, row.end(), row.begin())) return false;
  for (int c = 0; c < kPaletteSize; ++c) {
    if (row[0] == target_palette.red[c] && row[1] == target_palette.green[c] &&
        row[2] == target_palette.blue[c]) {
      std::fill(indices, indices + kFrameWidth, static_cast<std::uint8_t>(c));
      errors.fill(0);
      return true;
    }
  }
  return false;
}

// Codes one row in scan order and records every pixel's error by column.
// Only the next pixel of the same row is ever read again during the row, so
// its working value is carried from step to step; what goes to the row below
// is spread afterwards in one pass (spread_errors). The row's last step
// names itself as the next pixel, and that share is lost. Returns whether any
// pixel of the row left an error.
bool code_row(const working_row& row, int direction, int next_share, std::uint8_t* indices,
              row_errors& errors) {
  if (code_flat_row(row, indices, errors)) return false;
  int x = direction > 0 ? 0 : kFrameWidth - 1;
  int r = row[3 * x];
  int g = row[3 * x + 1];
  int b = row[3 * x + 2];
  std::uint8_t i = 0;
  int any_error = 0;
  for (int step = 0;; ++step, x += direction) {
    // A working value that is exactly the last pixel's palette colour is its
    // own nearest colour (distance 0, which no other entry shares), and it
    // has no error: runs of one colour, such as the black around a small
    // picture, cost no search, and the next pixel does not wait for this one.
    int er = 0;
    int eg = 0;
    int eb = 0;
    if (r != target_palette.red[i] || g != target_palette.green[i] || b != target_palette.blue[i]) {
      i = nearest_colour(r, g, b);
      er = r - target_palette.red[i];
      eg = g - target_palette.green[i];
      eb = b - target_palette.blue[i];
    }
    indices[x] = i;
    errors[3 * x] = static_cast<std::int16_t>(er);
    errors[3 * x + 1] = static_cast<std::int16_t>(eg);
    errors[3 * x + 2] = static_cast<std::int16_t>(eb);
    any_error |= er | eg | eb;
    if (step == kFrameWidth - 1) return any_error != 0;
    const int next = 3 * (x + direction);
    r = row[next];
    g = row[next + 1];
    b = row[next + 2];
    // With no error the share is 0 and the stored value stands.
    if (er != 0 || eg != 0 || eb != 0) {
      r = add_share(r, next_share, er);
      g = add_share(g, next_share, eg);
      b = add_share(b, next_share, eb);
    }
  }
}

// The working values of the row below a coded row: its pixels from the
// frame, each given the shares of the three pixels above it in the order the
// scan pushed them (below ahead of the pixel behind, below the one above,
// below behind the one ahead), each sum cut and clamped on its own. No pixel
// of the row below is read while the row above is coded, so spreading the
// shares afterwards gives the same values.
template <int direction>
void spread_errors(const std::uint8_t* frame_row, const row_errors& errors, working_row& below) {
  constexpr int kBehind = -3 * direction;
  constexpr int kAhead = 3 * direction;
  for (int v = 3; v < kRowValues - 3; ++v) {
    int value = add_share(frame_row[v], kBelowAhead, errors[v + kBehind]);
    value = add_share(value, kBelow, errors[v]);
    below[v] = static_cast<std::uint8_t>(add_share(value, kBelowBehind, errors[v + kAhead]));
  }
  // The edge columns, where clamped slots coincide. Below the row's first
  // pixel, its slot 2 names the same pixel as slot 3, which is written later,
  // so only the 5/16 arrive, before the 3/16 of the pixel ahead. Below the
  // row's last pixel, its slot 4 (1/16) replaces its slot 3 on the same old
  // value, after the 1/16 of the pixel behind.
  const int first = direction > 0 ? 0 : kRowValues - 3;
  const int last = direction > 0 ? kRowValues - 3 : 0;
  for (int c = 0; c < 3; ++c) {
    const int f = first + c;
    below[f] = static_cast<std::uint8_t>(
        add_share(add_share(frame_row[f], kBelow, errors[f]), kBelowBehind, errors[f + kAhead]));
    const int l = last + c;
    below[l] = static_cast<std::uint8_t>(add_share(
        add_share(frame_row[l], kBelowAhead, errors[l + kBehind]), kBelowAhead, errors[l]));
  }
}

}  // namespace

// Only two rows are alive at a time: the one being coded and the one below,
// which takes its working values when the row above is done. On the bottom
// row every "below" clamps into the row itself: the pixel itself and the
// pixel just coded are never read again, and the next pixel gets slot 4's
// 1/16, which is written after slot 1's 7/16 and replaces it.
void dither_frame(const fitted_frame& frame, index_image& indices) {
  working_row row;
  row_errors errors;
  std::copy(frame.begin(), frame.begin() + kRowValues, row.begin());
  for (int y = 0; y < kFrameHeight; ++y) {
    std::uint8_t* coded = indices.data() + y * kFrameWidth;
    const int direction = y % 2 == 0 ? 1 : -1;
    if (y == kFrameHeight - 1) {
      code_row(row, direction, kBelowAhead, coded, errors);
      return;
    }
    const bool spread = code_row(row, direction, kNext, coded, errors);
    const std::uint8_t* frame_below = frame.data() + (y + 1) * kRowValues;
    // Shares of no error add nothing to a value already in 0..255, so a row
    // that left no error hands the row below its values from the frame, as
    // they are: the black below a small picture costs a copy.
    if (!spread) {
      std::copy(frame_below, frame_below + kRowValues, row.begin());
    } else if (direction > 0) {
      spread_errors<1>(frame_below, errors, row);
    } else {
      spread_errors<-1>(frame_below, errors, row);
    }
  }
}

}  // namespace tilecast
