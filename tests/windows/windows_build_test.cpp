// The Windows programs, run under Wine, against the Linux build of the same
// code: the same bytes on standard output and the same exit status for every
// input, the same PNG from the viewer, and no DLL beside them but the
// system's own; and the zip that carries them. `make windows-test` builds
// both and sets up Wine; it names the Windows side in the environment:
//   TILECAST_WINE               the wine64 loader
//   TILECAST_WINDOWS_PROGRAMS   the directory with tilecast.exe, tilecast-view.exe and tilecast-disk.exe
//   TILECAST_WINDOWS_OBJDUMP    mingw-w64's objdump
//   TILECAST_WINDOWS_SOURCES    the record of the libraries' source versions
//   TILECAST_WINDOWS_ZIP        the zip made of them
//   WINEPREFIX                  Wine's private Windows directory
// The same tests run on a build without the switch to binary streams must
// fail: `make windows-test` checks that too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "output/memory_layout.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "support/source_versions.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;
using testing::tool_result;
namespace fs = std::filesystem;

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << name << " is not set; run these tests through `make windows-test`";
    return "";
  }
  return value;
}

// The libraries' versions on both sides, for the messages of the tests that
// hold the two builds to the same results.
std::string library_sources() {
  return testing::describe_sources(testing::read_source_versions(setting("TILECAST_WINDOWS_SOURCES")),
                                   "Windows build");
}

tool_result run_linux(const char* executable, const bytes& input,
                      const std::vector<std::string>& args) {
  return testing::run_tool(executable, input, args);
}

tool_result run_windows(const std::string& program, const bytes& input,
                        const std::vector<std::string>& args) {
  std::vector<std::string> wine_args = {setting("TILECAST_WINDOWS_PROGRAMS") + "/" + program};
  wine_args.insert(wine_args.end(), args.begin(), args.end());
  return testing::run_tool(setting("TILECAST_WINE"), input, wine_args);
}

