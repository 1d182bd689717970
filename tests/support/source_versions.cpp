/*
 * Reads a record of library versions and words it for a failure message, setting libraries whose
 * versions differ apart from those that match.
 */
#include "support/source_versions.h"

#include <fstream>
#include <sstream>

namespace tilecast::testing {

std::vector<library_source> read_source_versions(const std::filesystem::path& record) {
  std::vector<library_source> sources;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    library_source source;
    std::string extra;
    // Exactly three words make a record; `extra` catches a fourth, and a line with fewer or more
    // is skipped.
    if (words >> source.package >> source.built >> source.installed && !(words >> extra)) {
      sources.push_back(source);
    }
  }
  return sources;
}

std::string describe_sources(const std::vector<library_source>& sources, const std::string& build) {
  if (sources.empty()) return "the " + build + " left no record of its libraries' sources";
  std::string same;
  std::string text;
  for (const library_source& s : sources) {
    // Matching libraries gather in `same` for one closing line, while each differing one gets a
    // line of its own.
    if (s.built == s.installed) {
      same += (same.empty() ? "" : ", ") + s.package + " " + s.installed;
    } else {
      text += s.package + ": the " + build + " compiles the source of " + s.built +
              ", the native programs link the installed " + s.installed +
              " (its source could not be fetched); a difference may come from there\n";
    }
  }
  if (!same.empty()) text += "built from the installed versions' sources: " + same + "\n";
  return text;
}

}  // namespace tilecast::testing
