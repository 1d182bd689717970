/*
 * Averages the colours of the decoded frames pixel by pixel, then resamples each row to the output
 * width. Height grows by the whole scale alone, while width also takes the screen's pixel aspect,
 * so only the horizontal direction needs weighted means. Each finished line is then written scale
 * times.
 */
#include "view/view_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "reduce/palette.h"
#include "view/screen_decoder.h"

namespace tilecast {

rgb_image render_view(std::span<const std::uint8_t> file, const view_options& options) {
  // A single frame is shown by mixing it with itself.
  const screen_picture a =
      decode_frame(file, options.frame == frame_choice::b ? video_frame::b : video_frame::a);
  const screen_picture b =
      options.frame == frame_choice::mix ? decode_frame(file, video_frame::b) : a;
  // Halves round up: 0 and 255 give 128. Equal values come back unchanged, so a single frame keeps
  // its palette colours here.
  const auto mix = [](int x, int y) { return (x + y + 1) / 2; };

  rgb_image image;
  image.height = kFrameHeight * options.scale;
  image.width = std::max(1, static_cast<int>(std::lround(kFrameWidth * options.scale *
                                                         shape_of(options.screen).pixel_aspect)));
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);

  // Each drawn column covers 320 / width of the picture's pixels: their mean,
  // each weighed by how much of it the column covers. With square pixels a
  // column lies within one pixel, which it repeats.
  std::array<std::array<int, 3>, kFrameWidth> row{};
  std::vector<std::uint8_t> line(static_cast<std::size_t>(image.width) * 3);
  // Derived from the rounded width, so the columns together span the 320 pixels: PAL at scale 1
  // gives 299.68, hence 300 columns.
  const double across = static_cast<double>(kFrameWidth) / image.width;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int p = y * kFrameWidth + x;
      row[x] = {mix(target_palette.red[a[p]], target_palette.red[b[p]]),
                mix(target_palette.green[a[p]], target_palette.green[b[p]]),
                mix(target_palette.blue[a[p]], target_palette.blue[b[p]])};
    }
    for (int column = 0; column < image.width; ++column) {
      const double from = column * across, to = from + across;
      std::array<double, 3> sum{};
      // Leaves out a pixel that begins just where the column ends; the minimum keeps rounding in
      // `to` from passing the row's end. NTSC at scale 1: column 0 covers 0 to 1.333, so pixel 0
      // weighs 1 and pixel 1 weighs 0.333.
      const int last = std::min(kFrameWidth - 1, static_cast<int>(std::ceil(to)) - 1);
      for (int x = static_cast<int>(from); x <= last; ++x) {
        const double weight = std::min<double>(to, x + 1) - std::max<double>(from, x);
        for (int c = 0; c < 3; ++c) sum[c] += weight * row[x][c];
      }
      for (int c = 0; c < 3; ++c) {
        line[column * 3 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / across), 0L, 255L));
      }
    }
    for (int copy = 0; copy < options.scale; ++copy) {
      std::copy(line.begin(), line.end(),
                image.pixels.begin() + (static_cast<std::size_t>(y) * options.scale + copy) * line.size());
    }
  }
  return image;
}

}  // namespace tilecast
