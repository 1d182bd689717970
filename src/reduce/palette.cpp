#include "reduce/palette.h"

#include "smallest_key.h"

namespace tilecast {
namespace {

// The palette's channels as 16-bit lanes, built from target_palette: a
// channel's 16 differences then fill whole vector registers, and the squares
// are summed in 32 bits, where the largest distance (195075) fits.
struct palette_lanes {
  std::array<std::int16_t, kPaletteSize> red;
  std::array<std::int16_t, kPaletteSize> green;
  std::array<std::int16_t, kPaletteSize> blue;
};

constexpr palette_lanes kLanes = [] {
  palette_lanes lanes{};
  for (int i = 0; i < kPaletteSize; ++i) {
    lanes.red[i] = target_palette.red[i];
    lanes.green[i] = target_palette.green[i];
    lanes.blue[i] = target_palette.blue[i];
  }
  return lanes;
}();

}  // namespace

// The scan's answer without its chain of compares: each entry's key is its
// distance with its index below it, 16 d + i (at most 3121215). The smallest
// key has the smallest distance and, among equal distances, the lowest index,
// exactly the entry that the ascending scan with strict "closer" keeps. The
// 16 keys are worked out side by side.
std::uint8_t nearest_colour(int r, int g, int b) {
  sixteen_keys key;
  for (int i = 0; i < kPaletteSize; ++i) {
    const std::int16_t dr = static_cast<std::int16_t>(r - kLanes.red[i]);
    const std::int16_t dg = static_cast<std::int16_t>(g - kLanes.green[i]);
    const std::int16_t db = static_cast<std::int16_t>(b - kLanes.blue[i]);
    key[i] = (dr * dr + dg * dg + db * db) * kPaletteSize + i;
  }
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(smallest_key(key)) % kPaletteSize);
}

}  // namespace tilecast
