// The name rule against the README's own shell line, which is read from the
// README itself and run by /bin/sh on each photo's name.
#include "disk/photo_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "support/run_tool.h"

namespace tilecast {
namespace {

// The recipe's line that names a photo's program, "name=$(...)".
std::string naming_line() {
  std::ifstream readme(TILECAST_SOURCE_DIR "/README.md");
  bool in_section = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## On a disk";
    const std::size_t at = line.find("name=$(");
    if (in_section && at != std::string::npos) return line.substr(at);
  }
  return {};
}

// What the line makes of `photo`, run as the recipe's loop runs it.
std::string shell_name(const std::string& line, const std::string& photo) {
  testing::tool_run run;
  run.args = {"-c", "photo=$1; " + line + " && printf %s \"$name\"", "recipe", photo};
  const testing::tool_result result = testing::run_tool("/bin/sh", run);
  EXPECT_EQ(result.status, 0) << photo << ": " << result.err;
  return std::string(result.out.begin(), result.out.end());
}

TEST(PhotoName, SameAsTheReadmeRecipe) {
  const std::string line = naming_line();
  ASSERT_NE(line, "") << "no name=$(...) line in the README's disk recipe";
  const struct {
    std::string photo;
    std::string name;
  } cases[] = {
      {"Grace Hopper.jpg", "grace-hopper"},
      {"grace_hopper.jpg", "grace-hopper"},
      {"Frames That Differ, Everywhere.jpg", "frames-that-diff"},
      {"exactly-16-chars.jpg", "exactly-16-chars"},
      {"IMG_20240101_123456.jpg", "img-20240101-123"},
      {"photo.jpeg", "photo-jpeg"},  // basename takes off only ".jpg"
      {"PHOTO.JPG", "photo-jpg"},
      {"two.jpg.jpg", "two-jpg"},
      {".jpg", "-jpg"},              // not all of the name
      {"-dash first.jpg", "-dash-first"},
      {"holiday/beach 2.jpg", "beach-2"},
      {"holiday/", "holiday"},
      {"caf\xc3\xa9.jpg", "caf--"},  // each byte of the UTF-8 e-acute
      {"\xff\xfe\x80.jpg", "---"},
      {"tab\there~!.jpg", "tab-here--"},
      {"0123456789.jpg", "0123456789"},
      {"a b\nc d.jpg", "a-b\nc-d"},  // cut counts each line from its start
      {"ends in a newline\n", "ends-in-a-newlin"},
      {"two newlines\n\n", "two-newlines"},  // $(...) drops every newline at the end
      {"dos line\r\n", "dos-line-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_from_photo(c.photo), c.name) << c.photo;
    EXPECT_EQ(shell_name(line, c.photo), c.name) << c.photo;
  }
}

// Names of every byte but NUL (which no file name holds), at every length
// around 16 and the suffix.
TEST(PhotoName, SameAsTheReadmeRecipeForAnyBytes) {
  const std::string line = naming_line();
  ASSERT_NE(line, "");
  std::mt19937 random(16);
  for (int i = 0; i < 60; ++i) {
    std::string photo(1 + random() % 24, ' ');
    for (char& c : photo) {
      const unsigned pick = random() % 4;
      c = static_cast<char>(pick == 0   ? 1 + random() % 255
                            : pick == 1 ? "Aaz/.-_\n"[random() % 8]
                                        : 'a' + random() % 26);
    }
    if (random() % 2 == 0) photo += ".jpg";
    EXPECT_EQ(name_from_photo(photo), shell_name(line, photo)) << "photo name of " << photo.size() << " bytes";
  }
}

}  // namespace
}  // namespace tilecast
