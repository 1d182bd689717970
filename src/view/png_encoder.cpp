/*
 * Turns packed 8-bit RGB rows into a PNG held in a vector through libpng's simplified API. The
 * same write function runs twice and shares one size variable, and a refusal by either call gives
 * an empty vector.
 */
#include "view/png_encoder.h"

#include <png.h>

namespace tilecast {

std::vector<std::uint8_t> encode_png(const rgb_image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  const png_int_32 row_stride = image.width * 3;
  // The first call measures, the second writes.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), row_stride,
                                 nullptr)) {
    return {};
  }
  std::vector<std::uint8_t> file(size);
  if (!png_image_write_to_memory(&png, file.data(), &size, 0, image.pixels.data(), row_stride,
                                 nullptr)) {
    return {};
  }
  // The second call sets `size` to the bytes it wrote, so the vector ends where the PNG ends.
  file.resize(size);
  return file;
}

}  // namespace tilecast
