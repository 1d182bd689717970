// The disk writer against Debian's cc1541, one call per program:
// the same programs, names, disk name and ID must make the same image, byte
// for byte, and the image must read back as the programs it was given.
#include "disk/disk_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "disk/directory_listing.h"
#include "disk/photo_name.h"
#include "support/cc1541.h"
#include "support/d64_image.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::named_program;

constexpr std::size_t kPicture = 22337;  // the converter's program file

// `size` bytes that start with BASIC's load address, the rest varied so that
// a misplaced block shows.
bytes program_of(std::size_t size, unsigned seed) {
  // The standard fixes this generator's sequence, so a seed gives the same bytes with every
  // standard library.
  std::mt19937 random(seed);
  bytes data(size);
  for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
  // The guards let the shortest programs through: one byte holds just the low half of the address,
  // and size 0 stays empty for the refusal test.
  if (size > 0) data[0] = 0x01;
  if (size > 1) data[1] = 0x08;
  return data;
}

// One disk to make. The programs are given by size alone; programs_of fills in their contents.
struct disk_case {
  const char* what;
  std::string disk_name;
  std::string id;
  std::vector<std::pair<std::string, std::size_t>> programs;  // name, size
};

std::vector<named_program> programs_of(const disk_case& c) {
  std::vector<named_program> programs;
  unsigned seed = 1;
  // Each program gets its own seed, so two of the same size still differ and swapped contents
  // would show.
  for (const auto& [name, size] : c.programs) programs.push_back({name, program_of(size, seed++)});
  return programs;
}

// Makes the disk with the code under test. The image comes back even when a program was refused,
// so callers look at `result` first.
std::unique_ptr<d64_image> written(const std::vector<named_program>& programs, const std::string& disk_name,
                                   const std::string& id, disk_result& result) {
  std::vector<disk_program> list;
  for (const named_program& p : programs) list.push_back({p.name, p.data});
  // An image is 174848 bytes, which is better kept on the heap than in a test's stack frame.
  auto image = std::make_unique<d64_image>();
  result = make_disk(list, disk_name, id, *image);
  return image;
}

bytes as_bytes(const d64_image& image) { return bytes(image.begin(), image.end()); }

// The sectors in which two images differ, as "track/sector from byte N".
std::string differing_sectors(const bytes& ours, const bytes& theirs) {
  // Images of unequal size are not compared further: the loops below use one index for both.
  if (ours.size() != theirs.size()) {
    return std::to_string(ours.size()) + " bytes against " + std::to_string(theirs.size());
  }
  std::string sectors;
  for (int track = 1; track <= kTracks; ++track) {
    // Tracks count from 1 and sectors from 0, and the table is indexed by the track number itself.
    for (int sector = 0; sector < kSectorsOnTrack[track]; ++sector) {
      const std::size_t start = sector_offset(track, sector);
      for (std::size_t i = start; i < start + kSectorSize; ++i) {
        if (ours[i] != theirs[i]) {
          char where[48];
          // A first difference at the fifth byte of track 18, sector 0 reads " 18/0 from byte
          // $04".
          std::snprintf(where, sizeof where, " %d/%d from byte $%02zX", track, sector, i - start);
          sectors += where;
          // One entry per sector is enough; the search goes on with the next sector.
          break;
        }
      }
    }
  }
  return sectors;
}

// What the directory holds for a name given in lower case: PETSCII capitals.
std::string petscii_of(const std::string& name) {
  std::string shown = name;
  // Only a to z change: "picture-1" becomes "PICTURE-1", with the digit and the hyphen kept.
  for (char& c : shown) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return shown;
}

