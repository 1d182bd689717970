// The machine's screens and their crop rule as tests/support/screen_shapes.txt
// gives them, the cases the viewer, examples/prepare.sh and the page's
// modules are each held to.
#ifndef TILECAST_TESTS_SUPPORT_SCREEN_CASES_H_
#define TILECAST_TESTS_SUPPORT_SCREEN_CASES_H_

#include <string>
#include <vector>

namespace tilecast::testing {

// The words after `kind` ("shape", "default", "crop") of each of its lines.
std::vector<std::vector<std::string>> screen_cases(const std::string& kind);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_SCREEN_CASES_H_
