// The picture the viewer draws: one frame, or the two mixed as the eye sees
// them alternate, enlarged by whole pixels.
#ifndef TILECAST_VIEW_VIEW_IMAGE_H_
#define TILECAST_VIEW_VIEW_IMAGE_H_

#include <cstdint>
#include <span>
#include <vector>

#include "view/view_options.h"

namespace tilecast {

struct rgb_image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // red, green, blue; rows top to bottom
};

// `file` must have passed check_program.
rgb_image render_view(std::span<const std::uint8_t> file, const view_options& options);

}  // namespace tilecast

#endif  // TILECAST_VIEW_VIEW_IMAGE_H_
