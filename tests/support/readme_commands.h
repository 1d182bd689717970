// The commands that the README and the pages in docs/ show, as a user copies
// them, and a checkout to run them in.
#ifndef TILECAST_TESTS_SUPPORT_README_COMMANDS_H_
#define TILECAST_TESTS_SUPPORT_README_COMMANDS_H_

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"

namespace tilecast::testing {

struct command_block {
  std::string page;      // "README.md", "docs/recipes.md"
  std::string section;   // the "## " heading above it, or ""
  std::string commands;  // its lines, the indent taken off, each ending in a newline
};

// Every block of indented lines after a blank line (in a list item too), in
// the page's order.
std::vector<command_block> command_blocks(const std::filesystem::path& markdown, const std::string& page);

// The commands of a block one by one, a line ending in a backslash joined
// to the next, as a shell reads them.
std::vector<std::string> commands_of(const std::string& block);

// The first block of `page` in the source tree that holds `needle`; its
// commands, or "" if none does.
std::string block_with(const std::string& page, const std::string& needle);

// PATH without the folders that hold a tilecast program, as before Install.
std::string path_without_tilecast();

// A folder laid out as the repository is where the README's commands run:
// a copy of examples/, and build/ standing for the build under test. HOME is
// a folder of its own inside it, and PATH has no tilecast on it, as before
// Install. Removed with everything in it when the object goes.
class readme_checkout {
 public:
  readme_checkout(const std::string& source_dir, const std::string& build_dir);
  ~readme_checkout();
  readme_checkout(const readme_checkout&) = delete;
  readme_checkout& operator=(const readme_checkout&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path home() const { return path_ / "home"; }

  // `command` run by /bin/sh in the checkout; `env` adds settings.
  tool_result run(const std::string& command, std::vector<std::string> env = {}) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_README_COMMANDS_H_