// The disk read back by the tests' own reader and by cc1541's listing.
void expect_reads_back(const bytes& image, const std::vector<named_program>& programs, const char* what) {
  std::string fault;
  const std::vector<testing::disk_file> files = testing::read_d64(image, fault);
  ASSERT_EQ(fault, "") << what;
  // The loop indexes `programs` by the position of each file read, so unequal counts must end the
  // check here. ASSERT leaves only this helper; the calling test goes on with its next disk.
  ASSERT_EQ(files.size(), programs.size()) << what;
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].name, petscii_of(programs[i].name)) << what;
    EXPECT_EQ(files[i].type, kClosedProgram) << what;
    // Rounds up to whole blocks: 254 bytes give 507 / 254 = 1, and 255 bytes give 508 / 254 = 2.
    EXPECT_EQ(files[i].blocks, static_cast<int>((programs[i].data.size() + 253) / 254)) << what;
    // Comparing inside EXPECT_TRUE keeps the programs' bytes out of the failure message.
    EXPECT_TRUE(files[i].data == programs[i].data) << what << ": " << programs[i].name;
  }
  // directory_listing takes the array type, so the bytes are copied back into one; `image` must
  // not be longer than that array.
  d64_image ours;
  std::copy(image.begin(), image.end(), ours.begin());
  const std::string listing = testing::cc1541_listing(image, fault);
  ASSERT_EQ(fault, "") << what;
  EXPECT_EQ(listing, directory_listing(ours)) << what;
}

// Numbers start at 1, which the refusal cases count on: "picture-2" is among three pictures, and
// "picture-8" is not among seven.
std::vector<std::pair<std::string, std::size_t>> pictures(int count) {
  std::vector<std::pair<std::string, std::size_t>> list;
  for (int i = 1; i <= count; ++i) list.push_back({"picture-" + std::to_string(i), kPicture});
  return list;
}

// Sizes written as a multiple of 254 aim at an exact block. The 471 blocks of "to-track-24" are 17
// tracks of 21 sectors and 6 of 19, 357 + 114, with directory track 18 left out, so the next
// program starts in the 18-sector tracks. The full disks come to 664 blocks, as in 300 + 300 + 64.
const std::vector<disk_case>& disk_cases() {
  static const std::vector<disk_case> cases = {
      {"no program", "pictures", "00", {}},
      {"one picture", "pictures", "00", {{"grace-hopper", kPicture}}},
      {"three pictures, a dash and 16 characters",
       "pictures",
       "00",
       {{"portrait", kPicture}, {"grace-hopper", kPicture}, {"frames-that-diff", kPicture}}},
      {"seven pictures, 48 blocks left", "pictures", "00", pictures(7)},
      {"another disk name and ID", "my photos (2)", "ab", pictures(2)},
      {"an empty disk name, an ID of a digit and a space", "", "7 ", pictures(1)},
      {"a 16-character disk name", "a-disk-of-photos", "zz", pictures(3)},
      {"every punctuation mark a name may hold",
       "pictures",
       "00",
       {{"a.b!c%(d)+e/f;g<", 300}, {"[x] y'z>", 2}, {" space first", 1}, {"0123456789", 254}}},
      {"sizes at the edges of a block",
       "pictures",
       "00",
       {{"one", 1}, {"two", 2}, {"block", 254}, {"block-and-one", 255}, {"two-blocks", 508},
        {"two-and-one", 509}, {"picture", kPicture}}},
      // The first program fills track 1, the next begins on track 2.
      {"a track filled to its end", "pictures", "00", {{"track", 21 * 254}, {"next", 5 * 254}}},
      // Tracks 25 to 30 have 18 sectors: ten on, every other sector is taken
      // before the first free one after it is.
      {"programs in the 18-sector tracks",
       "pictures",
       "00",
       {{"to-track-24", 471 * 254}, {"nine", 9 * 254}, {"two", 2 * 254}, {"seven", 7 * 254},
        {"over", 2 * 254}, {"long", 100 * 254 + 7}}},
      {"a disk filled to its last block", "pictures", "00", {{"a", 300 * 254}, {"b", 300 * 254}, {"c", 64 * 254}}},
      {"one program of all 664 blocks", "pictures", "00", {{"all", 664 * 254}}},
  };
  return cases;
}

TEST(DiskWriter, SameImageAsCc1541) {
  for (const disk_case& c : disk_cases()) {
    const std::vector<named_program> programs = programs_of(c);
    disk_result result;
    const std::unique_ptr<d64_image> image = written(programs, c.disk_name, c.id, result);
    // A refused disk ends the whole test, since comparing a partly filled image would only report
    // differences that follow from the refusal.
    ASSERT_EQ(result.status, disk_status::ok) << c.what << ": " << disk_status_name(result.status);
    std::string fault;
    const bytes theirs = testing::cc1541_disk(programs, c.disk_name, c.id, fault);
    ASSERT_EQ(fault, "") << c.what;
    const bytes ours = as_bytes(*image);
    // Comparing the list of sectors with an empty text makes a failure say where the images part.
    EXPECT_EQ(differing_sectors(ours, theirs), "") << c.what;
    expect_reads_back(ours, programs, c.what);
  }
}

