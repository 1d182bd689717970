// The viewer's command line.
#ifndef TILECAST_VIEW_VIEW_OPTIONS_H_
#define TILECAST_VIEW_VIEW_OPTIONS_H_

#include "view/screen_shape.h"

namespace tilecast {

constexpr char kViewUsage[] =
    "Usage: tilecast-view [--frame mix|a|b] [--scale N] [--screen square|pal|ntsc]"
    " < picture.prg > picture.png\n";

enum class frame_choice { mix, a, b };

struct view_options {
  frame_choice frame = frame_choice::mix;
  int scale = 2;  // whole pixels, 1 to 8
  // Drawn as this screen shows it: the picture as high as `scale` makes it,
  // as wide as the screen's pixels make it. Square pixels, as stored.
  screen_kind screen = screen_kind::square;
};

enum class view_command { run, help, refuse };

// Reads "--frame X", "--scale N" and "--screen S" (also as "--frame=X"...;
// a later one replaces an earlier one) and "--help" into `options`.
view_command parse_view_command_line(int argc, const char* const* argv, view_options& options);

}  // namespace tilecast

#endif  // TILECAST_VIEW_VIEW_OPTIONS_H_
