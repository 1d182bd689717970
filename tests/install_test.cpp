// The installation, as `make install` or `cmake --install` does it, into a
// staging folder the way a package build uses DESTDIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "output/memory_layout.h"
#include "support/files.h"
#include "support/png_reader.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::read_file;
using testing::tool_result;

// Not /usr/local, so that an install that ignores the prefix shows.
constexpr char kPrefix[] = "/opt/tilecast";

// The tests share one install: SetUpTestSuite runs it once into a staging folder, and
// TearDownTestSuite drops it after the last test. The tests only read the staged tree, so they can
// run in any order. A test that wrote files there would upset the one that compares the full
// listing.
class Install : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    staging_ = new testing::temp_folder;
    testing::tool_run install;
    install.args = {"--install", TILECAST_BUILD_DIR, "--prefix", kPrefix};
    // CMake puts DESTDIR in front of the prefix, so files land under the staging folder's
    // opt/tilecast and the real /opt stays untouched.
    install.env = {"DESTDIR=" + staging_->path().string()};
    install_result_ = new tool_result(testing::run_tool(TILECAST_CMAKE_COMMAND, install));
  }
  static void TearDownTestSuite() {
    delete install_result_;
    delete staging_;
  }

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a failed install shows its own
    // error text instead of a trail of missing files.
    ASSERT_EQ(install_result_->status, 0) << install_result_->err;
  }

  static fs::path installed(const std::string& path) {
    // relative_path() drops the leading slash. Joining an absolute path would replace the staging
    // folder and look in the real /opt. So "bin/tilecast" becomes opt/tilecast/bin/tilecast below
    // the staging folder.
    return staging_->path() / fs::path(kPrefix).relative_path() / path;
  }

  // Static because googletest builds a new fixture object for each test; both pointers stay null
  // until SetUpTestSuite has run.
  static testing::temp_folder* staging_;
  static tool_result* install_result_;
};

testing::temp_folder* Install::staging_ = nullptr;
tool_result* Install::install_result_ = nullptr;

struct installed_file {
  const char* path;    // under the prefix
  const char* source;  // in the source tree; null for a built program
  bool executable;
};

// The complete list of installed files: a file added to the install rules needs a row here too, or
// the comparison of the whole tree fails. Folders are not listed.
constexpr installed_file kInstalledFiles[] = {
    {"bin/tilecast", nullptr, true},
    {"bin/tilecast-view", nullptr, true},
    {"bin/tilecast-disk", nullptr, true},
    {"share/man/man1/tilecast.1", "man/tilecast.1", false},
    {"share/man/man1/tilecast-view.1", "man/tilecast-view.1", false},
    {"share/man/man1/tilecast-disk.1", "man/tilecast-disk.1", false},
    {"share/doc/tilecast/README.md", "README.md", false},
    {"share/doc/tilecast/examples/grace_hopper.jpg", "examples/grace_hopper.jpg", false},
    {"share/doc/tilecast/docs/grace_hopper.png", "docs/grace_hopper.png", false},
    {"share/doc/tilecast/docs/grace_hopper_c64.png", "docs/grace_hopper_c64.png", false},
    {"share/doc/tilecast/docs/grace_hopper_prepared.png", "docs/grace_hopper_prepared.png", false},
    {"share/doc/tilecast/docs/web_page.png", "docs/web_page.png", false},
    {"share/doc/tilecast/docs/web_page_phone.png", "docs/web_page_phone.png", false},
    {"share/doc/tilecast/docs/page_phone_slider.png", "docs/page_phone_slider.png", false},
    {"share/doc/tilecast/docs/details.md", "docs/details.md", false},
    {"share/doc/tilecast/docs/install.md", "docs/install.md", false},
    {"share/doc/tilecast/docs/machines.md", "docs/machines.md", false},
    {"share/doc/tilecast/docs/page.md", "docs/page.md", false},
    {"share/doc/tilecast/docs/recipes.md", "docs/recipes.md", false},
    {"share/doc/tilecast/docs/windows.md", "docs/windows.md", false},
    {"share/doc/tilecast/examples/convert-folder.sh", "examples/convert-folder.sh", true},
    {"share/doc/tilecast/examples/fill-frame.sh", "examples/fill-frame.sh", true},
    {"share/doc/tilecast/examples/prepare.sh", "examples/prepare.sh", true},
};

