// What a program's name on the disk may hold: what LOAD "NAME",8 types and
// the drive finds as it is.
#include "disk/disk_names.h"

#include <gtest/gtest.h>

#include <string>

namespace tilecast {
namespace {

TEST(DiskNames, ProgramNames) {
  const struct {
    std::string name;
    disk_status expected;
  } cases[] = {
      {"grace-hopper", disk_status::ok},
      {"frames-that-diff", disk_status::ok},
      {"0", disk_status::ok},
      {"my photo (2).", disk_status::ok},
      {"[a]+b;c<d>e/f%!'", disk_status::ok},
      {"[a]+b;c<d>e/f%!'.", disk_status::name_too_long},
      {"", disk_status::empty_name},
      {"frames-that-diffe", disk_status::name_too_long},
      // The recipe's names are lower case; capitals are the machine's
      // shifted letters.
      {"Grace", disk_status::name_character},
      {"say \"hi\"", disk_status::name_character},  // would end the name in LOAD
      {"a*", disk_status::name_character},          // patterns: the drive loads the first match
      {"a?", disk_status::name_character},
      {"a,p", disk_status::name_character},         // the file's type follows a comma
      {"0:a", disk_status::name_character},         // the drive number precedes a colon
      {"a=b", disk_status::name_character},
      {"$", disk_status::name_character},           // the directory
      {"#1", disk_status::name_character},          // a buffer in the drive
      {"@a", disk_status::name_character},
      {"&a", disk_status::name_character},
      {"snake_case", disk_status::name_character},  // no underscore on the C64's keys
      {"caf\xc3\xa9", disk_status::name_character},
      {"a\nb", disk_status::name_character},
      {std::string("a\0b", 3), disk_status::name_character},
  };
  for (const auto& c : cases) EXPECT_EQ(check_program_name(c.name), c.expected) << c.name;
}

TEST(DiskNames, StoredAsUnshiftedPetscii) {
  const auto name = padded_name("az09 -[]");
  const std::array<std::uint8_t, kNameLength> expected = {0x41, 0x5A, 0x30, 0x39, 0x20, 0x2D, 0x5B, 0x5D,
                                                           0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0};
  EXPECT_EQ(name, expected);
}

}  // namespace
}  // namespace tilecast
