#include "reduce/dither.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "reduce/palette.h"
#include "reduce/row_coders.h"

namespace tilecast {
namespace {

// Shares of the error, in sixteenths, for the slots: the next pixel, and
// below behind, below and below ahead.
constexpr int kNext = 7;
constexpr int kBelowBehind = 3;
constexpr int kBelow = 5;
constexpr int kBelowAhead = 1;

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

// In 16 bits, as the errors are: a wider sum would widen every error first.
bool any_error(const row_errors& errors) {
  std::uint16_t any = 0;
  for (const std::int16_t e : errors) any = static_cast<std::uint16_t>(any | e);
  return any != 0;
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
    std::int16_t value = frame_row[v];
    value = add_share(value, kBelowAhead, errors[v + kBehind]);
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

row_coder_list row_coders_for(bool sse41) {
  row_coder_list list{{{{"portable", code_row}}}, 1};
#ifdef TILECAST_HAVE_SSE41_CODER
  if (sse41) list.coders[list.count++] = {"SSE4.1", code_row_sse41};
#else
  (void)sse41;
#endif
  return list;
}

// Asked afresh on each call, which costs a look at what the processor
// reported at start-up, rather than kept in a static that would need a
// guard, and with it the C++ run-time library, in the converter.
row_coder_list usable_row_coders() {
#ifdef TILECAST_HAVE_SSE41_CODER
  return row_coders_for(sse41_runs_here());
#else
  return row_coders_for(false);
#endif
}

// Only two rows are alive at a time: the one being coded and the one below,
// which takes its working values when the row above is done. On the bottom
// row every "below" clamps into the row itself: the pixel itself and the
// pixel just coded are never read again, and the next pixel gets slot 4's
// 1/16, which is written after slot 1's 7/16 and replaces it.
void dither_frame_with(row_coder_function code, const fitted_frame& frame, index_image& indices) {
  working_row row;
  row_errors errors;
  std::copy(frame.begin(), frame.begin() + kRowValues, row.begin());
  for (int y = 0; y < kFrameHeight; ++y) {
    std::uint8_t* coded = indices.data() + y * kFrameWidth;
    const int direction = y % 2 == 0 ? 1 : -1;
    const bool bottom = y == kFrameHeight - 1;
    if (!code_flat_row(row, coded, errors)) {
      code(row, direction, bottom ? kBelowAhead : kNext, coded, errors);
    }
    if (bottom) return;
    const std::uint8_t* frame_below = frame.data() + (y + 1) * kRowValues;
    // Shares of no error add nothing to a value already in 0..255, so a row
    // that left no error hands the row below its values from the frame, as
    // they are: the black below a small picture costs a copy.
    if (!any_error(errors)) {
      std::copy(frame_below, frame_below + kRowValues, row.begin());
    } else if (direction > 0) {
      spread_errors<1>(frame_below, errors, row);
    } else {
      spread_errors<-1>(frame_below, errors, row);
    }
  }
}

row_coder_function dither_frame(const fitted_frame& frame, index_image& indices) {
  const row_coder_function code = usable_row_coders().fastest().code;
  dither_frame_with(code, frame, indices);
  return code;
}

}  // namespace tilecast