// Standard error stays in text mode, where the C library writes every LF as
// CR LF: a line that already ends in CR LF comes out as CR CR LF.
std::string as_windows_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A comment segment right after the start-of-image marker, holding the two
// bytes a text-mode stream changes: CR LF (read as LF) and Ctrl-Z (read as
// the end of the file).
bytes with_comment(bytes jpeg, const std::string& comment) {
  const std::size_t length = comment.size() + 2;
  bytes segment = {0xFF, 0xFE, static_cast<std::uint8_t>(length >> 8),
                   static_cast<std::uint8_t>(length)};
  segment.insert(segment.end(), comment.begin(), comment.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

bytes example_photo() { return testing::read_file(TILECAST_EXAMPLE_PHOTO); }

bytes greyscale() { return testing::make_jpeg(testing::sized_recipe(400, 300, jpeg_kind::greyscale)); }

bytes progressive() {
  jpeg_recipe r = testing::sized_recipe(333, 217);
  r.progressive = true;
  return testing::make_jpeg(r);
}

bytes cut_short() {
  const bytes jpeg = testing::make_jpeg(testing::sized_recipe(256, 160));
  return bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
}

bytes commented() {
  return with_comment(testing::make_jpeg(testing::sized_recipe(160, 100)), "made on a PC\r\n\x1A");
}

bytes text_file() { return testing::text_bytes("Hello, world\r\nfrom a text file\r\n\x1A"); }

bytes empty() { return {}; }

// 239 bytes of arithmetic-coded JPEG claiming 57368 by 55551 pixels: refused
// by the converter once the decoding passes what they can hold.
bytes claimed_arithmetic() {
  jpeg_recipe r = testing::sized_recipe(8, 8);
  r.arithmetic = true;
  return testing::with_claimed_size(testing::make_jpeg(r), 57368, 55551);
}

struct converter_case {
  const char* name;
  bytes (*input)();
  std::vector<std::string> args;
  int linux_status;  // so that a case cannot quietly stop testing its path
};

void PrintTo(const converter_case& c, std::ostream* os) { *os << c.name; }

class ConverterUnderWine : public ::testing::TestWithParam<converter_case> {};

TEST_P(ConverterUnderWine, SameAsLinux) {
  SCOPED_TRACE(library_sources());
  const converter_case& c = GetParam();
  const bytes input = c.input();
  const tool_result linux_run = run_linux(TILECAST_EXECUTABLE, input, c.args);
  ASSERT_EQ(linux_run.status, c.linux_status) << linux_run.err;
  const tool_result windows_run = run_windows("tilecast.exe", input, c.args);
  EXPECT_EQ(windows_run.status, linux_run.status);
  EXPECT_EQ(windows_run.out.size(), linux_run.out.size());
  EXPECT_TRUE(windows_run.out == linux_run.out) << "standard output differs";
  EXPECT_EQ(windows_run.err, as_windows_text(linux_run.err));
}

const converter_case kConverterCases[] = {
    {"example_photo", example_photo, {}, 0},
    {"example_photo_verbose", example_photo, {"-v"}, 0},
    {"greyscale", greyscale, {"-v"}, 0},
    {"progressive", progressive, {}, 0},
    {"cut_short", cut_short, {}, 0},
    {"comment_with_crlf_and_ctrl_z", commented, {}, 0},
    {"text_file", text_file, {}, 255},
    {"empty", empty, {"-q"}, 255},
    {"claimed_arithmetic", claimed_arithmetic, {"-v"}, 1},
    {"refused_switch", example_photo, {"-vq"}, 1},
};

INSTANTIATE_TEST_SUITE_P(Inputs, ConverterUnderWine, ::testing::ValuesIn(kConverterCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct viewer_case {
  const char* name;
  bytes (*photo)();  // converted by the Linux build into the viewer's input
  std::vector<std::string> args;
};

void PrintTo(const viewer_case& c, std::ostream* os) { *os << c.name; }

class ViewerUnderWine : public ::testing::TestWithParam<viewer_case> {};

TEST_P(ViewerUnderWine, SamePngAsLinux) {
  SCOPED_TRACE(library_sources());
  const viewer_case& c = GetParam();
  const tool_result converted = run_linux(TILECAST_EXECUTABLE, c.photo(), {});
  ASSERT_EQ(converted.out.size(), kProgramFileSize) << converted.err;
  const tool_result linux_run = run_linux(TILECAST_VIEW_EXECUTABLE, converted.out, c.args);
  ASSERT_EQ(linux_run.status, 0) << linux_run.err;
  const tool_result windows_run = run_windows("tilecast-view.exe", converted.out, c.args);
  EXPECT_EQ(windows_run.status, 0);
  EXPECT_EQ(windows_run.err, "");
  EXPECT_EQ(windows_run.out.size(), linux_run.out.size());
  EXPECT_TRUE(windows_run.out == linux_run.out) << "the PNG differs";
}

const viewer_case kViewerCases[] = {
    {"example_photo", example_photo, {}},
    {"progressive_frame_b", progressive, {"--frame", "b", "--scale", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Programs, ViewerUnderWine, ::testing::ValuesIn(kViewerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerUnderWine, RefusesAShortFileAsLinuxDoes) {
  SCOPED_TRACE(library_sources());
  const bytes program = testing::program_file_of(picture_planes{});
  const bytes cut(program.begin(), program.begin() + 1000);
  const tool_result linux_run = run_linux(TILECAST_VIEW_EXECUTABLE, cut, {});
  const tool_result windows_run = run_windows("tilecast-view.exe", cut, {});
  EXPECT_EQ(windows_run.status, linux_run.status);
  EXPECT_EQ(windows_run.err, as_windows_text(linux_run.err));
  EXPECT_TRUE(windows_run.out.empty());
}

// A program that needs a DLL of the compiler's runtime or of a library
// would not start on a machine without it. Every DLL named in the import
// tables must be one a fresh Windows has: Wine's system directory stands in
// for it.
TEST(WindowsPrograms, NeedNoDllButTheSystemsOwn) {
  const std::filesystem::path system = setting("WINEPREFIX") + "/drive_c/windows/system32";
  ASSERT_TRUE(std::filesystem::is_directory(system)) << system;
  for (const char* program : {"tilecast.exe", "tilecast-view.exe", "tilecast-disk.exe"}) {
    const tool_result dump = testing::run_tool(
        setting("TILECAST_WINDOWS_OBJDUMP"),
        {}, {"-p", setting("TILECAST_WINDOWS_PROGRAMS") + "/" + program});
    ASSERT_EQ(dump.status, 0) << dump.err;
    std::istringstream lines(std::string(dump.out.begin(), dump.out.end()));
    int dlls = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find("DLL Name: ");
      if (at == std::string::npos) continue;
      std::string dll = line.substr(at + 10);
      std::transform(dll.begin(), dll.end(), dll.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
      ++dlls;
      EXPECT_TRUE(std::filesystem::exists(system / dll)) << program << " needs " << dll;
    }
    EXPECT_GT(dlls, 0) << program << ": no import table found";
  }
}

// The record the messages above rest on: every library linked in, each with
// the version built from and the one installed.
TEST(WindowsLibraries, RecordTheirSourceVersions) {
  const std::vector<testing::library_source> sources =
      testing::read_source_versions(setting("TILECAST_WINDOWS_SOURCES"));
  std::vector<std::string> packages;
  for (const testing::library_source& s : sources) packages.push_back(s.package);
  EXPECT_EQ(packages, (std::vector<std::string>{"zlib", "libpng1.6", "libjpeg-turbo"}))
      << library_sources();
}

std::string text_of(const bytes& b) { return std::string(b.begin(), b.end()); }

bytes unzipped(const std::string& zip, const std::string& name) {
  const tool_result unzip = testing::run_tool("/usr/bin/unzip", {}, {"-p", zip, name});
  EXPECT_EQ(unzip.status, 0) << name << ": " << unzip.err;
  return unzip.out;
}

// What a Windows user unpacks: the programs tested here, its README and the
// program's own licence as text with CR LF line ends, and the licence of
// everything linked in.
TEST(WindowsZip, HoldsTheTestedProgramsAndEveryLicence) {
  const std::string zip = setting("TILECAST_WINDOWS_ZIP");
  const std::string top = std::filesystem::path(zip).stem().string() + "/";
  const tool_result list = testing::run_tool("/usr/bin/unzip", {}, {"-Z1", zip});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> names;
  std::istringstream lines(text_of(list.out));
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {
      top + "LICENSE.txt",
      top + "README.txt",
      top + "licences/libjpeg-turbo-README.ijg.txt",
      top + "licences/libjpeg-turbo.md",
      top + "licences/libpng.txt",
      top + "licences/mingw-w64-runtime.txt",
      top + "licences/zlib.txt",
      top + "tilecast-disk.exe",
      top + "tilecast-view.exe",
      top + "tilecast.exe",
  };
  ASSERT_EQ(names, expected);

  for (const char* program : {"tilecast.exe", "tilecast-view.exe", "tilecast-disk.exe"}) {
    EXPECT_TRUE(unzipped(zip, top + program) ==
                testing::read_file(setting("TILECAST_WINDOWS_PROGRAMS") + "/" + program))
        << program << " is not the program tested";
  }
  EXPECT_EQ(text_of(unzipped(zip, top + "LICENSE.txt")),
            as_windows_text(text_of(testing::read_file(TILECAST_LICENSE))));
  EXPECT_EQ(text_of(unzipped(zip, top + "README.txt")),
            as_windows_text(text_of(testing::read_file(TILECAST_ZIP_README))));
  for (const std::string& name : names) {
    if (name.find("/licences/") == std::string::npos) continue;
    const std::string text = text_of(unzipped(zip, name));
    EXPECT_GT(text.size(), 200u) << name;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
      if (at == 0 || text[at - 1] != '\r') {
        ADD_FAILURE() << name << ": a line that does not end in CR LF";
        break;
      }
    }
  }
}

// The disk tool under Wine makes the disk the Linux one makes of the same
// programs, replaces an existing disk, and leaves it as it was on a refusal.
TEST(DiskUnderWine, SameDiskAsLinux) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  const bytes first = run_linux(TILECAST_EXECUTABLE, example_photo(), {}).out;
  const bytes second = run_linux(TILECAST_EXECUTABLE, greyscale(), {}).out;
  ASSERT_EQ(first.size(), kProgramFileSize);
  testing::write_file(dir / "grace_hopper.prg", first);
  testing::write_file(dir / "Caf\xc3\xa9 au lait.prg", second);
  const std::vector<std::string> programs = {(dir / "grace_hopper.prg").string(),
                                             (dir / "Caf\xc3\xa9 au lait.prg").string()};
  fs::create_directory(dir / "linux");
  std::vector<std::string> linux_args = {(dir / "linux" / "pictures.d64").string()};
  linux_args.insert(linux_args.end(), programs.begin(), programs.end());
  const tool_result linux_run = run_linux(TILECAST_DISK_EXECUTABLE, {}, linux_args);
  ASSERT_EQ(linux_run.status, 0) << linux_run.err;

  testing::write_file(dir / "pictures.d64", testing::text_bytes("an older disk"));
  std::vector<std::string> windows_args = {(dir / "pictures.d64").string()};
  windows_args.insert(windows_args.end(), programs.begin(), programs.end());
  const tool_result windows_run = run_windows("tilecast-disk.exe", {}, windows_args);
  EXPECT_EQ(windows_run.status, 0) << windows_run.err;
  EXPECT_EQ(windows_run.err, "");
  const bytes disk = testing::read_file(dir / "pictures.d64");
  EXPECT_TRUE(disk == testing::read_file(dir / "linux" / "pictures.d64")) << "the disks differ";

  const tool_result listed = run_windows("tilecast-disk.exe", {}, {"--list", (dir / "pictures.d64").string()});
  const tool_result linux_listed = run_linux(TILECAST_DISK_EXECUTABLE, {}, {"--list", (dir / "linux" / "pictures.d64").string()});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(text_of(listed.out), as_windows_text(text_of(linux_listed.out)));  // text, in CR LF

  // The same program twice: a clash of names, refused, the disk kept.
  std::vector<std::string> clash = windows_args;
  clash.push_back((dir / "grace_hopper.prg").string());
  const tool_result refused = run_windows("tilecast-disk.exe", {}, clash);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("both get the name GRACE-HOPPER"), std::string::npos) << refused.err;
  EXPECT_TRUE(testing::read_file(dir / "pictures.d64") == disk) << "a refusal changed the disk";
  EXPECT_EQ(testing::folder_names(dir).size(), 4u) << "a temporary file was left";  // and linux/
}

// What cmd.exe sees of each way a run ends: its errorlevel, the whole 32-bit
// exit code, and whether `if errorlevel 1` (1 or more) takes it for a
// failure. Wine's own status keeps only the low byte, in which -1 and 255
// look alike; cmd.exe tells them apart.
TEST(ConverterUnderWine, CmdSeesEachFailureAsOne) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  fs::copy_file(setting("TILECAST_WINDOWS_PROGRAMS") + std::string("/tilecast.exe"), dir / "tilecast.exe");
  testing::write_file(dir / "notes.txt", text_file());
  testing::write_file(dir / "claimed.jpg", claimed_arithmetic());
  testing::write_file(dir / "photo.jpg", example_photo());
  const std::string runs[] = {
      "tilecast < photo.jpg > photo.prg",
      "tilecast < notes.txt > notes.prg",
      "tilecast -q < claimed.jpg > claimed.prg",
      "tilecast -vq < photo.jpg > photo.prg",
  };
  std::string batch = "@echo off\r\n";
  for (const std::string& run : runs) {
    batch += run + " 2> NUL\r\n";
    batch += "if errorlevel 1 (echo failed %errorlevel%) else (echo succeeded %errorlevel%)\r\n";
  }
  batch += "exit /b 0\r\n";  // else cmd ends with the last errorlevel
  testing::write_file(dir / "statuses.bat", bytes(batch.begin(), batch.end()));
  testing::tool_run run;
  run.args = {"-c", "cd \"$1\" && exec \"$2\" cmd /c statuses.bat", "sh", dir.string(),
              setting("TILECAST_WINE")};
  const tool_result result = testing::run_tool("/bin/sh", run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(text_of(result.out), "succeeded 0\r\nfailed 255\r\nfailed 1\r\nfailed 1\r\n") << batch;
}

// The zip's README's commands, in cmd.exe as written, in a folder with the
// programs as a user unpacks them and a photo: each succeeds, and gives the
// Linux build's bytes.
TEST(WindowsZip, ReadmeCommandsRunInCmd) {
  testing::temp_folder folder;
  const fs::path& dir = folder.path();
  for (const char* program : {"tilecast.exe", "tilecast-view.exe", "tilecast-disk.exe"}) {
    fs::copy_file(setting("TILECAST_WINDOWS_PROGRAMS") + "/" + program, dir / program);
  }
  testing::write_file(dir / "photo.jpg", example_photo());
  std::vector<std::string> commands;
  std::istringstream readme(text_of(testing::read_file(TILECAST_ZIP_README)));
  for (std::string line; std::getline(readme, line);) {
    for (const char* start : {"  tilecast ", "  tilecast-view ", "  tilecast-disk ", "  cmd /c "}) {
      if (line.rfind(start, 0) == 0) commands.push_back(line.substr(2));
    }
  }
  ASSERT_GE(commands.size(), 5u);
  // A batch file runs each line as cmd.exe reads a typed one; after each, the
  // first that fails ends it with its status.
  std::string batch = "@echo off\r\n";
  for (const std::string& command : commands) batch += command + "\r\nif errorlevel 1 exit /b 1\r\n";
  testing::write_file(dir / "commands.bat", bytes(batch.begin(), batch.end()));
  testing::tool_run run;
  run.args = {"-c", "cd \"$1\" && exec \"$2\" cmd /c commands.bat", "sh", dir.string(), setting("TILECAST_WINE")};
  const tool_result result = testing::run_tool("/bin/sh", run);
  EXPECT_EQ(result.status, 0) << batch << result.err;
  const bytes program = run_linux(TILECAST_EXECUTABLE, example_photo(), {}).out;
  EXPECT_TRUE(testing::read_file(dir / "photo.prg") == program);
  EXPECT_TRUE(testing::read_file(dir / "photo.png") ==
              run_linux(TILECAST_VIEW_EXECUTABLE, program, {}).out);
  fs::create_directory(dir / "linux");
  const tool_result linux_disk = run_linux(
      TILECAST_DISK_EXECUTABLE, {}, {(dir / "linux" / "pictures.d64").string(), (dir / "photo.prg").string()});
  ASSERT_EQ(linux_disk.status, 0) << linux_disk.err;
  EXPECT_TRUE(testing::read_file(dir / "pictures.d64") == testing::read_file(dir / "linux" / "pictures.d64"));
}

}  // namespace
}  // namespace tilecast
