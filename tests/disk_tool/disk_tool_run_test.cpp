// tilecast-disk run as a user runs it: its disk is cc1541's of the same
// programs under the names the name rule gives; every refusal is one line,
// status 1, and leaves an existing disk byte for byte as it was, with no
// stray file beside it; a bad command line is the usage and status 2.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "disk/d64_layout.h"
#include "disk/directory_listing.h"
#include "disk/photo_name.h"
#include "support/cc1541.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::tool_result;

const std::string kUsage =
    "Usage: tilecast-disk DISK.d64 PROGRAM.prg...\n"
    "       tilecast-disk --list DISK.d64\n";

tool_result run_disk_tool(const std::vector<std::string>& args, std::uint64_t file_size_limit = 0) {
  testing::tool_run run;
  run.args = args;
  run.file_size_limit = file_size_limit;
  return testing::run_tool(TILECAST_DISK_EXECUTABLE, run);
}

// A program the converter made of a picture of this size.
bytes picture_program(int width, int height) {
  const tool_result converted =
      testing::run_tool(TILECAST_EXECUTABLE, testing::make_jpeg(testing::sized_recipe(width, height)));
  EXPECT_EQ(converted.status, 0) << converted.err;
  return converted.out;
}

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

TEST(DiskTool, MakesCc1541sDiskOfTheProgramsInTheirOrder) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  const std::vector<std::string> files = {"Zebra crossing.prg", "a Photo.jpg.prg", "-dash.prg",
                                          "caf\xc3\xa9 au lait.prg", "IMG_0001.PRG",
                                          "Frames That Differ, Everywhere.prg", "7.prg"};
  std::vector<testing::named_program> programs;
  std::vector<std::string> args = {(dir / "My Pictures.d64").string()};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const bytes program = picture_program(40 + 50 * static_cast<int>(i), 30 + 29 * static_cast<int>(i));
    testing::write_file(dir / files[i], program);
    programs.push_back({name_from_photo(files[i]), program});
    args.push_back((dir / files[i]).string());
  }
  EXPECT_EQ(programs[3].name, "cafe-au-lait");
  EXPECT_EQ(programs[2].name, "-dash");  // after DISK, a file whatever it begins with

  const tool_result made = run_disk_tool(args);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_TRUE(made.out.empty());
  std::string fault;
  const bytes theirs = testing::cc1541_disk(programs, "my-pictures", "00", fault);
  ASSERT_EQ(fault, "");
  const bytes ours = testing::read_file(dir / "My Pictures.d64");
  EXPECT_EQ(ours.size(), kD64Size);
  EXPECT_TRUE(ours == theirs) << "not cc1541's disk";

  // --list: the directory as the machine lists it, and as cc1541 does.
  const tool_result listed = run_disk_tool({"--list", (dir / "My Pictures.d64").string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(text_of(listed.out), testing::cc1541_listing(theirs, fault));
  EXPECT_TRUE(text_of(listed.out).starts_with("0 \"MY-PICTURES     \" 00 2A\n88   \"ZEBRA-CROSSING\"   PRG\n"))
      << text_of(listed.out);
  EXPECT_TRUE(text_of(listed.out).ends_with("\n48 BLOCKS FREE.\n")) << text_of(listed.out);

  // A later run replaces the disk: a new one, not programs added to it.
  const tool_result again = run_disk_tool({(dir / "My Pictures.d64").string(), (dir / files[0]).string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(testing::read_file(dir / "My Pictures.d64") ==
              testing::cc1541_disk({programs[0]}, "my-pictures", "00", fault));
  EXPECT_EQ(testing::folder_names(dir).size(), files.size() + 1) << "a temporary file was left";
}

// Each refusal: one line naming what is wrong, status 1, the existing disk as
// it was and nothing else left in the folder.
TEST(DiskTool, RefusalsLeaveTheDiskAsItWas) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  const std::string disk = (dir / "pictures.d64").string();
  const bytes program = picture_program(64, 48);
  for (int i = 1; i <= 8; ++i) testing::write_file(dir / ("p" + std::to_string(i) + ".prg"), program);
  const auto p = [&](int i) { return (dir / ("p" + std::to_string(i) + ".prg")).string(); };
  fs::create_directory(dir / "sub");
  testing::write_file(dir / "sub" / "p1.prg", program);
  bytes cut = program;
  cut.pop_back();
  testing::write_file(dir / "cut.prg", cut);
  testing::write_file(dir / "notes.prg", testing::text_bytes("not a program\n"));
  ASSERT_EQ(run_disk_tool({disk, p(1), p(2)}).status, 0);
  const bytes before = testing::read_file(disk);
  const std::size_t files_before = testing::folder_names(dir).size();

  const std::string missing = (dir / "missing.prg").string();
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::uint64_t file_size_limit;
    std::string err;
  } cases[] = {
      {"an eighth program", {disk, p(1), p(2), p(3), p(4), p(5), p(6), p(7), p(8)}, 0,
       "tilecast-disk: a disk holds seven pictures, not the 8 given: " + p(8) + " would be the eighth\n"},
      {"two files of one name", {disk, p(1), p(2), (dir / "sub" / "p1.prg").string()}, 0,
       "tilecast-disk: " + p(1) + " and " + (dir / "sub" / "p1.prg").string() +
           " both get the name P1 on the disk, which holds one program of a name: rename one of them\n"},
      {"the same file twice", {disk, p(3), p(3)}, 0,
       "tilecast-disk: " + p(3) + " and " + p(3) +
           " both get the name P3 on the disk, which holds one program of a name: rename one of them\n"},
      {"a file that is no program", {disk, p(1), (dir / "notes.prg").string()}, 0,
       "tilecast-disk: " + (dir / "notes.prg").string() + " is no tilecast program: 14 bytes, expected 22337\n"},
      {"a program cut short", {disk, (dir / "cut.prg").string()}, 0,
       "tilecast-disk: " + (dir / "cut.prg").string() + " is no tilecast program: 22336 bytes, expected 22337\n"},
      {"the disk itself", {disk, disk}, 0,
       "tilecast-disk: " + disk + " is no tilecast program: 174848 bytes, expected 22337\n"},
      {"a file that is not there", {disk, p(1), missing}, 0,
       "tilecast-disk: can't read " + missing + ": No such file or directory\n"},
      {"a folder", {disk, (dir / "sub").string()}, 0,
       "tilecast-disk: can't read " + (dir / "sub").string() + ": Is a directory\n"},
      // A file system with no room for the new disk (a file-size limit
      // stands in for it): the write fails and the old disk stays.
      {"a full disk", {disk, p(1), p(2), p(3)}, 100000, "tilecast-disk: can't write " + disk + ": File too large\n"},
  };
  for (const auto& c : cases) {
    const tool_result result = run_disk_tool(c.args, c.file_size_limit);
    EXPECT_EQ(result.status, 1) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_TRUE(testing::read_file(disk) == before) << c.what << ": the disk changed";
    EXPECT_EQ(testing::folder_names(dir).size(), files_before) << c.what << ": a file was left or removed";
  }

  // Several faults at once: a line each, in the files' order.
  const tool_result several = run_disk_tool({disk, missing, p(1), (dir / "notes.prg").string(), p(1)});
  EXPECT_EQ(several.status, 1);
  EXPECT_EQ(std::count(several.err.begin(), several.err.end(), '\n'), 3) << several.err;
  EXPECT_TRUE(testing::read_file(disk) == before);
}

TEST(DiskTool, BadCommandLinesGetTheUsage) {
  testing::temp_folder folder;
  const std::string disk = (folder.path() / "pictures.d64").string();
  const std::string program = (folder.path() / "a.prg").string();
  testing::write_file(program, picture_program(32, 32));
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "no DISK and no PROGRAM given"},
      {{disk}, "no PROGRAM given"},
      {{"--list"}, "--list takes one DISK"},
      {{"--list", disk, disk}, "--list takes one DISK"},
      {{"-x", disk, program}, "unknown option -x"},
      {{"--help", disk}, "unknown option --help"},
      // A forgotten DISK would otherwise turn the first program into a disk.
      {{program, program}, "the disk's file name ends in .d64, not so " + program},
      {{disk + "x", program}, "the disk's file name ends in .d64, not so " + disk + "x"},
      {{"--", "-a.prg", program}, "the disk's file name ends in .d64, not so -a.prg"},
  };
  for (const auto& c : cases) {
    const tool_result result = run_disk_tool(c.args);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.err, "tilecast-disk: " + c.message + "\n" + kUsage);
    EXPECT_TRUE(result.out.empty());
  }
  EXPECT_EQ(testing::folder_names(folder.path()).size(), 1u) << "a refused command line wrote a file";

  const tool_result help = run_disk_tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_TRUE(text_of(help.out).starts_with("tilecast-disk writes a new 1541 disk image")) << text_of(help.out);
  EXPECT_TRUE(text_of(help.out).ends_with(kUsage));

  // "--" lets the disk's name begin with a dash.
  const tool_result dashed = testing::run_tool(
      "/bin/sh", {}, {"-c", "cd \"$1\" && exec \"$2\" -- -dash.d64 a.prg", "sh", folder.path().string(),
                      TILECAST_DISK_EXECUTABLE});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_EQ(testing::read_file(folder.path() / "-dash.d64").size(), kD64Size);

  // The ending in any case, as other systems write it.
  for (const char* name : {"PICTURES.D64", "Pictures.D64", "pictures.d64"}) {
    const std::string upper = (folder.path() / name).string();
    const tool_result made = run_disk_tool({upper, program});
    EXPECT_EQ(made.status, 0) << name << ": " << made.err;
    const tool_result listed = run_disk_tool({"--list", upper});
    EXPECT_TRUE(text_of(listed.out).starts_with("0 \"PICTURES        \" 00 2A\n")) << name;
  }
}

