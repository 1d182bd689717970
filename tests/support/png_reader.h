// Reading PNG files back in tests, with libpng.
#ifndef TILECAST_TESTS_SUPPORT_PNG_READER_H_
#define TILECAST_TESTS_SUPPORT_PNG_READER_H_

#include <cstdint>
#include <vector>

namespace tilecast::testing {

struct png_picture {
  int width = 0;   // 0 if the file could not be read
  int height = 0;
  std::vector<std::uint8_t> rgb;  // red, green, blue; rows top to bottom
};

png_picture read_png(const std::vector<std::uint8_t>& file);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_PNG_READER_H_
