// The records that the stages of a conversion hand to one another.
#ifndef TILECAST_TYPES_H_
#define TILECAST_TYPES_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace tilecast {

// The picture area of the target machine's bitmap modes, in hires pixels.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 200;
constexpr int kFramePixels = kFrameWidth * kFrameHeight;

// 8 by 8 character cells, 40 across and 25 down.
constexpr int kCellSize = 8;
constexpr int kCellColumns = kFrameWidth / kCellSize;
constexpr int kCellRows = kFrameHeight / kCellSize;
constexpr int kCellCount = kCellColumns * kCellRows;
constexpr int kBitmapBytes = kCellCount * kCellSize;

// The picture fitted to the 320 by 200 frame: rows top to bottom, pixels left
// to right, three bytes (red, green, blue) each, no gap between rows.
using fitted_frame = std::array<std::uint8_t, kFramePixels * 3>;

// One palette index (0 to 15) per frame pixel, row-major.
using index_image = std::array<std::uint8_t, kFramePixels>;

// The picture in the target machine's own arrangement. Cell n (row-major over
// 40 columns) owns byte n of the three 1000-byte planes and bytes 8n to 8n + 7
// of each bitmap, its top pixel row first.
struct picture_planes {
  std::array<std::uint8_t, kCellCount> screen_a{};
  std::array<std::uint8_t, kCellCount> screen_b{};
  std::array<std::uint8_t, kCellCount> colour{};
  std::array<std::uint8_t, kBitmapBytes> bitmap_a{};
  std::array<std::uint8_t, kBitmapBytes> bitmap_b{};
  std::uint8_t background = 0;
};

}  // namespace tilecast

#endif  // TILECAST_TYPES_H_
