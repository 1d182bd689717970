// The directory listing against cc1541's own listing of the same image.
#include "disk/directory_listing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/disk_writer.h"
#include "support/cc1541.h"

namespace tilecast {
namespace {

// The fixed text pins the layout: the disk name is padded inside its quotes, a program's name
// after them, and 664 - 88 - 3 - 150 - 3 leaves 420 blocks.
TEST(DirectoryListing, AsLoadDollarShowsIt) {
  auto image = std::make_unique<d64_image>();
  // A block holds 254 bytes of a program, so 22337 bytes fill 87 blocks and put 239 bytes in an
  // 88th.
  const std::vector<std::uint8_t> picture(22337, 0x42);
  const std::vector<std::uint8_t> small(3 * 254, 0x42);
  const std::vector<std::uint8_t> large(150 * 254, 0x42);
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

// Both listings are made from the same image bytes, so a difference lies in how the directory is
// read or laid out, not in how the disk was written.
TEST(DirectoryListing, SameAsCc1541Lists) {
  const std::vector<std::uint8_t> block(254, 0x42);
  // Together with the one-block program this takes all 664 blocks, so the listing has to show none
  // free.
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
    // A failed cc1541 run is reported as such, before its listing is compared.
    ASSERT_EQ(fault, "") << c.what;
    EXPECT_EQ(directory_listing(*image), theirs) << c.what;
  }
}

}  // namespace
}  // namespace tilecast