TEST_F(Install, PutsEachFileInItsPlaceAndNothingElse) {
  std::set<std::string> expected;
  for (const installed_file& file : kInstalledFiles) {
    const fs::path path = installed(file.path);
    expected.insert(path.string());
    // Ends the test at the first missing file, before its mode and content are looked at.
    ASSERT_TRUE(fs::is_regular_file(path)) << file.path;
    // Looks at the execute bit for other users, so mode 0755 counts as executable and 0644 does
    // not.
    const bool executable = (fs::status(path).permissions() & fs::perms::others_exec) != fs::perms::none;
    EXPECT_EQ(executable, file.executable) << file.path;
    if (file.source != nullptr) {
      EXPECT_EQ(read_file(path), read_file(fs::path(TILECAST_SOURCE_DIR) / file.source)) << file.path;
    }
  }
  std::set<std::string> found;
  // The walk starts at the staging root, not at the prefix, so a file installed outside
  // /opt/tilecast is found as well.
  for (const auto& entry : fs::recursive_directory_iterator(staging_->path())) {
    if (!entry.is_directory()) found.insert(entry.path().string());
  }
  // Missing files have already ended the test above, so a difference here means a file that is not
  // in the table.
  EXPECT_EQ(found, expected);
}

// Each picture and page that the installed README and its pages show or
// link to, by its relative link, is there beside it: the same file as the one
// the link names in the source tree (the licence aside, which Debian keeps
// as its copyright file).
TEST_F(Install, TheReadmesPicturesAndPagesAreBesideIt) {
  int links = 0;
  for (const char* page : {"README.md", "docs/details.md", "docs/install.md", "docs/machines.md", "docs/page.md",
                           "docs/recipes.md", "docs/windows.md"}) {
    const fs::path readme = installed(std::string("share/doc/tilecast/") + page);
    const bytes content = read_file(readme);
    const std::string text(content.begin(), content.end());
    // Markdown's links and pictures, and HTML's pictures.
    const std::regex link_of(R"re((?:\]\(|<img src=")([^)"#:\s]+)(#[^)]*)?[)"])re");
    // Group 1 is the link without its fragment: "docs/page.md#top" gives "docs/page.md". A web
    // address does not match, since the group cannot cross the colon after "https", and neither
    // does a bare "#top", which has nothing before the hash.
    for (std::sregex_iterator it(text.begin(), text.end(), link_of), end; it != end; ++it) {
      const std::string link = (*it)[1];
      if (link.ends_with("LICENSE")) continue;
      ++links;
      // Links count from the folder of the page that holds them: "../README.md" in docs/page.md
      // leads to the README one level up. The source side below is resolved the same way.
      const fs::path path = readme.parent_path() / link;
      ASSERT_TRUE(fs::is_regular_file(path)) << page << ": " << link;
      EXPECT_EQ(read_file(path), read_file(fs::path(TILECAST_SOURCE_DIR) / fs::path(page).parent_path() / link))
          << page << ": " << link;
    }
  }
  // Without a minimum, a pattern that matched nothing would let the test pass with no link
  // checked. The count runs over all the pages together, repeated links included.
  EXPECT_GT(links, 10);
}

TEST_F(Install, InstalledProgramsConvertAndDrawTheExamplePhoto) {
  const bytes photo = read_file(TILECAST_EXAMPLE_PHOTO);
  ASSERT_FALSE(photo.empty());
  const tool_result built = testing::run_tool(TILECAST_EXECUTABLE, photo);
  const tool_result converted = testing::run_tool(installed("bin/tilecast").string(), photo);
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err, "");
  ASSERT_EQ(converted.out.size(), kProgramFileSize);
  // The same photo must give the same bytes from the installed program as from the one at
  // TILECAST_EXECUTABLE.
  EXPECT_EQ(converted.out, built.out);

  // The installed viewer gets the installed converter's own output, so the two are tested as a
  // pair, with no switches given.
  const tool_result drawn = testing::run_tool(installed("bin/tilecast-view").string(), converted.out);
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  const testing::png_picture png = testing::read_png(drawn.out);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 400);
}

}  // namespace
}  // namespace tilecast
