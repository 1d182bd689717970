// Why the disk writer refused a program, a name or a disk.
#ifndef TILECAST_DISK_DISK_STATUS_H_
#define TILECAST_DISK_DISK_STATUS_H_

namespace tilecast {

enum class disk_status {
  ok,
  empty_name,
  name_too_long,
  name_character,       // one that LOAD cannot type, or the drive reads otherwise
  duplicate_name,
  empty_program,
  too_many_programs,    // the disk holds seven pictures
  disk_full,
  disk_name_too_long,
  disk_name_character,
  id_length,
  id_character,
};

// A short fixed name ("too_many_programs"), the same as the enumerator's.
const char* disk_status_name(disk_status status);

// The explanation a user reads; empty for ok.
const char* disk_status_text(disk_status status);

}  // namespace tilecast

#endif  // TILECAST_DISK_DISK_STATUS_H_
