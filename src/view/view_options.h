// The viewer's command line.
#ifndef TILECAST_VIEW_VIEW_OPTIONS_H_
#define TILECAST_VIEW_VIEW_OPTIONS_H_

namespace tilecast {

constexpr char kViewUsage[] =
    "Usage: tilecast-view [--frame mix|a|b] [--scale N] < picture.prg > picture.png\n";

enum class frame_choice { mix, a, b };

struct view_options {
  frame_choice frame = frame_choice::mix;
  int scale = 2;  // whole pixels, 1 to 8
};

enum class view_command { run, help, refuse };

// Reads "--frame X" and "--scale N" (also as "--frame=X", "--scale=N"; a
// later one replaces an earlier one) and "--help" into `options`.
view_command parse_view_command_line(int argc, const char* const* argv, view_options& options);

}  // namespace tilecast

#endif  // TILECAST_VIEW_VIEW_OPTIONS_H_
