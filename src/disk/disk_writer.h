// Writing pictures' programs onto a 1541 disk image (.d64), sector for
// sector as Debian's cc1541 writes them (one call per program, the default
// interleave of 10), so that the two make the same disk
// of the same programs. A disk holds seven pictures: 88 blocks each, of 664.
#ifndef TILECAST_DISK_DISK_WRITER_H_
#define TILECAST_DISK_DISK_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "disk/d64_layout.h"
#include "disk/disk_status.h"

namespace tilecast {

constexpr int kProgramsOnDisk = 7;

// The drive takes a file's sectors ten apart on a track, so that the next one
// comes under the head once the computer has taken the last one.
constexpr int kInterleave = 10;

// A freshly formatted disk with this name (up to 16 characters, may be empty)
// and 2-character ID. On a refusal `image` is as it was.
disk_status format_disk(std::string_view disk_name, std::string_view id, d64_image& image);

// Adds `program` (its load address first) as a closed PRG file named `name`
// to a disk from format_disk and add_program: ok, a refused name, or
// empty_program, too_many_programs, duplicate_name, disk_full. On a refusal
// `image` is as it was.
disk_status add_program(d64_image& image, std::string_view name, std::span<const std::uint8_t> program);

struct disk_program {
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

struct disk_result {
  disk_status status = disk_status::ok;
  std::size_t program = 0;  // the one refused, if a program was
};

// A disk of these programs, in this order: format_disk, then add_program for
// each. On a refusal `image` holds the programs before the refused one.
disk_result make_disk(std::span<const disk_program> programs, std::string_view disk_name,
                      std::string_view id, d64_image& image);

// The blocks free outside the directory's track, as the directory ends:
// the free sectors its bitmaps show (not the count bytes beside them, which
// a foreign disk may have wrong).
int blocks_free(const d64_image& image);

// The programs in the directory.
int programs_on_disk(const d64_image& image);

}  // namespace tilecast

#endif  // TILECAST_DISK_DISK_WRITER_H_
