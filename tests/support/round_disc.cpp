/*
 * Draws the disc as a pixel function for the JPEG maker, and measures one in a decoded picture
 * from sums over its dark pixels, so its place and size there need not be known.
 */
#include "support/round_disc.h"

#include <cmath>
#include <cstdint>

namespace tilecast::testing {

jpeg_recipe disc_photo() {
  jpeg_recipe recipe = sized_recipe(1600, 1200);
  recipe.quality = 95;
  recipe.pixel = [](int x, int y) {
    // Measured from pixel centres, so columns 799 and 800 both lie half a pixel from the middle.
    const double dx = x + 0.5 - 800, dy = y + 0.5 - 600;
    const std::uint8_t v = dx * dx + dy * dy < 400.0 * 400.0 ? 0 : 255;
    return rgb{v, v, v};
  };
  return recipe;
}

double disc_roundness(const png_picture& picture) {
  double sum = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 3;
      // Dark, not the light grey dots that dither the white around it.
      const double dark = picture.rgb[i] + picture.rgb[i + 1] + picture.rgb[i + 2] < 3 * 96 ? 1 : 0;
      const double cx = x + 0.5, cy = y + 0.5;
      sum += dark;
      sx += dark * cx;
      sy += dark * cy;
      sxx += dark * cx * cx;
      syy += dark * cy * cy;
    }
  }
  // No dark pixel at all: 0, not a division by zero.
  if (sum == 0) return 0;
  const double mx = sx / sum, my = sy / sum;
  // Variances are squared lengths, hence the root: 200 across by 100 down gives 2500 / 625 = 4, so
  // 2.
  return std::sqrt((sxx / sum - mx * mx) / (syy / sum - my * my));
}

}  // namespace tilecast::testing
