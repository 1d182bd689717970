#include "reduce/fit_frame.h"

#include <cstdlib>
#include <cstring>

#include "driver/messages.h"

namespace tilecast {

float scale_factor(std::uint32_t width, std::uint32_t height) {
  // Both sizes are below 2^24, so the float quotients are correctly rounded.
  float s = 1.0f;
  if (width > kFrameWidth) s = static_cast<float>(width) / kFrameWidth;
  if (height > kFrameHeight &&
      static_cast<double>(height) / kFrameHeight > static_cast<double>(s)) {
    s = static_cast<float>(height) / kFrameHeight;
  }
  return s;
}

int scaling_percent(float scale) {
  return static_cast<int>(1.0 / static_cast<double>(scale) * 100.0);
}

void fit_frame(rgb_raster& decoded, const run_options& options, fitted_frame& frame) {
  const float s = scale_factor(decoded.width, decoded.height);
  if (s != 1.0f) report_scaling(options, scaling_percent(s));

  // The products are formed in double, where a 24-bit factor times a number
  // below 2^9 is exact: the pick must follow the factor's own rounding (a
  // 642-pixel-wide picture puts source column 320 in frame column 160).
  const double scale = s;
  const std::size_t source_row_bytes = std::size_t{decoded.width} * 3;
  std::uint8_t* out = frame.data();
  for (int i = 0; i < kFrameHeight; ++i) {
    const double y = i * scale;
    if (!(y < decoded.height)) {
      std::memset(out, 0, kFrameWidth * 3);
      out += kFrameWidth * 3;
      continue;
    }
    const std::uint8_t* row = decoded.pixels + static_cast<std::size_t>(y) * source_row_bytes;
    for (int j = 0; j < kFrameWidth; ++j, out += 3) {
      const double x = j * scale;
      if (x < decoded.width) {
        std::memcpy(out, row + static_cast<std::size_t>(x) * 3, 3);
      } else {
        out[0] = out[1] = out[2] = 0;
      }
    }
  }
  std::free(decoded.pixels);
  decoded.pixels = nullptr;
}

}  // namespace tilecast
