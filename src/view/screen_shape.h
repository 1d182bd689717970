// The shape the machine's screen shows its 320 by 200 pixels in.
#ifndef TILECAST_VIEW_SCREEN_SHAPE_H_
#define TILECAST_VIEW_SCREEN_SHAPE_H_

#include <array>

namespace tilecast {

enum class screen_kind { square, pal, ntsc };

// The video chip draws its pixels at its own dot clock, not at the rate
// that would make them square on a television. A PAL machine's pixels are
// 0.9365 as wide as they are tall: the rate that gives square pixels for a
// 625-line picture's 288 lines a field (7.375 MHz, half of 14.75) over its
// dot clock (7.88 MHz) is 0.936, which VICE gives as 0.9365. An NTSC
// machine's are 0.75: 6.136 MHz (three sevenths of four times the colour
// carrier) for a 525-line picture's 240, over its 8.18 MHz (four sevenths).
// So the screen shows 1.6 x 0.9365 = 1.4984 to 1 on PAL, 1.6 x 0.75 = 1.2 to
// 1 on NTSC, and 1.6 to 1 where an emulator or a scaler shows the pixels
// square. examples/prepare.sh and the page (web/preparation/rules/screen_shape.mjs) cut
// photos to the same shapes.
struct screen_shape {
  screen_kind kind;
  const char* name;
  double pixel_aspect;  // a pixel's width over its height
};

constexpr std::array<screen_shape, 3> kScreenShapes = {{
    {screen_kind::square, "square", 1.0},
    {screen_kind::pal, "pal", 0.9365},
    {screen_kind::ntsc, "ntsc", 0.75},
}};

constexpr const screen_shape& shape_of(screen_kind kind) {
  for (const screen_shape& shape : kScreenShapes) {
    if (shape.kind == kind) return shape;
  }
  return kScreenShapes[0];
}

}  // namespace tilecast

#endif  // TILECAST_VIEW_SCREEN_SHAPE_H_
