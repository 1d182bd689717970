// The README's lines for a disk of pictures, run as written: they are read
// from the README itself, so the two cannot drift apart. The disk they make
// goes into drive 8 of an emulated C64, which must load and show the first
// picture frame by frame as the .prg cases do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "emulator/c64_run.h"
#include "emulator/test_programs.h"
#include "output/memory_layout.h"
#include "support/d64_image.h"
#include "support/files.h"
#include "support/readme_commands.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::bytes;

TEST(Disk, ReadmeRecipeMakesADiskWhoseFirstPictureDrive8Shows) {
  const std::string commands = testing::block_with("README.md", "convert-folder.sh");
  ASSERT_NE(commands.find("tilecast-disk"), std::string::npos) << "no disk lines in the README:\n" << commands;

  std::string build_dir = TILECAST_EXECUTABLE;
  build_dir.erase(build_dir.rfind('/'));
  const testing::readme_checkout checkout(TILECAST_SOURCE_DIR, build_dir);
  std::filesystem::create_directories(checkout.home() / "photos");
  std::filesystem::create_directories(checkout.home() / "c64");
  // Two photos whose names need folding: case, punctuation, spaces and more
  // than 16 characters. "F" sorts before "g" in every locale.
  struct photo {
    const char* file;
    const char* program;
    const char* name_on_disk;  // PETSCII, unshifted letters
  };
  const photo photos[] = {
      {"Frames That Differ, Everywhere.jpg", "Frames That Differ, Everywhere.prg", "FRAMES-THAT-DIFF"},
      {"grace_hopper.jpg", "grace_hopper.prg", "GRACE-HOPPER"},
  };
  testing::write_file(checkout.home() / "photos" / photos[0].file, testing::differing_frames_jpeg());
  testing::write_file(checkout.home() / "photos" / photos[1].file,
                      testing::read_file(std::filesystem::path(TILECAST_EXAMPLE_PHOTO)));
  const testing::tool_result result = checkout.run(commands);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  std::string fault;
  const bytes disk = testing::read_file(checkout.home() / "c64" / "pictures.d64");
  const std::vector<testing::disk_file> files = testing::read_d64(disk, fault);
  ASSERT_EQ(fault, "");
  ASSERT_EQ(files.size(), std::size(photos));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bytes program = testing::read_file(checkout.home() / "c64" / photos[i].program);
    ASSERT_EQ(program.size(), kProgramFileSize);
    EXPECT_EQ(files[i].name, photos[i].name_on_disk);
    EXPECT_EQ(files[i].type, 0x82) << files[i].name;  // a closed PRG file
    EXPECT_EQ(files[i].blocks, 88) << files[i].name;  // 22337 bytes in 254-byte blocks
    EXPECT_EQ(files[i].data, program) << files[i].name;
  }

  const std::string dir = (checkout.home() / "c64").string();
  const bytes first = files[0].data;
  const testing::c64_model& model = testing::kModels[0];
  const testing::c64_run run = testing::run_on_c64({dir + "/pictures.d64"}, model).at(0);
  const testing::display_check check = testing::check_display(first, model, run);
  EXPECT_EQ(check.fault, "");
  std::printf("pictures.d64 on %s: loaded in %d frames; %zu frames, %d doubled, %d runs longer "
              "than two, the longest %d; gone %d frames after the key\n",
              model.name, run.start_frames, check.sequence.size(), check.doubled, check.long_runs,
              check.longest, check.key_frames);
}

}  // namespace
}  // namespace tilecast
