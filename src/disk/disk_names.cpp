/*
 * Checks names against one shared character set and turns accepted ones into the directory's
 * fixed-width bytes. Each check tests the length before the characters, so a name wrong in both
 * ways reports its length. The conversion does no checking itself and relies on the caller having
 * run the matching check first.
 */
#include "disk/disk_names.h"

#include <algorithm>

namespace tilecast {

bool is_name_character(char c) {
  constexpr std::string_view kPunctuation = " !%'()+-./;<>[]";
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || kPunctuation.find(c) != std::string_view::npos;
}

namespace {

bool all_name_characters(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_name_character);
}

}  // namespace

disk_status check_program_name(std::string_view name) {
  if (name.empty()) return disk_status::empty_name;
  if (name.size() > kNameLength) return disk_status::name_too_long;
  if (!all_name_characters(name)) return disk_status::name_character;
  return disk_status::ok;
}

disk_status check_disk_name(std::string_view name) {
  if (name.size() > kNameLength) return disk_status::disk_name_too_long;
  // True for an empty name as well, which is how an unnamed disk passes.
  if (!all_name_characters(name)) return disk_status::disk_name_character;
  return disk_status::ok;
}

disk_status check_disk_id(std::string_view id) {
  if (id.size() != 2) return disk_status::id_length;
  if (!all_name_characters(id)) return disk_status::id_character;
  return disk_status::ok;
}

std::array<std::uint8_t, kNameLength> padded_name(std::string_view name) {
  std::array<std::uint8_t, kNameLength> bytes;
  bytes.fill(kShiftedSpace);
  // Overwrites only the front of the padding: "ab" gives 0x41, 0x42 and fourteen 0xA0. The min
  // keeps the write inside the array.
  std::transform(name.begin(), name.begin() + std::min(name.size(), kNameLength), bytes.begin(), petscii);
  return bytes;
}

}  // namespace tilecast
