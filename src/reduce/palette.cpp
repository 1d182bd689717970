#include "reduce/palette.h"

namespace tilecast {

std::uint8_t nearest_colour(int r, int g, int b) {
  std::uint8_t best = 0;
  std::int32_t best_distance = colour_distance(r, g, b, target_palette.red[0],
                                               target_palette.green[0], target_palette.blue[0]);
  for (int i = 1; i < kPaletteSize; ++i) {
    const std::int32_t d = colour_distance(r, g, b, target_palette.red[i],
                                           target_palette.green[i], target_palette.blue[i]);
    if (d < best_distance) {
      best = static_cast<std::uint8_t>(i);
      best_distance = d;
    }
  }
  return best;
}

}  // namespace tilecast
