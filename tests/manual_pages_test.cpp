// The manual pages: clean roff, and the same switches and exit statuses as
// the programs and the README.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::tool_result;

std::string source_text(const std::string& path) {
  const testing::bytes content = testing::read_file(fs::path(TILECAST_SOURCE_DIR) / path);
  return std::string(content.begin(), content.end());
}

// Newlines are dropped and empty lines kept: "a\n\nb\n" gives "a", "" and "b". A final newline
// adds no extra line, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first word of each tagged paragraph (.TP) in a section of a page, with
// roff's escaped hyphens as plain ones: the switches of OPTIONS, the
// statuses of EXIT STATUS.
std::vector<std::string> tags_of(const std::string& page, const std::string& section) {
  const std::vector<std::string> lines = lines_of(source_text("man/" + page));
  std::vector<std::string> tags;
  bool inside = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Each .SH line decides anew, so a section ends at the next heading. The whole line must
    // match, so a heading written with quotes would not be found.
    if (lines[i].rfind(".SH", 0) == 0) inside = lines[i] == ".SH " + section;
    // The tag stands on the line after .TP; a .TP on the last line has none and is passed over,
    // which keeps i + 1 within the list.
    if (!inside || lines[i] != ".TP" || i + 1 == lines.size()) continue;
    std::istringstream tag_line(lines[i + 1]);
    std::string macro, word;
    // The tag line is taken to start with a font macro: ".B \-\-frame N" gives ".B" and then
    // "\-\-frame", which becomes "--frame" below.
    tag_line >> macro >> word;
    tags.push_back(std::regex_replace(word, std::regex(R"(\\-)"), "-"));
  }
  return tags;
}

class ManualPage : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualPage, RendersWithoutAnyMessage) {
  const tool_result lint = testing::run_tool(
      TILECAST_MANDOC, {}, {"-Tlint", (fs::path(TILECAST_SOURCE_DIR) / "man" / GetParam()).string()});
  EXPECT_EQ(lint.status, 0);
  EXPECT_EQ(lint.err, "");
  EXPECT_EQ(std::string(lint.out.begin(), lint.out.end()), "");
}

// The values are file names in the man folder; a new page is linted only once it is added here.
INSTANTIATE_TEST_SUITE_P(Pages, ManualPage, ::testing::Values("tilecast.1", "tilecast-view.1", "tilecast-disk.1"));

TEST(ManualPages, DescribeEverySwitchTheProgramTakes) {
  struct page_switches {
    const char* page;
    std::vector<std::string> switches;
  };
  const page_switches pages[] = {
      {"tilecast.1", {"-v", "-q"}},
      {"tilecast-view.1", {"--frame", "--scale", "--screen", "--help"}},
      {"tilecast-disk.1", {"--list", "--help", "--"}},
  };
  const std::string readme = source_text("README.md");
  for (const page_switches& page : pages) {
    // Compares whole lists, so a switch that is missing, extra or in a different order on the page
    // fails; the table above must follow the page's order.
    EXPECT_EQ(tags_of(page.page, "OPTIONS"), page.switches) << page.page;
    for (const std::string& name : page.switches) {
      if (name == "--help" || name == "--") continue;  // the README's usage lines leave them out
      EXPECT_NE(readme.find(name), std::string::npos) << name << " is not in the README";
    }
  }
}

TEST(ManualPages, ExitStatusesAreTheReadmeTable) {
  std::vector<std::string> readme_statuses;
  bool inside = false;
  // Takes only rows whose first cell is a number: "| 2 | ..." gives "2", while the table's heading
  // and its dashed line do not match.
  const std::regex row(R"(^\| (\d+) \|)");
  for (const std::string& line : lines_of(source_text("README.md"))) {
    // The space after the hashes matters: a "### " heading inside Usage does not end the section.
    if (line.rfind("## ", 0) == 0) inside = line == "## Usage";
    std::smatch match;
    if (inside && std::regex_search(line, match, row)) readme_statuses.push_back(match[1]);
  }
  // Two empty lists would compare equal below, so finding no rows has to fail here first.
  ASSERT_FALSE(readme_statuses.empty()) << "no exit status table in the README";
  EXPECT_EQ(tags_of("tilecast.1", "EXIT STATUS"), readme_statuses);
}

}  // namespace
}  // namespace tilecast
