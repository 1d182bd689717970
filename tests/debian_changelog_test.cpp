// The Debian package carries the version CMake builds: the latest entry of
// debian/changelog is the project's version with a Debian revision.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/files.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;

TEST(DebianChangelog, LatestEntryIsTheProjectsVersion) {
  const testing::bytes content = testing::read_file(fs::path(TILECAST_SOURCE_DIR) / "debian" / "changelog");
  const std::string text(content.begin(), content.end());
  const std::string first_line = text.substr(0, text.find('\n'));
  // "tilecast (UPSTREAM-REVISION) DISTRIBUTION; urgency=...": the revision
  // follows the last hyphen.
  std::smatch entry;
  ASSERT_TRUE(std::regex_match(first_line, entry, std::regex(R"(tilecast \((.+)-([0-9][^-]*)\) \S+; urgency=\S+)")))
      << first_line;
  EXPECT_EQ(entry[1].str(), TILECAST_VERSION) << "debian/changelog is at " << entry[1]
                                              << ", CMakeLists.txt's project() at " << TILECAST_VERSION;
}

}  // namespace
}  // namespace tilecast
