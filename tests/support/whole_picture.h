// The fit done the plain way, on the whole decoded picture held in one block:
// the model that the converter's row-by-row decode must match byte for byte.
#ifndef TILECAST_TESTS_SUPPORT_WHOLE_PICTURE_H_
#define TILECAST_TESTS_SUPPORT_WHOLE_PICTURE_H_

#include <cstdint>

#include "support/jpeg_maker.h"
#include "types.h"

namespace tilecast::testing {

// Rows top to bottom, pixels left to right, three bytes (RGB) each.
struct whole_picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bytes pixels;
};

// Every frame pixel worked out on its own: the factor times its row and its
// column, compared with the picture's size, truncated to a source pixel.
fitted_frame fit_whole_picture(const whole_picture& picture);

// The JPEG decoded whole by the library, then fitted as above.
fitted_frame fit_whole_jpeg(const bytes& jpeg);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_WHOLE_PICTURE_H_
