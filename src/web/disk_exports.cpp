// The disk writer for the web page: the page's .d64 is the one the native
// writer makes of the same programs, from the same code. Texts go in and out
// as UTF-8 bytes with their lengths.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "disk/d64_layout.h"
#include "disk/directory_listing.h"
#include "disk/disk_names.h"
#include "disk/disk_status.h"
#include "disk/disk_writer.h"
#include "disk/photo_name.h"

namespace {

// The disk being made, kept here rather than on the module's small stack;
// the page copies it out once it is complete.
tilecast::d64_image image;
// The last text answer, alive until the next call.
std::string text;

std::string_view view(const char* bytes, std::size_t size) { return {bytes, size}; }

tilecast::disk_status status_of(int number) {
  return static_cast<tilecast::disk_status>(number < 0 ? 0 : number);
}

}  // namespace

extern "C" {

// A freshly formatted disk. The status's number: 0 for ok.
int tilecast_disk_format(const char* disk_name, std::size_t name_size, const char* id, std::size_t id_size) {
  return static_cast<int>(tilecast::format_disk(view(disk_name, name_size), view(id, id_size), image));
}

// The program onto the disk; the status's number, the disk as it was unless 0.
int tilecast_disk_add(const char* name, std::size_t name_size, const std::uint8_t* program, std::size_t size) {
  return static_cast<int>(
      tilecast::add_program(image, view(name, name_size), std::span<const std::uint8_t>(program, size)));
}

// The disk's 174848 bytes, to read or to replace.
std::uint8_t* tilecast_disk_image() { return image.data(); }

std::size_t tilecast_disk_image_size() { return image.size(); }

int tilecast_disk_blocks_free() { return tilecast::blocks_free(image); }

int tilecast_disk_programs() { return tilecast::programs_on_disk(image); }

int tilecast_disk_programs_most() { return tilecast::kProgramsOnDisk; }

const char* tilecast_disk_listing() {
  text = tilecast::directory_listing(image);
  return text.c_str();
}

// 0 if `name` may be a program's name, else the status's number.
int tilecast_disk_check_name(const char* name, std::size_t size) {
  return static_cast<int>(tilecast::check_program_name(view(name, size)));
}

const char* tilecast_disk_name_from_photo(const char* file_name, std::size_t size) {
  text = tilecast::name_from_photo(view(file_name, size));
  return text.c_str();
}

const char* tilecast_disk_status_name(int status) { return tilecast::disk_status_name(status_of(status)); }

const char* tilecast_disk_status_text(int status) { return tilecast::disk_status_text(status_of(status)); }

}  // extern "C"
