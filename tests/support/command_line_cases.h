// The converter's command lines, accepted and refused, shared by the parser's
// unit test and the run of the executable.
#ifndef TILECAST_TESTS_SUPPORT_COMMAND_LINE_CASES_H_
#define TILECAST_TESTS_SUPPORT_COMMAND_LINE_CASES_H_

#include <string>
#include <vector>

namespace tilecast::testing {

struct command_line_case {
  std::vector<const char*> args;  // after the program name
  bool accepted;
  bool verbose;
  bool quiet;
};

inline const command_line_case kCommandLines[] = {
    {{}, true, false, false},
    {{"-v"}, true, true, false},
    {{"-q"}, true, false, true},
    {{"-vq"}, false, false, false},
    {{"-qv"}, false, false, false},
    {{"-x"}, false, false, false},
    {{""}, false, false, false},
    {{"--v"}, false, false, false},
    {{"-v "}, false, false, false},
    {{" -v"}, false, false, false},
    {{"-V"}, false, false, false},
    {{"-"}, false, false, false},
    {{"v"}, false, false, false},
    {{"-v", "-q"}, false, false, false},
    {{"-v", "-v"}, false, false, false},
    {{"-q", "x"}, false, false, false},
};

inline std::string describe(const std::vector<const char*>& args) {
  std::string text;
  for (const char* a : args) text += std::string("[") + a + "]";
  return text.empty() ? "(none)" : text;
}

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_COMMAND_LINE_CASES_H_
