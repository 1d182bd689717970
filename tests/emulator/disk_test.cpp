// The README's recipe for a disk of pictures, run as written: its lines are
// read from the README itself, so the two cannot drift apart. The disk it
// makes goes into drive 8 of an emulated C64, which must load and show the
// first picture frame by frame as the .prg cases do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "emulator/c64_run.h"
#include "emulator/test_programs.h"
#include "output/memory_layout.h"
#include "support/d64_image.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::bytes;

// The first indented block of commands after the README's heading.
std::string readme_commands(const std::string& heading) {
  std::ifstream readme(TILECAST_README);
  std::string line, commands;
  bool in_section = false;
  while (std::getline(readme, line)) {
    if (line.rfind("## ", 0) == 0) {
      if (in_section) break;
      in_section = line == heading;
    } else if (in_section && line.rfind("    ", 0) == 0) {
      commands += line.substr(4) + "\n";
    } else if (in_section && !commands.empty() && !line.empty()) {
      break;
    }
  }
  return commands;
}

void write_file(const std::string& path, const bytes& content) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

TEST(Disk, ReadmeRecipeMakesADiskWhoseFirstPictureDrive8Shows) {
  const std::string commands = readme_commands("## On a disk");
  ASSERT_NE(commands.find("cc1541"), std::string::npos) << "no recipe in the README:\n" << commands;

  char dir_template[] = "/tmp/tilecast-disk-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  // Two photos whose names need the recipe's folding: case, punctuation,
  // spaces and more than 16 characters. "F" sorts before "g" in every locale.
  struct photo {
    const char* file;
    const char* name_on_disk;  // PETSCII, unshifted letters
    bytes jpeg;
  };
  const photo photos[] = {
      {"Frames That Differ, Everywhere.jpg", "FRAMES-THAT-DIFF", testing::differing_frames_jpeg()},
      {"grace_hopper.jpg", "GRACE-HOPPER", testing::read_file(TILECAST_EXAMPLE_PHOTO)},
  };
  for (const photo& p : photos) write_file(dir + "/" + p.file, p.jpeg);

  // The recipe in the photos' folder, with the built tilecast on the PATH.
  testing::tool_run shell;
  shell.args = {"-c", "cd \"$1\" || exit 1; eval \"$2\"", "recipe", dir, commands};
  std::string tool_dir = TILECAST_EXECUTABLE;
  tool_dir.erase(tool_dir.rfind('/'));
  shell.env = {"PATH=" + tool_dir + ":" + std::getenv("PATH")};
  const testing::tool_result result = testing::run_tool("/bin/sh", shell);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");

  std::string fault;
  const std::vector<testing::disk_file> files =
      testing::read_d64(testing::read_file(dir + "/pictures.d64"), fault);
  ASSERT_EQ(fault, "");
  ASSERT_EQ(files.size(), std::size(photos));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bytes program = testing::convert(photos[i].jpeg);
    EXPECT_EQ(files[i].name, photos[i].name_on_disk);
    EXPECT_EQ(files[i].type, 0x82) << files[i].name;  // a closed PRG file
    EXPECT_EQ(files[i].blocks, 88) << files[i].name;  // 22337 bytes in 254-byte blocks
    EXPECT_EQ(files[i].data, program) << files[i].name;
  }

  const testing::c64_model& model = testing::kModels[0];
  const bytes first = testing::convert(photos[0].jpeg);
  const testing::c64_run run = testing::run_on_c64({dir + "/pictures.d64"}, model).at(0);
  const testing::display_check check = testing::check_display(first, model, run);
  EXPECT_EQ(check.fault, "");
  std::printf("pictures.d64 on %s: loaded in %d frames; %zu frames, %d doubled, %d runs longer "
              "than two, the longest %d; gone %d frames after the key\n",
              model.name, run.start_frames, check.sequence.size(), check.doubled, check.long_runs,
              check.longest, check.key_frames);

  if (std::getenv("TILECAST_KEEP_CAPTURES") == nullptr) {
    const std::string remove = "rm -rf '" + dir + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
  }
}

}  // namespace
}  // namespace tilecast
