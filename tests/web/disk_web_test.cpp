// The page's disk writer (WebAssembly, through web/disk.mjs, in node) against
// the native one: the same programs must make the same .d64, the same
// listing and the same refusals, and photos get the same names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "disk/directory_listing.h"
#include "disk/disk_names.h"
#include "disk/disk_writer.h"
#include "disk/photo_name.h"
#include "support/files.h"
#include "support/run_tool.h"
#include "web/web_site.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;

// Runs one table of disks through both writers and compares what comes out. The test turns each
// case into seeded program files and one JSON description, hands them to a single node run, then
// reads back a text report per disk and, for disks that were made, the image. native_report builds
// the same report in memory from the same bytes, so cases are matched by their index in the table.
// The photo names and program-name checks travel in the same JSON and come back as one line each.
std::string json_string(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

// Blank lines inside the text are kept, but a final newline adds no empty line: "a\n\nb\n" gives
// "a", "" and "b". Comparisons by index rely on this.
std::vector<std::string> lines_of(const bytes& content) {
  std::vector<std::string> lines;
  std::istringstream in(std::string(content.begin(), content.end()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The standard fixes the output of mt19937, so a seed gives the same bytes on every run. A size of
// 0 gives an empty program.
bytes program_of(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  bytes data(size);
  for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
  return data;
}

// Holds sizes only; the test makes the contents. `what` labels the case in failure messages.
struct web_disk {
  const char* what;
  std::string disk_name;
  std::string id;
  std::vector<std::pair<std::string, std::size_t>> programs;  // name, size
};

// At 254 data bytes a block, 22337 bytes take 88 blocks (87 * 254 = 22098, with 239 left over).
// Seven pictures need 616 of a disk's 664 blocks, while eight would need 704.
std::vector<std::pair<std::string, std::size_t>> pictures(int count) {
  std::vector<std::pair<std::string, std::size_t>> list;
  for (int i = 1; i <= count; ++i) list.push_back({"picture-" + std::to_string(i), 22337});
  return list;
}

// What the native writer makes of a disk: "ok", the listing's lines, the
// programs and blocks free; or the refusal, as run_disk.mjs reports it.
std::vector<std::string> native_report(const web_disk& disk, const std::vector<bytes>& data, d64_image& image) {
  // Pairs names with contents by position, so `data` must follow the order of disk.programs and be
  // no longer than it.
  std::vector<disk_program> programs;
  for (std::size_t i = 0; i < data.size(); ++i) programs.push_back({disk.programs[i].first, data[i]});
  const disk_result result = make_disk(programs, disk.disk_name, disk.id, image);
  if (result.status != disk_status::ok) {
    // A refusal caused by the disk's own name or ID belongs to no program, so the report shows "-"
    // in place of an index. Checking both again tells the two kinds apart.
    const bool of_disk =
        check_disk_name(disk.disk_name) != disk_status::ok || check_disk_id(disk.id) != disk_status::ok;
    return {std::string(disk_status_name(result.status)) + " " +
            (of_disk ? "-" : std::to_string(result.program)) + " " + disk_status_text(result.status)};
  }
  std::vector<std::string> report = {"ok"};
  const std::string listing = directory_listing(image);
  for (const std::string& line : lines_of(bytes(listing.begin(), listing.end()))) report.push_back(line);
  report.push_back(std::to_string(programs_on_disk(image)) + " programs");
  report.push_back(std::to_string(blocks_free(image)) + " blocks free");
  return report;
}

TEST(WasmDisk, SameAsNative) {
  // Sizes sit on either side of a block's end: 254 bytes fill one block, 255 need two and 509 need
  // three. In "no room left", 600 blocks and then 65 come to 665, one more than the disk holds.
  const std::vector<web_disk> disks = {
      {"one picture", "pictures", "00", {{"grace-hopper", 22337}}},
      {"three pictures, a dash and 16 characters",
       "pictures",
       "00",
       {{"portrait", 22337}, {"grace-hopper", 22337}, {"frames-that-diff", 22337}}},
      {"seven pictures", "my photos (2)", "ab", pictures(7)},
      {"sizes at the edges of a block",
       "",
       "7 ",
       {{"one", 1}, {"block", 254}, {"block-and-one", 255}, {"[x] y'z>", 509}, {"track", 21 * 254}}},
      {"the 18-sector tracks and a full disk",
       "pictures",
       "00",
       {{"to-track-24", 471 * 254}, {"nine", 9 * 254}, {"two", 2 * 254}, {"rest", 184 * 254}}},
      {"an eighth picture", "pictures", "00", pictures(8)},
      {"a duplicate name", "pictures", "00", {{"a", 10}, {"b", 10}, {"a", 10}}},
      {"a name too long", "pictures", "00", {{"a", 10}, {"frames-that-diffe", 10}}},
      {"a capital", "pictures", "00", {{"Grace", 10}}},
      {"a name in UTF-8", "pictures", "00", {{"caf\xc3\xa9", 10}}},
      {"an empty program", "pictures", "00", {{"a", 10}, {"empty", 0}}},
      {"no room left", "pictures", "00", {{"a", 600 * 254}, {"b", 64 * 254 + 1}}},
      {"a bad ID", "pictures", "0", {}},
      {"a bad disk name", "Pictures", "00", {}},
  };
  const std::vector<std::string> photos = {
      "Grace Hopper.jpg", "grace_hopper.jpg", "Frames That Differ, Everywhere.jpg", "photo.jpeg",
      "PHOTO.JPG", "-dash first.jpg", "caf\xc3\xa9.jpg", ".jpg", "IMG_20240101_123456.jpg",
      "IMG-20231224-WA0001.jpg", "PXL_20231224_153012345.MP.jpg", "Holiday in Rome 12.jpg",
      "Timi\xc8\x99oara.jpg", "\xc7\x87ubljana.jpg"};
  const std::vector<std::string> names = {"grace-hopper", "", "frames-that-diffe", "Grace", "a*b",
                                          "[a] (b)", "caf\xc3\xa9", "a,p"};

  testing::temp_folder folder;
  // Kept until after the node run, so that the native writer gets the very bytes written to the
  // files.
  std::vector<std::vector<bytes>> data(disks.size());
  std::string inputs = "{\"disks\": [";
  // Runs on across all disks, giving each program its own seed and file name. The name is built
  // after the increment, so seed 1 goes into program-2.prg.
  unsigned seed = 1;
  for (std::size_t n = 0; n < disks.size(); ++n) {
    inputs += std::string(n == 0 ? "" : ", ") + "{\"disk_name\": " + json_string(disks[n].disk_name) +
            ", \"id\": " + json_string(disks[n].id) + ", \"programs\": [";
    for (std::size_t i = 0; i < disks[n].programs.size(); ++i) {
      data[n].push_back(program_of(disks[n].programs[i].second, seed++));
      const fs::path file = folder.path() / ("program-" + std::to_string(seed) + ".prg");
      testing::write_file(file, data[n].back());
      inputs += std::string(i == 0 ? "" : ", ") + "{\"name\": " + json_string(disks[n].programs[i].first) +
              ", \"file\": " + json_string(file.string()) + "}";
    }
    inputs += "]}";
  }
  inputs += "], \"photos\": [";
  for (std::size_t i = 0; i < photos.size(); ++i) inputs += (i == 0 ? "" : ", ") + json_string(photos[i]);
  inputs += "], \"names\": [";
  for (std::size_t i = 0; i < names.size(); ++i) inputs += (i == 0 ? "" : ", ") + json_string(names[i]);
  inputs += "]}";
  testing::write_file(folder.path() / "inputs.json", bytes(inputs.begin(), inputs.end()));

  testing::tool_run run;
  // env finds node on the PATH.
  run.args = {"node", TILECAST_WEB_TESTS "/run_disk.mjs", testing::web_site(), (folder.path() / "inputs.json").string(),
              (folder.path() / "out").string()};
  const testing::tool_result result = testing::run_tool("/usr/bin/env", run);
  ASSERT_EQ(result.status, 0) << result.err;

  for (std::size_t n = 0; n < disks.size(); ++n) {
    auto image = std::make_unique<d64_image>();
    // Must come before the image comparison, since this call fills `image`.
    const std::vector<std::string> expected = native_report(disks[n], data[n], *image);
    const fs::path out = folder.path() / "out" / ("disk-" + std::to_string(n));
    EXPECT_EQ(lines_of(testing::read_file(out.string() + ".txt")), expected) << disks[n].what;
    // A refused disk is compared by its report alone.
    if (expected[0] == "ok") {
      // Comparing inside EXPECT_TRUE keeps the image bytes out of the failure message.
      EXPECT_TRUE(testing::read_file(out.string() + ".d64") == bytes(image->begin(), image->end()))
          << disks[n].what << ": the page's .d64 differs from the native writer's";
    }
  }
  const std::vector<std::string> page_names = lines_of(testing::read_file(folder.path() / "out" / "photos.txt"));
  // Stops the test on a wrong count, as the loop below indexes page_names by photo.
  ASSERT_EQ(page_names.size(), photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) EXPECT_EQ(page_names[i], name_from_photo(photos[i])) << photos[i];
  const bytes checks = testing::read_file(folder.path() / "out" / "names.txt");
  const std::vector<std::string> page_checks = lines_of(checks);
  ASSERT_EQ(page_checks.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(page_checks[i], disk_status_text(check_program_name(names[i]))) << names[i];
  }
}

}  // namespace
}  // namespace tilecast
