/*
 * Decodes the chosen frame, or both, into palette indices and writes the averaged palette colours
 * as RGB bytes, repeating each hires pixel across and down. The scale must be at least 1, since it
 * divides the output coordinates.
 */
#include "view/view_image.h"

#include "reduce/palette.h"
#include "view/screen_decoder.h"

namespace tilecast {

rgb_image render_view(std::span<const std::uint8_t> file, const view_options& options) {
  // A single frame is shown by mixing it with itself.
  const screen_picture a =
      decode_frame(file, options.frame == frame_choice::b ? video_frame::b : video_frame::a);
  const screen_picture b =
      options.frame == frame_choice::mix ? decode_frame(file, video_frame::b) : a;
  // Halves round up, and equal values come back unchanged, (51 + 51 + 1) / 2 = 51, so a single
  // frame keeps its exact palette colours.
  const auto mix = [](int x, int y) { return static_cast<std::uint8_t>((x + y + 1) / 2); };

  rgb_image image;
  image.width = kFrameWidth * options.scale;
  image.height = kFrameHeight * options.scale;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x, out += 3) {
      // At scale 2, output pixel (5, 3) reads source pixel (2, 1), index 1 * 320 + 2 = 322.
      const int p = y / options.scale * kFrameWidth + x / options.scale;
      out[0] = mix(target_palette.red[a[p]], target_palette.red[b[p]]);
      out[1] = mix(target_palette.green[a[p]], target_palette.green[b[p]]);
      out[2] = mix(target_palette.blue[a[p]], target_palette.blue[b[p]]);
    }
  }
  return image;
}

}  // namespace tilecast
