// tilecast-disk: puts tilecast's programs onto a new 1541 disk image (.d64),
// or lists a disk's directory as the Commodore 64 lists it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk/d64_layout.h"
#include "disk/directory_listing.h"
#include "disk/disk_writer.h"
#include "disk/photo_name.h"
#include "disk_tool/disk_command.h"
#include "output/memory_layout.h"
#include "platform/bounded_read.h"
#include "platform/file_output.h"

namespace {

using namespace tilecast;

// 1 is for files or output that fail, 2 for a command line that was never acted on.
constexpr int kStatusRefused = 1;
constexpr int kStatusUsage = 2;

// Messages go to standard error, so that standard output carries only a listing or the help.
void say(const std::string& line) { std::fprintf(stderr, "tilecast-disk: %s\n", line.c_str()); }

// The file's first `most` + 1 bytes at most: no more is needed to tell a
// longer file, and an endless one (a device, a FIFO) ends there.
program_file read_file(const std::string& path, std::size_t most) {
  bounded_input input = read_file_bounded(path, most);
  program_file file;
  file.path = path;
  file.bytes = std::move(input.bytes);
  file.size = input.size;
  file.size_known = input.size_known;
  // The text is copied at once, since a later strerror call may overwrite its buffer.
  if (input.error != 0) file.read_error = std::strerror(input.error);
  return file;
}

int list_disk(const std::string& path) {
  // A 35-track image, perhaps with a byte of error codes per sector after it.
  constexpr std::size_t kWithErrorBytes = kD64Size + kDiskSectors;
  // The limit is the larger of the two accepted sizes, so that either is read whole.
  const program_file file = read_file(path, kWithErrorBytes);
  if (!file.read_error.empty()) {
    say("can't read " + path + ": " + file.read_error);
    return kStatusRefused;
  }
  if (!file.size_known || (file.size != kD64Size && file.size != kWithErrorBytes)) {
    const std::string size =
        file.size_known ? std::to_string(file.size) + " bytes" : "more than " + std::to_string(kWithErrorBytes) + " bytes";
    say(path + " is no 1541 disk image: " + size + ", not " + std::to_string(kD64Size));
    return kStatusRefused;
  }
  auto image = std::make_unique<d64_image>();
  // The size check above lets this copy count on kD64Size bytes; error bytes after them are
  // dropped.
  std::copy(file.bytes.begin(), file.bytes.begin() + kD64Size, image->begin());
  if (!has_1541_format(*image)) {
    say(path + " is no 1541 disk image: its BAM (track 18, sector 0) lacks the 1541's format marks");
    return kStatusRefused;
  }
  const std::string listing = directory_listing(*image);
  std::fputs(listing.c_str(), stdout);
  // Output to a file or pipe may wait in the buffer until here, so a full disk can show up only
  // now; it turns the status into 1.
  return std::fflush(stdout) == 0 ? 0 : kStatusRefused;
}

// The order protects an existing DISK: the programs are read and judged, the image is built in
// memory, and replace_file comes last, so each refusal before it returns with DISK untouched.
int write_disk(const disk_arguments& arguments) {
  std::vector<program_file> files;
  for (const std::string& path : arguments.programs) files.push_back(read_file(path, kProgramFileSize));
  const std::vector<std::string> refusals = disk_refusals(files);
  for (const std::string& line : refusals) say(line);
  if (!refusals.empty()) return kStatusRefused;

  // disk_program only views its name, so `names` is filled completely before a view is taken: a
  // vector that grew later could move its strings and leave the views dangling. `names` and
  // `files` must both outlive make_disk.
  std::vector<std::string> names;
  for (const program_file& file : files) names.push_back(name_from_photo(file.path));
  std::vector<disk_program> programs;
  for (std::size_t i = 0; i < files.size(); ++i) programs.push_back({names[i], files[i].bytes});
  const std::string disk_name = disk_name_from_file(arguments.disk);
  auto image = std::make_unique<d64_image>();
  const disk_result made = make_disk(programs, disk_name, "00", *image);
  if (made.status != disk_status::ok) {
    const std::string what = made.program < files.size() ? files[made.program].path : arguments.disk;
    say(what + ": " + disk_status_text(made.status));
    return kStatusRefused;
  }
  const int error = replace_file(arguments.disk, *image);
  if (error != 0) {
    say("can't write " + arguments.disk + ": " + std::strerror(error));
    return kStatusRefused;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = program_arguments(argc, argv);
  // The pointers borrow from `args`, which must stay unchanged until the parser has copied the
  // words it keeps. The parser drops the first one as the program's name.
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  const disk_arguments arguments = parse_disk_arguments(static_cast<int>(pointers.size()), pointers.data());
  switch (arguments.command) {
    case disk_command::help:
      std::fputs(kDiskHelp, stdout);
      std::fputs(kDiskUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : kStatusRefused;
    // Usage printed after a refusal goes to standard error, unlike the help that was asked for.
    case disk_command::refuse:
      say(arguments.problem);
      std::fputs(kDiskUsage, stderr);
      return kStatusUsage;
    case disk_command::list:
      return list_disk(arguments.disk);
    case disk_command::write:
      return write_disk(arguments);
  }
  return kStatusUsage;
}
