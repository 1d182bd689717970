/*
 * Decodes a PNG held in memory to packed RGB through libpng's simplified interface, giving an
 * empty picture if either step fails.
 */
#include "support/png_reader.h"

#include <png.h>

namespace tilecast::testing {

png_picture read_png(const std::vector<std::uint8_t>& file) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, file.data(), file.size())) return {};
  // Set before the buffer is sized, as PNG_IMAGE_SIZE depends on the format.
  png.format = PNG_FORMAT_RGB;
  png_picture picture;
  picture.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, picture.rgb.data(), 0, nullptr)) return {};
  picture.width = static_cast<int>(png.width);
  picture.height = static_cast<int>(png.height);
  return picture;
}

}  // namespace tilecast::testing
