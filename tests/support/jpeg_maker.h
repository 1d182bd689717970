// Test pictures written by libjpeg's own compressor, in memory.
#ifndef TILECAST_TESTS_SUPPORT_JPEG_MAKER_H_
#define TILECAST_TESTS_SUPPORT_JPEG_MAKER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tilecast::testing {

using bytes = std::vector<std::uint8_t>;
using rgb = std::array<std::uint8_t, 3>;

enum class jpeg_kind { colour, greyscale, rgb_stored, cmyk };

struct jpeg_recipe {
  int width = 64;
  int height = 48;
  jpeg_kind kind = jpeg_kind::colour;
  int quality = 90;
  bool progressive = false;
  bool arithmetic = false;
  int restart_interval = 0;     // in MCUs; 0 for none
  bool full_chroma = false;     // no chroma subsampling
  // Colour of pixel (x, y); greyscale takes the red sample, CMYK its
  // complement with K = 0.
  std::function<rgb(int, int)> pixel = [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
               static_cast<std::uint8_t>((x + y) * 3)};
  };
};

bytes make_jpeg(const jpeg_recipe& recipe);

// The same picture's pixels as libjpeg decodes them back to RGB.
bytes decode_rgb(const bytes& jpeg, int* width = nullptr, int* height = nullptr);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_JPEG_MAKER_H_
