/*
 * Scales a decoded RGB picture to the frame by picking one source pixel for each frame pixel,
 * without blending, and fills positions outside the picture with black.
 */
#include "support/whole_picture.h"

#include <cstring>

#include "reduce/fit_frame.h"

namespace tilecast::testing {

fitted_frame fit_whole_picture(const whole_picture& picture) {
  const double scale = scale_factor(picture.width, picture.height);
  // Widened before multiplying, so a large width cannot wrap at 32 bits.
  const std::size_t row_bytes = std::size_t{picture.width} * 3;
  fitted_frame frame;
  std::uint8_t* out = frame.data();
  for (int i = 0; i < kFrameHeight; ++i) {
    const double y = i * scale;
    for (int j = 0; j < kFrameWidth; ++j, out += 3) {
      const double x = j * scale;
      // Compared before truncation, which keeps the index inside the picture. With a scale of 2.5,
      // frame column 3 falls at 7.5 and takes source column 7.
      if (y < picture.height && x < picture.width) {
        const std::size_t at = static_cast<std::size_t>(y) * row_bytes + static_cast<std::size_t>(x) * 3;
        std::memcpy(out, &picture.pixels[at], 3);
      } else {
        out[0] = out[1] = out[2] = 0;
      }
    }
  }
  return frame;
}

fitted_frame fit_whole_jpeg(const bytes& jpeg) {
  whole_picture picture;
  int width = 0, height = 0;
  picture.pixels = decode_rgb(jpeg, &width, &height);
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  return fit_whole_picture(picture);
}

}  // namespace tilecast::testing
