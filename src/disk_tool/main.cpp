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
#include "platform/file_output.h"

namespace {

using namespace tilecast;

constexpr int kStatusRefused = 1;
constexpr int kStatusUsage = 2;

// Messages go to standard error, which leaves standard output to the listing and the help.
void say(const std::string& line) { std::fprintf(stderr, "tilecast-disk: %s\n", line.c_str()); }

// Reads at most `most` bytes of the file at `path`, counting all of them.
program_file read_file(const std::string& path, std::size_t most) {
  program_file file;
  file.path = path;
  std::FILE* in = open_file(path, "rb");
  if (in == nullptr) {
    file.read_error = std::strerror(errno);
    return file;
  }
  std::uint8_t buffer[65536];
  std::size_t n;
  // Reading goes on to the end of the file even when no more bytes are kept, so that the size is
  // the true one.
  while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
    file.size += n;
    // Never wraps below zero, since no more than the room left is ever added. With a limit of
    // 70000, the first full buffer keeps 65536 bytes, the second 4464 and later ones none.
    const std::size_t room = most - file.bytes.size();
    file.bytes.insert(file.bytes.end(), buffer, buffer + (n < room ? n : room));
  }
  // fread returns 0 at the end and on an error alike; only ferror tells them apart. The bytes read
  // before an error stay in the result, so callers look at read_error first.
  if (std::ferror(in)) file.read_error = std::strerror(errno);
  std::fclose(in);
  return file;
}

int list_disk(const std::string& path) {
  const program_file file = read_file(path, kD64Size + 1);
  if (!file.read_error.empty()) {
    say("can't read " + path + ": " + file.read_error);
    return kStatusRefused;
  }
  // A 35-track image, perhaps with a byte of error codes per sector after it.
  if (file.size != kD64Size && file.size != kD64Size + kDiskSectors) {
    say(path + " is no 1541 disk image: " + std::to_string(file.size) + " bytes, not " +
        std::to_string(kD64Size));
    return kStatusRefused;
  }
  auto image = std::make_unique<d64_image>();
  // The size check above ensures that at least kD64Size bytes were kept. Error codes after the
  // sectors are left out of the image.
  std::copy(file.bytes.begin(), file.bytes.begin() + kD64Size, image->begin());
  const std::string listing = directory_listing(*image);
  std::fputs(listing.c_str(), stdout);
  // The text may still sit in the stream's buffer; flushing here lets a failed write change the
  // exit status.
  return std::fflush(stdout) == 0 ? 0 : kStatusRefused;
}

int write_disk(const disk_arguments& arguments) {
  std::vector<program_file> files;
  for (const std::string& path : arguments.programs) files.push_back(read_file(path, kProgramFileSize + 1));
  const std::vector<std::string> refusals = disk_refusals(files);
  for (const std::string& line : refusals) say(line);
  if (!refusals.empty()) return kStatusRefused;

  std::vector<std::string> names;
  for (const program_file& file : files) names.push_back(name_from_photo(file.path));
  std::vector<disk_program> programs;
  // Each entry only views its name and bytes, so names and files must outlive make_disk. The names
  // are complete before the first view is taken: growing the vector in this loop could move the
  // strings and leave earlier views dangling.
  for (std::size_t i = 0; i < files.size(); ++i) programs.push_back({names[i], files[i].bytes});
  const std::string disk_name = disk_name_from_file(arguments.disk);
  auto image = std::make_unique<d64_image>();
  const disk_result made = make_disk(programs, disk_name, "00", *image);
  if (made.status != disk_status::ok) {
    const std::string what = made.program < files.size() ? files[made.program].path : arguments.disk;
    say(what + ": " + disk_status_text(made.status));
    return kStatusRefused;
  }
  // The disk's file is touched only now, with the whole image built in memory, so every refusal
  // above leaves an existing one as it was.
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
  std::vector<const char*> pointers;
  // The pointers lead into the strings of args, which must stay unchanged while they are used. No
  // null pointer ends the list; the parser goes by the count alone.
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  const disk_arguments arguments = parse_disk_arguments(static_cast<int>(pointers.size()), pointers.data());
  switch (arguments.command) {
    case disk_command::help:
      std::fputs(kDiskHelp, stdout);
      std::fputs(kDiskUsage, stdout);
      return std::fflush(stdout) == 0 ? 0 : kStatusRefused;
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
