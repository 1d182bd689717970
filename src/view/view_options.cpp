/*
 * Reads the arguments left to right into the caller's options, each as --name=value or --name
 * value. The first argument that does not parse ends the reading with a refusal, and options set
 * before it stay changed. A repeated option overrides the earlier one.
 */
#include "view/view_options.h"

#include <string_view>

namespace tilecast {
namespace {

bool parse_frame(std::string_view value, frame_choice& frame) {
  if (value == "mix") frame = frame_choice::mix;
  else if (value == "a") frame = frame_choice::a;
  else if (value == "b") frame = frame_choice::b;
  else return false;
  return true;
}

bool parse_scale(std::string_view value, int& scale) {
  // The length is tested first, so an empty value is refused before its first character is read.
  if (value.size() != 1 || value[0] < '1' || value[0] > '8') return false;
  scale = value[0] - '0';
  return true;
}

bool parse_screen(std::string_view value, screen_kind& screen) {
  for (const screen_shape& shape : kScreenShapes) {
    if (value == shape.name) {
      screen = shape.kind;
      return true;
    }
  }
  return false;
}

}  // namespace

view_command parse_view_command_line(int argc, const char* const* argv, view_options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return view_command::help;
    const std::size_t equals = arg.find('=');
    // Without an equals sign the position is npos, and the name is the whole argument.
    const std::string_view name = arg.substr(0, equals);
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
      // Stepping past the value keeps it from being read as an option: in "--frame --help" the
      // second word is a frame name, and is refused.
      value = argv[++i];
    } else {
      return view_command::refuse;
    }
    if (name == "--frame") {
      if (!parse_frame(value, options.frame)) return view_command::refuse;
    } else if (name == "--scale") {
      if (!parse_scale(value, options.scale)) return view_command::refuse;
    } else if (name == "--screen") {
      if (!parse_screen(value, options.screen)) return view_command::refuse;
    } else {
      return view_command::refuse;
    }
  }
  return view_command::run;
}

}  // namespace tilecast