// Sizes drawn at random, up to seven programs that fit, each disk against cc1541.
TEST(DiskWriter, SameImageAsCc1541ForProgramsOfAnySize) {
  // With a fixed seed, and remainders instead of library distributions, each run draws the same 60
  // disks.
  std::mt19937 random(1541);
  for (int disk = 0; disk < 60; ++disk) {
    const std::string number = std::to_string(disk);
    // The ID has to be two characters, so only the number's last digit goes in: disk 37 gets "r7".
    // The case's own description stays empty because `what` is built below.
    disk_case c{"", "random", {'r', number.back()}, {}};
    const int count = 1 + static_cast<int>(random() % kProgramsOnDisk);
    int blocks_left = kFreeBlocksOnEmptyDisk;
    // `count` is an upper limit: a disk that fills up early ends the loop with fewer programs.
    for (int i = 0; i < count && blocks_left > 0; ++i) {
      // Mostly small, sometimes large: the disk fills up now and then.
      const int most = std::min(blocks_left, random() % 3 == 0 ? 400 : 60);
      // From 1 to most * 254 bytes: never an empty program, and never more than `most` blocks, so
      // `blocks_left` cannot fall below 0.
      const std::size_t size = 1 + random() % (static_cast<std::size_t>(most) * 254);
      blocks_left -= static_cast<int>((size + 253) / 254);
      // The leading index keeps names distinct when two sizes are equal. The longest possible
      // name, such as "6-101600", is well within 16 characters.
      c.programs.push_back({std::to_string(i) + "-" + std::to_string(size), size});
    }
    const std::string what = "random disk " + number;
    const std::vector<named_program> programs = programs_of(c);
    disk_result result;
    const std::unique_ptr<d64_image> image = written(programs, c.disk_name, c.id, result);
    ASSERT_EQ(result.status, disk_status::ok) << what << ": " << disk_status_name(result.status);
    std::string fault;
    const bytes theirs = testing::cc1541_disk(programs, c.disk_name, c.id, fault);
    ASSERT_EQ(fault, "") << what;
    EXPECT_EQ(differing_sectors(as_bytes(*image), theirs), "") << what;
  }
}

// Every refusal leaves the disk as it was.
struct refusal_case {
  const char* what;
  // What the disk holds beforehand, as names and sizes; `name` and `size` below describe the one
  // program then offered to it.
  std::vector<std::pair<std::string, std::size_t>> on_disk;
  std::string name;
  std::size_t size;
  disk_status expected;
};

TEST(DiskWriter, RefusesAndLeavesTheDiskAsItWas) {
  // The sizes sit just past a limit. After 600 blocks 64 are free, and 64 * 254 + 1 bytes need 65;
  // after 577 blocks 87 are free, one short of a picture's 88. Seven pictures leave 48 blocks, so
  // the small eighth program is refused for the count alone, while the eighth picture would not
  // fit either and still has to report too_many_programs.
  const std::vector<refusal_case> cases = {
      {"an eighth picture", pictures(7), "picture-8", kPicture, disk_status::too_many_programs},
      {"an eighth small program", pictures(7), "small", 1, disk_status::too_many_programs},
      {"a name already on the disk", pictures(3), "picture-2", 1, disk_status::duplicate_name},
      {"a name that fills the entry, already on it",
       {{"frames-that-diff", kPicture}}, "frames-that-diff", 1, disk_status::duplicate_name},
      {"one block too many", {{"a", 600 * 254}}, "b", 64 * 254 + 1, disk_status::disk_full},
      {"a picture on a disk with 87 blocks free", {{"a", 577 * 254}}, "b", kPicture, disk_status::disk_full},
      {"an empty program", {}, "empty", 0, disk_status::empty_program},
      {"an empty name", {}, "", 1, disk_status::empty_name},
      {"17 characters", {}, "frames-that-diffe", 1, disk_status::name_too_long},
      {"a capital", {}, "Grace", 1, disk_status::name_character},
      {"a pattern character", {}, "a*", 1, disk_status::name_character},
  };
  for (const refusal_case& c : cases) {
    const std::vector<named_program> before = programs_of({c.what, "pictures", "00", c.on_disk});
    disk_result result;
    const std::unique_ptr<d64_image> image = written(before, "pictures", "00", result);
    ASSERT_EQ(result.status, disk_status::ok) << c.what;
    // A copy of the whole image, so that a change to any byte shows, be it in a data block, the
    // block map or the directory.
    const d64_image kept = *image;
    // Seed 99 is far from the seeds of the programs already there, which count up from 1.
    EXPECT_EQ(add_program(*image, c.name, program_of(c.size, 99)), c.expected) << c.what;
    EXPECT_TRUE(*image == kept) << c.what;
  }
}

