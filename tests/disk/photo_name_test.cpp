// The name rule of the disk's programs and of the disk itself: what a user's
// file names become, accents, other scripts, bytes that are no UTF-8 and the
// 16-character cut among them.
#include "disk/photo_name.h"

#include <gtest/gtest.h>

#include <string>

#include "disk/disk_names.h"

namespace tilecast {
namespace {

TEST(PhotoName, FoldsAFileNameToOneThatLoadTypes) {
  const struct {
    std::string file;
    std::string name;
  } cases[] = {
      {"Grace Hopper.jpg", "grace-hopper"},
      {"grace_hopper.prg", "grace-hopper"},
      {"Frames That Differ, Everywhere.jpg", "frames-that-diff"},
      {"exactly-16-chars.prg", "exactly-16-chars"},
      {"IMG_20240101_123456.JPG", "img-20240101-123"},
      // One ending, in any case, and never all of the name.
      {"photo.jpeg", "photo"},
      {"photo.JPEG", "photo"},
      {"scan.jfif", "scan"},
      {"old.jpe", "old"},
      {"PICTURE.PRG", "picture"},
      {"a.jpeg.jpg", "a-jpeg"},
      {"a.prg.jpg", "a-prg"},
      {".jpg", "-jpg"},
      {".prg", "-prg"},
      {"photo.png", "photo-png"},
      {"-dash first.prg", "-dash-first"},
      // Folders, either separator, trailing ones aside.
      {"holiday/beach 2.prg", "beach-2"},
      {"C:\\photos\\beach 3.prg", "beach-3"},
      {"holiday/", "holiday"},
      {"/", "-"},
      // Accents off, composed or decomposed (as macOS stores names).
      {"caf\xc3\xa9.jpg", "cafe"},
      {"cafe\xcc\x81.jpg", "cafe"},
      {"\xc3\x85ngstr\xc3\xb6m \xc3\x98resund.prg", "angstrom-oresund"},
      {"Stra\xc3\x9f" "e.prg", "strasse"},
      {"\xc3\x86sir \xc5\x92uvre.prg", "aesir-oeuvre"},
      {"\xc5\x81\xc3\xb3""d\xc5\xba.prg", "lodz"},
      {"Vi\xe1\xbb\x87t Nam.prg", "viet-nam"},
      // A letter that becomes two, at the cut.
      {"fifteen-letters\xc3\x9f.prg", "fifteen-letterss"},
      // Other scripts and symbols: one dash a character; a stray byte, one a byte.
      {"\xe6\x9d\xb1\xe4\xba\xac.jpg", "--"},
      {"\xce\xb1\xce\xb2.jpg", "--"},
      {"\xf0\x9f\x93\xb7 photo.jpg", "--photo"},
      {"\xff\xfe\x80.jpg", "---"},
      {"caf\xc3.jpg", "caf-"},     // a sequence cut short
      {"\xc0\xaf.jpg", "--"},      // an overlong '/'
      {"\xed\xa0\x80.jpg", "---"},  // a surrogate
      {"tab\there~!.jpg", "tab-here--"},
      {"0123456789.jpg", "0123456789"},
  };
  for (const auto& c : cases) {
    const std::string name = name_from_photo(c.file);
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_EQ(check_program_name(name), disk_status::ok) << c.file;
  }
}

TEST(PhotoName, DiskNameFromItsFile) {
  EXPECT_EQ(disk_name_from_file("pictures.d64"), "pictures");
  EXPECT_EQ(disk_name_from_file("/home/me/c64/My Photos.D64"), "my-photos");
  EXPECT_EQ(disk_name_from_file("holiday.prg"), "holiday-prg");  // only .d64 is cut off
  EXPECT_EQ(disk_name_from_file("\xc3\xa9t\xc3\xa9 2024.d64"), "ete-2024");
  EXPECT_EQ(disk_name_from_file("a-disk-of-many-photos.d64"), "a-disk-of-many-p");
}

}  // namespace
}  // namespace tilecast
