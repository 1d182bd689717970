// The name rule of the disk's programs and of the disk itself: what a user's
// file names become, accents, other scripts, bytes that are no UTF-8 and the
// 16-character cut among them.
#include "disk/photo_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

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
      {"IMG_20240101_123456.JPG", "20240101-123456"},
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
      // Latin Extended-B: Romanian s and t with a comma below, the digraph
      // letters, the caron vowels.
      {"Timi\xc8\x99oara.prg", "timisoara"},
      {"Constan\xc8\x9b" "a \xc8\x98i \xc8\x9a" "ara.prg", "constanta-si-tar"},
      {"\xc7\x87ubljana.prg", "ljubljana"},
      {"\xc7\x8a" "ego\xc5\xa1 \xc7\x85" "ep.prg", "njegos-dzep"},
      {"\xc7\x86" "em \xc7\xb2.prg", "dzem-dz"},
      {"\xc7\x8e\xc7\x90\xc7\x92\xc7\x94 \xc6\x80.prg", "aiou-b"},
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

// Phones and messengers name a day's photos alike up to a number at the end,
// as people name a series: the name keeps that number, so that no two of
// them become one, and a name that fits the 16 characters stays as it is.
TEST(PhotoName, PhonesNumberedPhotosStayApart) {
  const struct {
    std::string file;
    std::string name;
  } cases[] = {
      {"IMG-20231224-WA0001.jpg", "20231224-wa0001"},     // WhatsApp
      {"PXL_20231224_153012345.jpg", "231224-153012345"},  // Pixel
      {"PXL_20231224_153012345.MP.jpg", "224-153012345-mp"},
      {"20231224_153012.jpg", "20231224-153012"},         // Samsung: fits
      {"20231224_153012(1).jpg", "231224-153012-1-"},
      {"IMG_1234.HEIC.prg", "img-1234-heic"},             // iPhone: fits
      {"IMG_1234.prg", "img-1234"},
      {"Frames That Differ, Everywhere.jpg", "frames-that-diff"},  // no number: its start
      {"holiday 2023 in the mountains.jpg", "holiday-2023-in-"},
      {"exactly-16-chars.prg", "exactly-16-chars"},
      {"sixteen-chars-17.prg", "sixteen-chars-17"},
      {"seventeen-chars-1.prg", "seventeen-char-1"},  // one number: the start and it
      {"Holiday in Rome 12.jpg", "holiday-in-ro-12"},
      {"holiday-in-rome-1.prg", "holiday-in-rom-1"},
      {"Frames That Differ, Everywhere 2.jpg", "frames-that-di-2"},
      {"photo number 1234567890123456789.jpg", "4567890123456789"},
  };
  for (const auto& c : cases) {
    const std::string name = name_from_photo(c.file);
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_EQ(check_program_name(name), disk_status::ok) << c.file;
  }

  // Every photo of a family apart from the others.
  const auto numbered = [](const char* pattern, int first, int count) {
    std::vector<std::string> files;
    for (int i = first; i < first + count; ++i) {
      char file[64];
      std::snprintf(file, sizeof file, pattern, i);
      files.push_back(file);
    }
    return files;
  };
  const std::vector<std::vector<std::string>> families = {
      numbered("IMG-20231224-WA%04d.jpg", 1, 7),
      numbered("PXL_20231224_1530%05d.jpg", 12345, 7),      // one minute's photos
      numbered("PXL_20231224_1530%05d.MP.jpg", 12345, 7),
      numbered("20231224_1530%02d.jpg", 10, 7),
      numbered("20231224_153012(%d).jpg", 1, 7),
      numbered("20231224_153012_%d.jpg", 1, 7),
      numbered("IMG_%04d.HEIC.jpg", 1234, 7),
      numbered("IMG_20231224_1530%02d.jpg", 10, 7),
      numbered("Screenshot_20231224-1530%02d.jpg", 10, 7),
      numbered("Holiday in Rome %d.jpg", 1, 7),
      numbered("Holiday in Rome %d.jpg", 10, 7),
  };
  for (const auto& files : families) {
    std::set<std::string> names;
    for (const std::string& file : files) names.insert(name_from_photo(file));
    EXPECT_EQ(names.size(), files.size()) << files[0] << " ... " << files.back();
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
