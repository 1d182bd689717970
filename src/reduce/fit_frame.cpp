#include "reduce/fit_frame.h"

#include <cstring>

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

fit_plan fit_frame(std::uint32_t width, std::uint32_t height) {
  fit_plan plan;
  plan.scale = scale_factor(width, height);
  plan.shrunk = plan.scale != 1.0f;
  plan.percent = scaling_percent(plan.scale);

  // The products are formed in double, where a 24-bit factor times a number
  // below 2^9 is exact: the pick must follow the factor's own rounding (a
  // 642-pixel-wide picture puts source column 320 in frame column 160).
  // Picks only grow with the index, so the first one past the edge ends the
  // shown part.
  const double scale = plan.scale;
  for (int i = 0; i < kFrameHeight; ++i) {
    const double y = i * scale;
    if (!(y < height)) break;
    plan.source_row[i] = static_cast<std::uint32_t>(y);
    plan.rows = i + 1;
  }
  for (int j = 0; j < kFrameWidth; ++j) {
    const double x = j * scale;
    if (!(x < width)) break;
    plan.source_offset[j] = static_cast<std::uint32_t>(x) * 3;
    plan.columns = j + 1;
  }
  return plan;
}

void fit_row(const fit_plan& plan, const std::uint8_t* source_row, int frame_row,
             fitted_frame& frame) {
  std::uint8_t* out = frame.data() + static_cast<std::size_t>(frame_row) * kFrameWidth * 3;
  for (int j = 0; j < plan.columns; ++j, out += 3) {
    std::memcpy(out, source_row + plan.source_offset[j], 3);
  }
}

}  // namespace tilecast
