// The Debian package carries the version CMake builds: the latest entry of
// debian/changelog is the project's version with a Debian revision, and the
// README's install line names the file of that version.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/files.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;

std::string source_text(const std::string& path) {
  const testing::bytes content = testing::read_file(fs::path(TILECAST_SOURCE_DIR) / path);
  return std::string(content.begin(), content.end());
}

TEST(DebianChangelog, LatestEntryIsTheProjectsVersion) {
  const std::string text = source_text("debian/changelog");
  const std::string first_line = text.substr(0, text.find('\n'));
  // "tilecast (UPSTREAM-REVISION) DISTRIBUTION; urgency=...": the revision
  // follows the last hyphen.
  const std::regex entry_line(R"(tilecast \((.+)-([0-9][^-]*)\) \S+; urgency=\S+)");
  std::smatch entry;
  ASSERT_TRUE(std::regex_match(first_line, entry, entry_line)) << first_line;
  EXPECT_EQ(entry[1].str(), TILECAST_VERSION)
      << "debian/changelog is at " << entry[1] << ", CMakeLists.txt's project() at " << TILECAST_VERSION;
}

TEST(DebianChangelog, TheReadmeInstallsThePackageOfThisVersion) {
  const std::string readme = source_text("README.md");
  const std::regex install_line(R"(apt-get install \./build/deb/tilecast_([^_ ]+)_)");
  std::smatch line;
  ASSERT_TRUE(std::regex_search(readme, line, install_line));
  const std::string changelog = source_text("debian/changelog");
  EXPECT_EQ(changelog.rfind("tilecast (" + line[1].str() + ") ", 0), 0u)
      << "the README installs " << line[1] << ", debian/changelog is at "
      << changelog.substr(0, changelog.find('\n'));
}

}  // namespace
}  // namespace tilecast
