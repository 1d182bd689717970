#include "reduce/palette.h"
#include "reduce/row_coders.h"

namespace tilecast {

// Only the next pixel of the same row is ever read again during the row, so
// its working value is carried from step to step.
void code_row(const working_row& row, int direction, int next_share, std::uint8_t* indices,
              row_errors& errors) {
  int x = direction > 0 ? 0 : kFrameWidth - 1;
  int r = row[3 * x];
  int g = row[3 * x + 1];
  int b = row[3 * x + 2];
  std::uint8_t i = 0;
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
    if (step == kFrameWidth - 1) return;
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

}  // namespace tilecast
