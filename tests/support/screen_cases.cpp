/*
 * Reads the table from the source tree afresh on each call and splits the lines of one kind at
 * white space.
 */
#include "support/screen_cases.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tilecast::testing {

std::vector<std::vector<std::string>> screen_cases(const std::string& kind) {
  // A file that cannot be opened gives an empty list, so callers must check the count.
  std::ifstream file(std::filesystem::path(TILECAST_SOURCE_DIR) / "tests/support/screen_shapes.txt");
  std::vector<std::vector<std::string>> cases;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line);
    std::string first;
    // A blank line has no first word and is passed over.
    if (!(words >> first) || first != kind) continue;
    std::vector<std::string>& found = cases.emplace_back();
    for (std::string word; words >> word;) found.push_back(word);
  }
  return cases;
}

}  // namespace tilecast::testing
