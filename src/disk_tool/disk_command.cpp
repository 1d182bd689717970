/*
 * Turns the command line into a command and then judges the files that a write names.
 * parse_disk_arguments looks only at the words and opens nothing; disk_refusals looks only at what
 * the caller has read since, and gathers refusals instead of stopping at the first. Both hand
 * their problems back as text for the caller to print, and they share no state.
 */
#include "disk_tool/disk_command.h"

#include <map>
#include <string_view>

#include "disk/disk_names.h"
#include "disk/disk_writer.h"
#include "disk/photo_name.h"
#include "output/memory_layout.h"
#include "view/screen_decoder.h"

namespace tilecast {
namespace {

// Only a copy of the last four characters is lowered, so "A.D64" passes; a bare ".d64" fails,
// having nothing before its ending.
bool ends_in_d64(std::string_view path) {
  if (path.size() <= 4) return false;
  std::string ending(path.substr(path.size() - 4));
  for (char& c : ending) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return ending == ".d64";
}

std::string shown(const std::string& name) {
  std::string capitals = name;
  for (char& c : capitals) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return capitals;
}

}  // namespace

disk_arguments parse_disk_arguments(int argc, const char* const* argv) {
  disk_arguments parsed;
  // With argc 0 both ends are argv itself, which gives an empty list; otherwise argv[0], the
  // program's own name, is left out.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  if (args.size() == 1 && args[0] == "--help") {
    parsed.command = disk_command::help;
    return parsed;
  }
  if (!args.empty() && args[0] == "--list") {
    if (args.size() != 2) {
      parsed.problem = "--list takes one DISK";
      return parsed;
    }
    parsed.command = disk_command::list;
    parsed.disk = args[1];
    return parsed;
  }
  std::size_t first = 0;
  if (!args.empty() && args[0] == "--") {
    first = 1;
  } else if (!args.empty() && args[0].size() > 1 && args[0][0] == '-') {
    parsed.problem = "unknown option " + args[0];
    return parsed;
  }
  // After a leading "--" DISK is args[1], so three words are needed: "--" alone lacks both, "--
  // a.d64" lacks a program.
  if (args.size() < first + 2) {
    parsed.problem = args.size() == first ? "no DISK and no PROGRAM given" : "no PROGRAM given";
    return parsed;
  }
  if (!ends_in_d64(args[first])) {
    parsed.problem = "the disk's file name ends in .d64, not so " + args[first];
    return parsed;
  }
  parsed.command = disk_command::write;
  parsed.disk = args[first];
  parsed.programs.assign(args.begin() + static_cast<long>(first) + 1, args.end());
  return parsed;
}

std::vector<std::string> disk_refusals(const std::vector<program_file>& files) {
  std::vector<std::string> refusals;
  if (files.size() > static_cast<std::size_t>(kProgramsOnDisk)) {
    refusals.push_back("a disk holds seven pictures, not the " + std::to_string(files.size()) +
                       " given: " + files[kProgramsOnDisk].path + " would be the eighth");
  }
  // The pointers lead into `files`, which stays unchanged while the map lives. emplace keeps the
  // first holder, so a third file of the same name is again reported against the first.
  std::map<std::string, const program_file*> holders;  // name -> the file that has it
  for (const program_file& file : files) {
    if (!file.read_error.empty()) {
      refusals.push_back("can't read " + file.path + ": " + file.read_error);
      continue;
    }
    // An unknown size means only that the input ran past the limit, so there is no true size to
    // give check_program.
    const std::string problem =
        file.size_known ? check_program(file.bytes, file.size)
                        : "more than " + std::to_string(kProgramFileSize) + " bytes, expected " +
                              std::to_string(kProgramFileSize);
    if (!problem.empty()) {
      refusals.push_back(file.path + " is no tilecast program: " + problem);
      continue;
    }
    const std::string name = name_from_photo(file.path);
    const disk_status status = check_program_name(name);
    if (status != disk_status::ok) {
      refusals.push_back(file.path + " gives the name \"" + shown(name) + "\": " + disk_status_text(status));
      continue;
    }
    const auto [holder, added] = holders.emplace(name, &file);
    if (!added) {
      refusals.push_back(holder->second->path + " and " + file.path + " both get the name " + shown(name) +
                         " on the disk, which holds one program of a name: rename one of them");
    }
  }
  return refusals;
}

}  // namespace tilecast
