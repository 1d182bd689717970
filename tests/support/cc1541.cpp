#include "support/cc1541.h"

#include <cctype>

#include "support/files.h"
#include "support/run_tool.h"

namespace tilecast::testing {
namespace {

// The fixed choices: no overwriting, the interleave of 10 (cc1541's
// default), the disk's name and its ID followed by the DOS type "2A" (for
// which cc1541's own default is "00 2a").
std::vector<std::string> fixed_options(const std::string& disk_name, const std::string& id) {
  return {"-q", "-o", "-S", "10", "-n", disk_name, "-i", id + " 2a"};
}

bool run_cc1541(const std::vector<std::string>& args, std::string& fault, std::string* listing = nullptr) {
  tool_run run;
  run.args = args;
  const tool_result result = run_tool(TILECAST_CC1541, run);
  if (result.status != 0) {
    fault = "cc1541 ended with status " + std::to_string(result.status) + ": " + result.err;
    return false;
  }
  if (listing != nullptr) listing->assign(result.out.begin(), result.out.end());
  return true;
}

// The name and ID as they stand in the BAM, for the next call's options.
void header_of(const bytes& image, std::string& disk_name, std::string& id) {
  constexpr std::size_t kBam = 357 * 256;
  disk_name.clear();
  for (std::size_t i = kBam + 0x90; i < kBam + 0xA0 && image[i] != 0xA0; ++i) {
    disk_name += static_cast<char>(std::tolower(image[i]));
  }
  id = {static_cast<char>(std::tolower(image[kBam + 0xA2])), static_cast<char>(std::tolower(image[kBam + 0xA3]))};
}

}  // namespace

bytes cc1541_disk(const std::vector<named_program>& programs, const std::string& disk_name,
                  const std::string& id, std::string& fault) {
  fault.clear();
  temp_folder folder;
  const std::string image = (folder.path() / "pictures.d64").string();
  if (programs.empty()) {
    std::vector<std::string> args = fixed_options(disk_name, id);
    args.push_back(image);
    if (!run_cc1541(args, fault)) return {};
  }
  int number = 0;
  for (const named_program& program : programs) {
    // Any file name will do: -f gives the name on the disk.
    const std::string file = (folder.path() / ("program-" + std::to_string(++number) + ".prg")).string();
    write_file(file, program.data);
    std::vector<std::string> args = fixed_options(disk_name, id);
    args.insert(args.end(), {"-f", program.name, "-w", file, image});
    if (!run_cc1541(args, fault)) return {};
  }
  return read_file(image);
}

bool cc1541_add(bytes& image, const named_program& program, std::string& fault) {
  fault.clear();
  temp_folder folder;
  const std::string image_file = (folder.path() / "pictures.d64").string();
  const std::string file = (folder.path() / "program.prg").string();
  write_file(image_file, image);
  write_file(file, program.data);
  std::string disk_name, id;
  header_of(image, disk_name, id);
  std::vector<std::string> args = fixed_options(disk_name, id);
  args.insert(args.end(), {"-f", program.name, "-w", file, image_file});
  const bool added = run_cc1541(args, fault);
  image = read_file(image_file);
  return added;
}

std::string cc1541_listing(const bytes& image, std::string& fault) {
  fault.clear();
  temp_folder folder;
  const std::string image_file = (folder.path() / "pictures.d64").string();
  write_file(image_file, image);
  std::string out;
  if (!run_cc1541({image_file}, fault, &out)) return {};

  // After a line that says how many files it added (none) and an empty one,
  // the directory, then an empty line.
  std::string listing, line;
  int line_number = 0;
  for (const char c : out) {
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line_number++ >= 2 && !line.empty()) {
      std::string shown;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b') {  // a reversing code, ESC [ ... m
          while (i < line.size() && line[i] != 'm') ++i;
        } else {
          shown += line[i] == '{' ? '[' : line[i] == '}' ? ']' : static_cast<char>(std::toupper(line[i]));
        }
      }
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      listing += shown + "\n";
    }
    line.clear();
  }
  return listing;
}

}  // namespace tilecast::testing
