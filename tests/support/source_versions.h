// The record a cross build keeps of the library sources it compiled: one line
// per library with its Debian source package, the version built from and the
// version installed here, which the native programs link. The two differ
// where the installed version's source could not be fetched.
#ifndef TILECAST_TESTS_SUPPORT_SOURCE_VERSIONS_H_
#define TILECAST_TESTS_SUPPORT_SOURCE_VERSIONS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace tilecast::testing {

struct library_source {
  std::string package;
  std::string built;
  std::string installed;
};

// Empty if the record is missing or has no well-formed line.
std::vector<library_source> read_source_versions(const std::filesystem::path& record);

// For the failure messages of a test against the native build: each library
// with its versions, both named where the cross build's is not the installed one.
std::string describe_sources(const std::vector<library_source>& sources, const std::string& build);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_SOURCE_VERSIONS_H_
