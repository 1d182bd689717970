// PNG files of RGB pictures, made in memory so that they can go out in one write.
#ifndef TILECAST_VIEW_PNG_ENCODER_H_
#define TILECAST_VIEW_PNG_ENCODER_H_

#include <cstdint>
#include <vector>

#include "view/view_image.h"

namespace tilecast {

// An 8-bit RGB PNG of the image; empty if libpng refused it.
std::vector<std::uint8_t> encode_png(const rgb_image& image);

}  // namespace tilecast

#endif  // TILECAST_VIEW_PNG_ENCODER_H_
