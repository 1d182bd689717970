// The names on a disk: a program's (typed in LOAD "NAME",8), the disk's and
// its ID (shown in the directory's first line), and their bytes on the disk.
#ifndef TILECAST_DISK_DISK_NAMES_H_
#define TILECAST_DISK_DISK_NAMES_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "disk/d64_layout.h"
#include "disk/disk_status.h"

namespace tilecast {

// Names are given in lower case, as the C64's keyboard types them in its
// start-up character set: the letters a-z become its capitals. Besides them,
// digits, the space and the punctuation ! % ' ( ) + - . / ; < > [ ], all of
// which the keyboard types and the drive takes as they are. Left out: the
// quote, which ends the name in LOAD; * and ?, the drive's patterns; , : =,
// which part a file's name from its type, its drive number or a second name;
// $ # @ &, which open the directory, a buffer, a replacement or a drive
// program at a name's start; and capitals, which stand for the machine's
// shifted letters.
bool is_name_character(char c);

// ok, empty_name, name_too_long or name_character.
disk_status check_program_name(std::string_view name);

// ok, disk_name_too_long or disk_name_character; the disk's name may be empty.
disk_status check_disk_name(std::string_view name);

// ok, id_length or id_character.
disk_status check_disk_id(std::string_view id);

// The character's PETSCII code; `c` must pass is_name_character.
constexpr std::uint8_t petscii(char c) {
  return static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 0x41 : c);
}

// The name as the directory holds it: PETSCII, padded with shifted spaces.
// `name` must have passed its check.
std::array<std::uint8_t, kNameLength> padded_name(std::string_view name);

}  // namespace tilecast

#endif  // TILECAST_DISK_DISK_NAMES_H_