TEST(DiskTool, ListRefusesWhatIsNoDisk) {
  testing::temp_folder folder;
  const std::string program = (folder.path() / "a.prg").string();
  testing::write_file(program, picture_program(32, 32));
  const tool_result listed = run_disk_tool({"--list", program});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, "tilecast-disk: " + program + " is no 1541 disk image: 22337 bytes, not 174848\n");
  const tool_result missing = run_disk_tool({"--list", program + ".d64"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tilecast-disk: can't read " + program + ".d64: No such file or directory\n");

  // Bytes of a disk's size that no 1541 formatted: no format letter, no DOS type.
  const std::string noise = (folder.path() / "noise.d64").string();
  bytes random(kD64Size);
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  testing::write_file(noise, random);
  const tool_result foreign = run_disk_tool({"--list", noise});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.err, "tilecast-disk: " + noise +
                             " is no 1541 disk image: its BAM (track 18, sector 0) lacks the 1541's format marks\n");
  EXPECT_TRUE(foreign.out.empty());
}

// A disk saved with its error bytes (one a sector, after the sectors) is the
// same disk; a byte more or less is none.
TEST(DiskTool, ListsADiskWithItsErrorBytes) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  testing::write_file(dir / "a.prg", picture_program(32, 32));
  ASSERT_EQ(run_disk_tool({(dir / "disk.d64").string(), (dir / "a.prg").string()}).status, 0);
  const bytes disk = testing::read_file(dir / "disk.d64");
  const tool_result plain = run_disk_tool({"--list", (dir / "disk.d64").string()});
  ASSERT_EQ(plain.status, 0) << plain.err;

  bytes with_errors = disk;
  with_errors.insert(with_errors.end(), kDiskSectors, 0x01);  // 1: the sector read well
  ASSERT_EQ(with_errors.size(), 175531u);
  testing::write_file(dir / "errors.d64", with_errors);
  const tool_result listed = run_disk_tool({"--list", (dir / "errors.d64").string()});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(text_of(listed.out), text_of(plain.out));

  for (const std::size_t size : {kD64Size - 1, kD64Size + 1, kD64Size + kDiskSectors + 1}) {
    bytes odd = with_errors;
    odd.resize(size, 0x01);
    testing::write_file(dir / "odd.d64", odd);
    const tool_result refused = run_disk_tool({"--list", (dir / "odd.d64").string()});
    EXPECT_EQ(refused.status, 1) << size;
    EXPECT_EQ(refused.err, "tilecast-disk: " + (dir / "odd.d64").string() + " is no 1541 disk image: " +
                               std::to_string(size) + " bytes, not 174848\n");
  }
}