// cc1541 refuses the same duplicate and the same program too many for the
// space left, and leaves its image file as it was too.
TEST(DiskWriter, RefusesWhatCc1541Refuses) {
  const std::vector<refusal_case> cases = {
      {"a name already on the disk", pictures(3), "picture-2", 1, disk_status::duplicate_name},
      {"one block too many", {{"a", 600 * 254}}, "b", 64 * 254 + 1, disk_status::disk_full},
  };
  for (const refusal_case& c : cases) {
    const std::vector<named_program> before = programs_of({c.what, "pictures", "00", c.on_disk});
    disk_result result;
    const std::unique_ptr<d64_image> image = written(before, "pictures", "00", result);
    // cc1541 starts from the image our writer made, so both are asked to add the same program to
    // the same disk.
    bytes theirs = as_bytes(*image);
    const named_program next = {c.name, program_of(c.size, 99)};
    std::string fault;
    EXPECT_FALSE(testing::cc1541_add(theirs, next, fault)) << c.what;
    // This has to come before add_program below, while `*image` is still the disk that cc1541 was
    // given.
    EXPECT_TRUE(theirs == as_bytes(*image)) << c.what;
    EXPECT_EQ(add_program(*image, next.name, next.data), c.expected) << c.what;
  }
}

TEST(DiskWriter, RefusesABadDiskNameOrId) {
  // Each row breaks one rule and keeps the other argument valid, so the expected status can have
  // only one cause.
  const struct {
    const char* disk_name;
    const char* id;
    disk_status expected;
  } cases[] = {
      {"seventeen-letters", "00", disk_status::disk_name_too_long},
      {"Pictures", "00", disk_status::disk_name_character},
      {"pic,tures", "00", disk_status::disk_name_character},
      {"pictures", "0", disk_status::id_length},
      {"pictures", "000", disk_status::id_length},
      {"pictures", "", disk_status::id_length},
      {"pictures", "0A", disk_status::id_character},
      {"pictures", "0\"", disk_status::id_character},
  };
  for (const auto& c : cases) {
    auto image = std::make_unique<d64_image>();
    // A new image is all zeros, which a write of zeros would not change; a filled one shows such a
    // write at its first byte.
    image->fill(0x55);
    EXPECT_EQ(format_disk(c.disk_name, c.id, *image), c.expected) << c.disk_name << " " << c.id;
    EXPECT_EQ((*image)[0], 0x55) << "the image was changed";
    // With no programs to add, the status can only come from the formatting step, which make_disk
    // has to pass on.
    const disk_result result = make_disk({}, c.disk_name, c.id, *image);
    EXPECT_EQ(result.status, c.expected);
  }
}

// make_disk says which program it refused, and keeps those before it.
TEST(DiskWriter, MakeDiskNamesTheRefusedProgram) {
  // The third program repeats the first one's name, and the fourth would be fine by itself, so it
  // shows whether adding stops at the refusal.
  const std::vector<named_program> programs =
      programs_of({"", "pictures", "00", {{"first", 10}, {"second", 10}, {"first", 10}, {"fourth", 10}}});
  disk_result result;
  const std::unique_ptr<d64_image> image = written(programs, "pictures", "00", result);
  EXPECT_EQ(result.status, disk_status::duplicate_name);
  // The index counts from 0, so 2 is the third program.
  EXPECT_EQ(result.program, 2u);
  EXPECT_EQ(programs_on_disk(*image), 2);
  // Ten bytes still take a whole block, so the two programs kept cost two blocks.
  EXPECT_EQ(blocks_free(*image), kFreeBlocksOnEmptyDisk - 2);
}

}  // namespace
}  // namespace tilecast
