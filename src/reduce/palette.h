// The Commodore 64's 16 fixed colours and how colours are compared.
#ifndef TILECAST_REDUCE_PALETTE_H_
#define TILECAST_REDUCE_PALETTE_H_

#include <array>
#include <cstdint>

namespace tilecast {

constexpr int kPaletteSize = 16;

// Indexed by the machine's own colour code, which the screen, colour RAM and
// background register store unchanged, so the order is the machine's:
// black, white, red, cyan, purple, green, blue, yellow, orange, brown,
// light red, dark grey, medium grey, light green, light blue, light grey.
struct palette_table {
  std::array<std::uint8_t, kPaletteSize> red;
  std::array<std::uint8_t, kPaletteSize> green;
  std::array<std::uint8_t, kPaletteSize> blue;
};

constexpr palette_table target_palette = {
    {0, 255, 104, 112, 111, 88, 53, 184, 111, 67, 154, 68, 108, 154, 108, 149},
    {0, 255, 55, 164, 61, 141, 40, 199, 79, 57, 103, 68, 108, 210, 94, 149},
    {0, 255, 43, 178, 134, 67, 121, 111, 37, 0, 89, 68, 108, 132, 181, 149},
};

// Squared RGB distance, all channels weighted alike: 0 to 195075.
constexpr std::int32_t colour_distance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

constexpr std::int32_t palette_distance(int i, int j) {
  return colour_distance(target_palette.red[i], target_palette.green[i], target_palette.blue[i],
                         target_palette.red[j], target_palette.green[j], target_palette.blue[j]);
}

// The palette index closest to (r, g, b); a tie goes to the lowest index.
std::uint8_t nearest_colour(int r, int g, int b);

}  // namespace tilecast

#endif  // TILECAST_REDUCE_PALETTE_H_
