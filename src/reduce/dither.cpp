#include "reduce/dither.h"

#include <algorithm>

#include "reduce/palette.h"

namespace tilecast {
namespace {

// Shares of the error, in sixteenths, for the slots in their fixed order:
// next, below behind, below, below ahead.
constexpr std::array<int, 4> kShare = {7, 3, 5, 1};

using plane = std::array<std::uint8_t, kFramePixels>;

int clamp_column(int x) { return std::clamp(x, 0, kFrameWidth - 1); }

// Neighbours are clamped into the frame, never skipped: at the edges two slots
// can name the same pixel (the later slot's value then stands) or the current
// pixel itself (its share is lost, since it is never read again).
std::array<int, 4> neighbours(int x, int y, int d) {
  const int row = y * kFrameWidth;
  const int below = std::min(y + 1, kFrameHeight - 1) * kFrameWidth;
  return {row + clamp_column(x + d), below + clamp_column(x - d), below + x,
          below + clamp_column(x + d)};
}

// Every slot's new value is worked out from the old values before any is
// stored, then stored in slot order; the channels' planes are independent.
void diffuse(plane& channel, const std::array<int, 4>& slots, int error) {
  std::array<std::uint8_t, 4> result;
  for (int s = 0; s < 4; ++s) {
    // Integer division truncates toward zero, as cutting the exact sum would.
    const int value = (16 * channel[slots[s]] + kShare[s] * error) / 16;
    result[s] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  }
  for (int s = 0; s < 4; ++s) channel[slots[s]] = result[s];
}

}  // namespace

std::uint8_t dither_pixel(dither_planes& work, int x, int y) {
  const int p = y * kFrameWidth + x;
  const int r = work.red[p];
  const int g = work.green[p];
  const int b = work.blue[p];
  const std::uint8_t i = nearest_colour(r, g, b);
  const std::array<int, 4> slots = neighbours(x, y, y % 2 == 0 ? 1 : -1);
  diffuse(work.red, slots, r - target_palette.red[i]);
  diffuse(work.green, slots, g - target_palette.green[i]);
  diffuse(work.blue, slots, b - target_palette.blue[i]);
  return i;
}

void dither_frame(const fitted_frame& frame, index_image& indices) {
  dither_planes work;
  for (int p = 0; p < kFramePixels; ++p) {
    work.red[p] = frame[3 * p];
    work.green[p] = frame[3 * p + 1];
    work.blue[p] = frame[3 * p + 2];
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int step = 0; step < kFrameWidth; ++step) {
      const int x = y % 2 == 0 ? step : kFrameWidth - 1 - step;
      indices[y * kFrameWidth + x] = dither_pixel(work, x, y);
    }
  }
}

}  // namespace tilecast
