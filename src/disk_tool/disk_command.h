// tilecast-disk's command line, and what it refuses before a disk is made.
#ifndef TILECAST_DISK_TOOL_DISK_COMMAND_H_
#define TILECAST_DISK_TOOL_DISK_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tilecast {

constexpr char kDiskUsage[] =
    "Usage: tilecast-disk DISK.d64 PROGRAM.prg...\n"
    "       tilecast-disk --list DISK.d64\n";

constexpr char kDiskHelp[] =
    "tilecast-disk writes a new 1541 disk image (.d64) of up to seven programs\n"
    "made by tilecast, in the order given, or lists the directory of a disk as\n"
    "LOAD \"$\",8 lists it on a Commodore 64. Each program's name on the disk\n"
    "comes from its file's name, the disk's from DISK's: lower case, letters and\n"
    "digits kept, accents taken off, any other character a dash, at most 16\n"
    "(\"Grace Hopper.prg\" is GRACE-HOPPER); a longer name that ends in a number\n"
    "keeps the number (IMG-20231224-WA0001.prg is 20231224-WA0001). An existing\n"
    "DISK is replaced only once the whole new disk is written, and only if it may\n"
    "be written; on a refusal it stays as it was.\n"
    "\n";

enum class disk_command { write, list, help, refuse };

struct disk_arguments {
  disk_command command = disk_command::refuse;
  std::string disk;
  std::vector<std::string> programs;
  std::string problem;  // why a command line is refused, or empty
};

// "--help"; "--list DISK"; or "DISK PROGRAM...", DISK ending in .d64 (a
// first "--" lets it begin with a dash). Every argument after DISK is a
// program, whatever it begins with, so that "-dash.prg" from *.prg is one.
disk_arguments parse_disk_arguments(int argc, const char* const* argv);

// A program file as read: its first bytes (one more than a program file
// holds, so that a longer one shows), its size, or why it could not be read.
struct program_file {
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::uint64_t size = 0;
  bool size_known = true;  // false for an input longer than `bytes` of no known size
  std::string read_error;  // empty if read
};

// What stops these files from making a disk, one line each, in the files'
// order: more than seven, a file not read, one that is no tilecast program,
// a name that LOAD cannot type, a name that an earlier file has (both files
// named). Empty if the disk can be made.
std::vector<std::string> disk_refusals(const std::vector<program_file>& files);

}  // namespace tilecast

#endif  // TILECAST_DISK_TOOL_DISK_COMMAND_H_