// A device or a FIFO is read no further than one byte past the largest file
// the tool takes, and a FIFO that no program writes is an empty file, not a
// wait for ever. (timeout only ends a run that would otherwise never end.)
TEST(DiskTool, EndlessInputsEndAtOnce) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string disk = (dir / "x.d64").string();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--list", "/dev/zero"}, "/dev/zero is no 1541 disk image: more than 175531 bytes, not 174848"},
      {{disk, "/dev/zero"}, "/dev/zero is no tilecast program: more than 22337 bytes, expected 22337"},
      {{"--list", fifo}, fifo + " is no 1541 disk image: 0 bytes, not 174848"},
      {{disk, fifo}, fifo + " is no tilecast program: 0 bytes, expected 22337"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-c", "exec timeout 60 \"$@\"", "sh", TILECAST_DISK_EXECUTABLE};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const tool_result result = testing::run_tool("/bin/sh", {}, args);
    EXPECT_EQ(result.status, 1) << c.err;
    EXPECT_EQ(result.err, "tilecast-disk: " + c.err + "\n");
  }
  EXPECT_FALSE(fs::exists(disk));

  // A program from a pipe, as the shell's <(...) hands one over.
  const tool_result piped = testing::run_tool(
      "/bin/bash", {},
      {"-c", "\"$1\" \"$2\" <(\"$3\" < \"$4\")", "bash", TILECAST_DISK_EXECUTABLE, disk, TILECAST_EXECUTABLE,
       TILECAST_EXAMPLE_PHOTO});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(testing::read_file(disk).size(), kD64Size);
}

mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// The new disk takes the permissions of the one it replaces, whatever the
// umask would give a new file.
TEST(DiskTool, AReplacedDiskKeepsItsPermissions) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  testing::write_file(dir / "a.prg", picture_program(32, 32));
  const std::string disk = (dir / "pictures.d64").string();
  for (const mode_t mode : {0640, 0666, 0600, 0604}) {
    ASSERT_EQ(run_disk_tool({disk, (dir / "a.prg").string()}).status, 0);
    ASSERT_EQ(chmod(disk.c_str(), mode), 0);
    const tool_result made = testing::run_tool(
        "/bin/sh", {}, {"-c", "umask 022 && exec \"$@\"", "sh", TILECAST_DISK_EXECUTABLE, disk, (dir / "a.prg").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(mode_of(disk), mode) << std::oct << mode;
  }
  // A new disk: what the umask leaves of 666.
  const tool_result fresh = testing::run_tool(
      "/bin/sh", {}, {"-c", "umask 027 && exec \"$@\"", "sh", TILECAST_DISK_EXECUTABLE, (dir / "new.d64").string(),
                      (dir / "a.prg").string()});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(mode_of(dir / "new.d64"), 0640u);
}

// A disk file its user may not write (chmod 444) is not replaced, though its
// folder would let a rename do it. Run as an ordinary user, for whom the
// file's mode counts; root may write any file.
TEST(DiskTool, AReadOnlyDiskIsNotReplaced) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  testing::write_file(dir / "a.prg", picture_program(32, 32));
  testing::write_file(dir / "b.prg", picture_program(40, 32));
  const std::string disk = (dir / "pictures.d64").string();
  ASSERT_EQ(run_disk_tool({disk, (dir / "a.prg").string()}).status, 0);
  const bytes before = testing::read_file(disk);
  ASSERT_EQ(chmod(disk.c_str(), 0444), 0);
  // The folder and the programs open to the ordinary user.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  std::vector<std::string> args = {"-c", "exec \"$@\"", "sh"};
  if (geteuid() == 0) args = {"-c", "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"", "sh"};
  for (const std::string& arg : {std::string(TILECAST_DISK_EXECUTABLE), disk, (dir / "b.prg").string()}) {
    args.push_back(arg);
  }
  const tool_result refused = testing::run_tool("/bin/sh", {}, args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "tilecast-disk: can't write " + disk + ": Permission denied\n");
  EXPECT_TRUE(testing::read_file(disk) == before);
  EXPECT_EQ(mode_of(disk), 0444u);
  EXPECT_EQ(testing::folder_names(dir).size(), 3u) << "a temporary file was left";
}

// A disk's file name as long as the system allows (255 bytes on Linux):
// the temporary file beside it must fit too.
TEST(DiskTool, WritesADiskOfTheLongestFileName) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  testing::write_file(dir / "a.prg", picture_program(32, 32));
  const long longest = pathconf(dir.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 4);
  for (const long size : {246L, longest}) {
    const std::string name = std::string(static_cast<std::size_t>(size) - 4, 'p') + ".d64";
    const tool_result made = run_disk_tool({(dir / name).string(), (dir / "a.prg").string()});
    EXPECT_EQ(made.status, 0) << size << ": " << made.err;
    EXPECT_EQ(testing::read_file(dir / name).size(), kD64Size) << size;
    const tool_result listed = run_disk_tool({"--list", (dir / name).string()});
    EXPECT_TRUE(text_of(listed.out).starts_with("0 \"PPPPPPPPPPPPPPPP\" 00 2A\n")) << size;
  }
}

}  // namespace
}  // namespace tilecast
