// The directory listing against cc1541's own listing of the same image.
#include "disk/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_writer.h"
#include "support/cc1541.h"

namespace tilecast {
namespace {

// Expected text is written out by hand here, so a change of column widths or quoting shows up
// without cc1541. The names go in lower case and come back as capitals.
TEST(DirectoryListing, AsLoadDollarShowsIt) {
  auto image = std::make_unique<d64_image>();
  // A block holds 254 bytes of a file: 87 of them take 22098 bytes, and the 239 left over need an
  // 88th, hence the listing's 88.
  const std::vector<std::uint8_t> picture(22337, 0x42);
  const std::vector<std::uint8_t> small(3 * 254, 0x42);
  const std::vector<std::uint8_t> large(150 * 254, 0x42);
  // An exact multiple of 254, which must not cost an extra block: 150. The free count follows as
  // 664 - 88 - 3 - 150 - 3 = 420.
  const disk_program programs[] = {
      {"grace-hopper", picture}, {"x", small}, {"frames-that-diff", large}, {"[a] (b)", small}};
  ASSERT_EQ(make_disk(programs, "pictures", "00", *image).status, disk_status::ok);
  EXPECT_EQ(directory_listing(*image),
            "0 \"PICTURES        \" 00 2A\n"
            "88   \"GRACE-HOPPER\"     PRG\n"
            "3    \"X\"                PRG\n"
            "150  \"FRAMES-THAT-DIFF\" PRG\n"
            "3    \"[A] (B)\"          PRG\n"
            "420 BLOCKS FREE.\n");
}

TEST(DirectoryListing, SameAsCc1541Lists) {
  const std::vector<std::uint8_t> block(254, 0x42);
  // Together with the one-block file this takes all 664 blocks, so the full disk is listed with
  // none free.
  const std::vector<std::uint8_t> most(663 * 254, 0x42);
  const struct {
    const char* what;
    const char* disk_name;
    const char* id;
    std::vector<disk_program> programs;
  } cases[] = {
      {"an empty disk", "", "00", {}},
      {"a full one", "a-disk-of-photos", "ab", {{"most", most}, {"last", block}}},
      {"names with spaces", "my photos", "7 ", {{" a ", block}, {"b c", block}}},
  };
  for (const auto& c : cases) {
    auto image = std::make_unique<d64_image>();
    ASSERT_EQ(make_disk(c.programs, c.disk_name, c.id, *image).status, disk_status::ok) << c.what;
    std::string fault;
    const std::string theirs = testing::cc1541_listing(testing::bytes(image->begin(), image->end()), fault);
    // A fault from the cc1541 run ends the test here, before its text is compared as if it were a
    // listing.
    ASSERT_EQ(fault, "") << c.what;
    EXPECT_EQ(directory_listing(*image), theirs) << c.what;
  }
}

// Points into the image itself, so a write through it changes the disk. Tracks count from 1,
// sectors from 0.
std::uint8_t* sector(d64_image& image, int track, int sector) {
  return image.data() + sector_offset(track, sector);
}

// A disk some other program wrote, or bytes that are no disk: the marks of
// the 1541's format tell them; the blocks free are the BAM's bits, whatever
// its count bytes say; the directory is its own sectors, each once, never the
// BAM.
TEST(DirectoryListing, ForeignDisks) {
  auto made = std::make_unique<d64_image>();
  const std::vector<std::uint8_t> picture(22337, 0x42);
  const disk_program programs[] = {{"a", picture}, {"b", picture}};
  ASSERT_EQ(make_disk(programs, "pictures", "00", *made).status, disk_status::ok);
  EXPECT_TRUE(has_1541_format(*made));
  const std::string header = "0 \"PICTURES        \" 00 2A\n";
  const std::string files = "88   \"A\"                PRG\n88   \"B\"                PRG\n";

  // Both pictures take 88 blocks, leaving 664 - 176 = 488. Only clearing track 20's three bitmap
  // bytes lowers that, by the track's 19 sectors, to 469.
  const struct {
    const char* what;
    void (*change)(d64_image&);
    bool format;
    std::string listing;
  } cases[] = {
      {"as made", [](d64_image&) {}, true, header + files + "488 BLOCKS FREE.\n"},
      {"no format letter", [](d64_image& d) { sector(d, 18, 0)[0x02] = 0x00; }, false, ""},
      {"another DOS type", [](d64_image& d) { sector(d, 18, 0)[0xA6] = 'D'; }, false, ""},
      {"all zero", [](d64_image& d) { d.fill(0); }, false, ""},
      {"count bytes of 255",
       [](d64_image& d) {
         // A track's BAM entry is four bytes at 4 * track: the count, then three bytes of sector
         // bits.
         for (int track = 1; track <= kTracks; ++track) sector(d, 18, 0)[4 * track] = 0xFF;
       },
       true, header + files + "488 BLOCKS FREE.\n"},
      {"bits set past a track's last sector",
       [](d64_image& d) {
         for (int track = 1; track <= kTracks; ++track) {
           // The entry's last byte covers sectors 16 to 23. With 21 sectors the shift is 5 and the
           // cast keeps 0xE0, the bits of sectors 21 to 23, which don't exist and must not be
           // counted.
           sector(d, 18, 0)[4 * track + 3] |= static_cast<std::uint8_t>(0xFF << (kSectorsOnTrack[track] - 16));
         }
       },
       true, header + files + "488 BLOCKS FREE.\n"},
      {"a track taken in its bits only",
       [](d64_image& d) { std::fill_n(sector(d, 18, 0) + 4 * 20 + 1, 3, 0); }, true,
       header + files + "469 BLOCKS FREE.\n"},
      {"18/1 linked to the BAM", [](d64_image& d) { sector(d, 18, 1)[0] = 18, sector(d, 18, 1)[1] = 0; }, true,
       header + files + "488 BLOCKS FREE.\n"},
      {"18/1 linked to itself", [](d64_image& d) { sector(d, 18, 1)[0] = 18, sector(d, 18, 1)[1] = 1; }, true,
       header + files + "488 BLOCKS FREE.\n"},
      {"a loop through 18/4",
       [](d64_image& d) {
         // The two sectors link to each other, so the listing ends only if it notices a sector it
         // has already read.
         sector(d, 18, 1)[0] = 18, sector(d, 18, 1)[1] = 4;
         sector(d, 18, 4)[0] = 18, sector(d, 18, 4)[1] = 1;
         // A closed PRG entry named C, the 0xA0 ending its name. Its block count is left unset and
         // lists as 0; seeing C once proves 18/4 was read, and read once.
         sector(d, 18, 4)[0x02] = 0x82, sector(d, 18, 4)[0x05] = 'C', sector(d, 18, 4)[0x06] = 0xA0;
       },
       true, header + files + "0    \"C\"                PRG\n488 BLOCKS FREE.\n"},
      {"a link off the track", [](d64_image& d) { sector(d, 18, 1)[0] = 17, sector(d, 18, 1)[1] = 0; }, true,
       header + files + "488 BLOCKS FREE.\n"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one case's damage doesn't reach the next.
    auto image = std::make_unique<d64_image>(*made);
    c.change(*image);
    EXPECT_EQ(has_1541_format(*image), c.format) << c.what;
    // Without the format marks no listing is compared; the empty strings above are only
    // placeholders.
    if (c.format) EXPECT_EQ(directory_listing(*image), c.listing) << c.what;
  }
}

}  // namespace
}  // namespace tilecast
