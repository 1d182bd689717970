/*
 * Pulls indented commands out of Markdown pages and runs shell commands in a temporary folder laid
 * out like the source tree. A page is split into blocks, which can be searched for a text or cut
 * into single commands. The checkout takes any command text and runs it with its own HOME and a
 * filtered PATH.
 */
#include "support/readme_commands.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tilecast::testing {

namespace fs = std::filesystem;

std::vector<command_block> command_blocks(const fs::path& markdown, const std::string& page) {
  std::ifstream in(markdown);
  std::vector<command_block> blocks;
  std::string section, line, previous;
  std::size_t indent = 0;  // of the block being read, 0 if none
  bool in_list = false;
  for (bool first = true; std::getline(in, line); previous = line, first = false) {
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    const std::size_t text = line.find_first_not_of(' ');
    if (text == std::string::npos) continue;  // a blank line keeps a block open
    if (line.rfind("- ", 0) == 0) in_list = true;
    // Only other text in column 0 ends the list; indented and blank lines leave it open.
    if (text == 0 && line.rfind("- ", 0) != 0) in_list = false;
    // Indented code: four spaces, two more inside a list item.
    const std::size_t code = in_list ? 6 : 4;
    // A nonzero indent means a block has been pushed, so back() is valid. Deeper lines keep their
    // surplus: in a block indented by 4, a line at 6 starts with two spaces.
    if (indent != 0 && text >= indent) {
      blocks.back().commands += line.substr(indent) + "\n";
      continue;
    }
    indent = 0;
    // `previous` is empty on the first line and would pass for a blank one, hence `first`.
    if (text >= code && !first && previous.find_first_not_of(' ') == std::string::npos) {
      indent = text;
      blocks.push_back({page, section, line.substr(indent) + "\n"});
    }
  }
  return blocks;
}

std::vector<std::string> commands_of(const std::string& block) {
  std::vector<std::string> commands;
  std::istringstream lines(block);
  bool continued = false;
  for (std::string line; std::getline(lines, line);) {
    if (continued) {
      // The backslash and the newline both stay in the text, for the shell to join the lines
      // itself.
      commands.back() += "\n" + line;
    } else {
      commands.push_back(line);
    }
    continued = !line.empty() && line.back() == '\\';
  }
  return commands;
}

std::string block_with(const std::string& page, const std::string& needle) {
  for (const command_block& block : command_blocks(fs::path(TILECAST_SOURCE_DIR) / page, page)) {
    if (block.commands.find(needle) != std::string::npos) return block.commands;
  }
  return "";
}

std::string path_without_tilecast() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string kept;
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry means the current folder to a shell, so it is dropped too.
    if (folder.empty() || fs::exists(fs::path(folder) / "tilecast") ||
        fs::exists(fs::path(folder) / "tilecast-disk")) {
      continue;
    }
    kept += (kept.empty() ? "" : ":") + folder;
  }
  return kept;
}

readme_checkout::readme_checkout(const std::string& source_dir, const std::string& build_dir) {
  std::string name = (fs::temp_directory_path() / "tilecast-readme-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `name` then holds the real path.
  if (mkdtemp(name.data()) == nullptr) std::abort();
  path_ = name;
  fs::copy(fs::path(source_dir) / "examples", path_ / "examples", fs::copy_options::recursive);
  // Made absolute because a relative link target would be looked up from the checkout's folder.
  fs::create_directory_symlink(fs::absolute(build_dir), path_ / "build");
  fs::create_directory(home());
}

readme_checkout::~readme_checkout() {
  std::error_code ignored;
  // The error_code form does not throw, as a destructor must not. The build link is removed
  // without following it.
  fs::remove_all(path_, ignored);
}

tool_result readme_checkout::run(const std::string& command, std::vector<std::string> env) const {
  tool_run shell;
  // Folder and command travel as $1 and $2, so quotes or spaces in them cannot disturb the script;
  // "readme" fills $0. If cd fails, the command does not run.
  shell.args = {"-c", "cd \"$1\" && eval \"$2\"", "readme", path_.string(), command};
  shell.env = {"HOME=" + home().string(), "PATH=" + path_without_tilecast()};
  // The caller's settings come last, so they override HOME and PATH.
  shell.env.insert(shell.env.end(), env.begin(), env.end());
  return run_tool("/bin/sh", shell);
}

}  // namespace tilecast::testing
