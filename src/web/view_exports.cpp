// The viewer's decoding for the web page: the page draws exactly what
// `tilecast-view` writes into its PNG, from the same code.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "output/memory_layout.h"
#include "view/screen_decoder.h"
#include "view/view_image.h"
#include "view/view_options.h"

namespace {

// The last answer, alive until the next call: the page copies it out at once.
std::string problem;
tilecast::rgb_image image;

}  // namespace

extern "C" {

// Empty if the `size` bytes at `file` are a program this converter writes,
// otherwise what is wrong with them.
const char* tilecast_check_program(const std::uint8_t* file, std::size_t size) {
  problem = tilecast::check_program(std::span<const std::uint8_t>(file, size));
  return problem.c_str();
}

// The picture of a checked program file, `frame` 0 for the two frames mixed,
// 1 for frame A, 2 for frame B, enlarged `scale` times (1 to 8): red, green,
// blue, 320 * scale by 200 * scale pixels.
const std::uint8_t* tilecast_render_view(const std::uint8_t* file, int frame, int scale) {
  tilecast::view_options options;
  options.frame = frame == 1   ? tilecast::frame_choice::a
                  : frame == 2 ? tilecast::frame_choice::b
                               : tilecast::frame_choice::mix;
  options.scale = scale < 1 ? 1 : scale > 8 ? 8 : scale;
  image = tilecast::render_view(
      std::span<const std::uint8_t>(file, tilecast::kProgramFileSize), options);
  return image.pixels.data();
}

}  // extern "C"
