// The page's list of photos and their disk against the native programs: the
// page's .d64 must hold each photo's own program under its name and be the
// native writer's disk of the same programs, each program the native
// converter's of the page's prepared photo; names clash and an eighth
// picture is refused with their reasons; the disk runs on the emulated C64
// frame by frame, its first picture by itself and the others by LOAD and
// RUN. `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disk/directory_listing.h"
#include "disk/disk_names.h"
#include "disk/disk_status.h"
#include "disk/disk_writer.h"
#include "emulator/c64_run.h"
#include "emulator/test_programs.h"
#include "support/d64_image.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/png_reader.h"
#include "support/run_tool.h"
#include "web/driver_json.h"
#include "web/page_results.h"
#include "web/web_site.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;

std::string text_of(const fs::path& file) {
  const bytes content = testing::read_file(file);
  return std::string(content.begin(), content.end());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The photos, made here: three chosen at once (a space in one name, one
// longer than 16 characters, one a .jpeg), one named as the first once
// folded, and five more files, the last an eighth picture.
struct photo {
  const char* file;
  const char* name_on_disk;  // PETSCII, unshifted letters
};
constexpr photo kThree[] = {
    {"Grace Hopper.jpg", "GRACE-HOPPER"},
    {"Frames That Differ, Everywhere.jpg", "FRAMES-THAT-DIFF"},
    {"portrait.jpeg", "PORTRAIT"},
};
constexpr const char* kDuplicate = "grace hopper.JPEG";
// The third photo's name in the end: every character besides letters and
// digits that a name may hold, typed on the machine by the page's button.
constexpr const char* kPunctuated = "p!%'( )+-./;<>[]";
// Among the four more, a file that is no photo: refused, it takes no place.
constexpr const char* kMore[] = {"five.jpg", "notes.jpg", "six.jpg", "seven.jpg", "eight.jpg"};
constexpr const char* kNotAPhoto = "notes.jpg";

class DiskPage : public ::testing::Test {
 protected:
  static constexpr int kFrames = 10;
  static constexpr int kKeyFrames = 50;

  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    const fs::path& dir = folder_->path();
    testing::write_file(dir / kThree[0].file, testing::read_file(std::string(TILECAST_EXAMPLE_PHOTO)));
    testing::write_file(dir / kThree[1].file, testing::differing_frames_jpeg());
    testing::write_file(dir / kThree[2].file, testing::make_jpeg(testing::sized_recipe(300, 480)));
    testing::write_file(dir / kDuplicate, testing::make_jpeg(testing::sized_recipe(640, 400)));
    int n = 0;
    for (const char* more : kMore) {
      if (more == std::string(kNotAPhoto)) {
        testing::write_file(dir / more, {'a', ' ', 'n', 'o', 't', 'e', '\n'});
        continue;
      }
      testing::jpeg_recipe recipe = testing::sized_recipe(200 + 40 * n, 150 + 10 * n);
      recipe.pixel = [n](int x, int y) {
        return testing::rgb{static_cast<std::uint8_t>(x * (n + 2)), static_cast<std::uint8_t>(y * 3 + n * 40),
                            static_cast<std::uint8_t>(255 - x)};
      };
      testing::write_file(dir / more, testing::make_jpeg(recipe));
      ++n;
    }
    std::string inputs = "{\"three\": [";
    for (const photo& p : kThree) inputs += std::string(&p == kThree ? "" : ", ") + "\"" + (dir / p.file).string() + "\"";
    inputs += "], \"duplicate\": \"" + (dir / kDuplicate).string() + "\", \"more\": [";
    for (const char* more : kMore) inputs += std::string(more == kMore[0] ? "" : ", ") + "\"" + (dir / more).string() + "\"";
    inputs += "]}";
    testing::write_file(dir / "inputs.json", bytes(inputs.begin(), inputs.end()));

    testing::tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_disk_page.mjs", testing::web_site(), (dir / "out").string(),
                  (dir / "inputs.json").string()};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", drive));
  }

  static void TearDownTestSuite() {
    // A run that ended early keeps what it saved (a lost state's screen and status).
    if (std::getenv("TILECAST_KEEP_CAPTURES") != nullptr || drive_->status != 0) {
      const std::string kept = folder_->path().string() + "-kept";
      fs::rename(folder_->path(), kept);
      fs::create_directories(folder_->path());
      std::fprintf(stderr, "the disk page's results are kept in %s\n", kept.c_str());
    }
    delete drive_;
    delete folder_;
  }

  void SetUp() override { ASSERT_EQ(drive_->status, 0) << drive_->err; }

  static fs::path out() { return folder_->path() / "out"; }
  // What the driver's result.json says of `step`.
  static testing::driver_json step(const std::string& name) {
    return testing::read_driver_json(out() / "result.json")[name];
  }

  static std::vector<testing::disk_file> disk(const std::string& file) {
    std::string fault;
    std::vector<testing::disk_file> files = testing::read_d64(testing::read_file(out() / file), fault);
    EXPECT_EQ(fault, "") << file;
    return files;
  }

  static bytes native_program(const bytes& jpeg) { return testing::run_tool(TILECAST_EXECUTABLE, jpeg).out; }

  // The frames of a capture in OUTDIR/`name`: the picture's, then those
  // from a key press on.
  static testing::c64_run captured(const std::string& name) {
    testing::c64_run run;
    char file[32];
    for (int i = 0; i < kFrames + kKeyFrames; ++i) {
      std::snprintf(file, sizeof file, "%s-%03d.png", i < kFrames ? "frame" : "key", i < kFrames ? i : i - kFrames);
      run.shots.push_back(testing::read_png(testing::read_file(out() / name / file)));
      (i < kFrames ? run.picture : run.after_key).push_back(i);
    }
    return run;
  }

  static testing::temp_folder* folder_;
  static testing::tool_result* drive_;
};

testing::temp_folder* DiskPage::folder_ = nullptr;
testing::tool_result* DiskPage::drive_ = nullptr;

// Each photo's program on the disk under its name, in the order given; each
// the one the page offers for the photo, and the native converter's of the
// page's prepared photo.
TEST_F(DiskPage, DiskHoldsEachPhotosOwnProgramUnderItsName) {
  const std::vector<testing::disk_file> files = disk("three.d64");
  ASSERT_EQ(files.size(), std::size(kThree));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path dir = out() / "three" / std::to_string(i + 1);
    const bytes program = testing::read_file(dir / "program.prg");
    EXPECT_EQ(files[i].name, kThree[i].name_on_disk);
    EXPECT_EQ(files[i].type, 0x82) << files[i].name;  // a closed PRG file
    EXPECT_EQ(files[i].blocks, 88) << files[i].name;
    EXPECT_EQ(program.size(), 22337u) << kThree[i].file;
    EXPECT_TRUE(files[i].data == program) << kThree[i].file << ": the disk's program is not the page's";
    EXPECT_TRUE(native_program(testing::read_file(dir / "prepared.jpg")) == program)
        << kThree[i].file << ": the page's program is not the native converter's of its prepared photo";
  }
  for (std::size_t i = 1; i < files.size(); ++i) EXPECT_FALSE(files[i].data == files[0].data);
  testing::driver_json three = step("three");
  // Figures, not limits (bench/web_page.sh prints them).
  std::printf("three photos chosen at once: on the disk after %.0f ms; the main thread's longest stall %.1f ms\n",
              testing::number_of(three["ms"]), testing::number_of(three["max_stall_ms"]));
  // The page's worker prepares and converts them in turn; from their choice
  // to their disk the main thread decodes and encodes nothing and compiles
  // none of the worker's modules.
  EXPECT_EQ(testing::heavy_main_thread_work(three["main_thread_work"]), std::vector<std::string>{}) << three;
  EXPECT_GE(testing::jobs_answered(three["worker_jobs"], "prepare"), 3) << three;
  EXPECT_TRUE(testing::has_value(three, "disk_file", "pictures.d64")) << three;
  // Brought into view by a click or by Enter, each with its own download.
  EXPECT_TRUE(testing::has_value(three, "in_view", "Frames That Differ, Everywhere.jpg")) << three;
  EXPECT_TRUE(testing::has_value(three, "program_name", "Frames That Differ, Everywhere.prg")) << three;
  EXPECT_TRUE(testing::has_value(three, "prepared_name", "portrait-prepared.jpg")) << three;
}

TEST_F(DiskPage, DiskIsTheNativeWritersOfTheSamePrograms) {
  for (const char* file : {"three.d64", "toned.d64", "renamed.d64", "full.d64", "removed.d64"}) {
    const bytes page_disk = testing::read_file(out() / file);
    const std::vector<testing::disk_file> files = disk(file);
    ASSERT_FALSE(files.empty()) << file;
    std::vector<std::string> names;
    for (const testing::disk_file& f : files) {
      std::string name = f.name;
      for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      names.push_back(name);
    }
    std::vector<disk_program> programs;
    for (std::size_t i = 0; i < files.size(); ++i) programs.push_back({names[i], files[i].data});
    auto image = std::make_unique<d64_image>();
    const disk_result made = make_disk(programs, "pictures", "00", *image);
    ASSERT_EQ(made.status, disk_status::ok) << file;
    EXPECT_TRUE(page_disk == bytes(image->begin(), image->end())) << file << ": not the native writer's disk";
  }
  // The directory as the page shows it: the machine's listing of the disk.
  auto image = std::make_unique<d64_image>();
  const bytes three = testing::read_file(out() / "three.d64");
  ASSERT_EQ(three.size(), image->size());
  std::copy(three.begin(), three.end(), image->begin());
  EXPECT_EQ(testing::texts_of(step("three")["listing"]), lines_of(directory_listing(*image)));
  EXPECT_TRUE(testing::has_value(step("three"), "summary", "3 of the 7 places on the disk are used; 400 blocks are free."))
      << step("three");
}

// Clicking another photo brings it with its own crop and tone; coming back,
// the changed one has its crop and tone still, and the disk its new picture.
TEST_F(DiskPage, EachPhotoKeepsItsOwnSettings) {
  testing::driver_json toned = step("toned");
  EXPECT_EQ(testing::text_at(toned, "crop_default"), "crop 300x200 at 0,93") << toned;
  EXPECT_EQ(testing::text_at(toned, "crop_before"), "crop 300x200 at 0,99") << toned;
  EXPECT_EQ(testing::text_at(toned, "crop_after"), testing::text_at(toned, "crop_before")) << toned;
  EXPECT_EQ(testing::text_at(toned, "first_crop"), "crop 512x341 at 0,86") << toned;
  EXPECT_EQ(testing::text_at(toned, "first_brightness"), "0") << toned;
  EXPECT_EQ(testing::text_at(toned, "third_brightness"), "30") << toned;
  const bytes program = testing::read_file(out() / "toned" / "program.prg");
  EXPECT_TRUE(native_program(testing::read_file(out() / "toned" / "prepared.jpg")) == program);
  const std::vector<testing::disk_file> files = disk("toned.d64");
  const std::vector<testing::disk_file> before = disk("three.d64");
  ASSERT_EQ(files.size(), 3u);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_TRUE(files[2].data == program) << "the disk has not the changed picture";
  EXPECT_FALSE(files[2].data == before[2].data);
  EXPECT_TRUE(files[0].data == before[0].data);
  EXPECT_TRUE(files[1].data == before[1].data);
}

// A name is typed in any case and held in lower case, shown in capitals; a
// character LOAD cannot type keeps the photo off the disk, with the reason.
TEST_F(DiskPage, NamesAreTheMachinesAndChecked) {
  testing::driver_json typed = step("typed");
  EXPECT_TRUE(testing::has_value(typed, "name_value", "my pic!")) << typed;
  EXPECT_TRUE(testing::has_value(typed, "name_shown_as", "uppercase")) << typed;
  EXPECT_EQ(testing::texts_of(typed["disk_names"]),
            (std::vector<std::string>{"grace-hopper", "frames-that-diff", "my pic!"}));
  testing::driver_json bad = step("bad_name");
  EXPECT_EQ(testing::texts_of(bad["disk_names"]), (std::vector<std::string>{"grace-hopper", "frames-that-diff"}));
  EXPECT_TRUE(testing::any_text_has(bad, std::string("error: ") + disk_status_text(check_program_name("a*b")))) << bad;
  EXPECT_TRUE(testing::any_text_has(bad, "Converted, but not on the disk:")) << bad;
}

// The disk's name, typed in any case, is the directory's first line and the
// download's name; one LOAD could not list is refused with the reason.
TEST_F(DiskPage, DiskNameIsCheckedAndNamesTheDownload) {
  testing::driver_json named = step("disk_name");
  testing::driver_json& good = named["good"];
  testing::driver_json& refused = named["bad"];
  ASSERT_TRUE(refused.is_object()) << named;
  EXPECT_EQ(testing::text_at(good, "value"), "my photos") << good;
  EXPECT_EQ(testing::text_at(good, "problem"), "") << good;
  EXPECT_EQ(testing::text_at(good, "listing_first"), "0 \"MY PHOTOS       \" 00 2A") << good;
  EXPECT_EQ(testing::text_at(good, "download_name"), "my photos.d64") << good;
  EXPECT_EQ(testing::text_at(refused, "problem"), disk_status_text(check_disk_name("a*b"))) << refused;
  EXPECT_TRUE(testing::has_value(refused, "download_shown", "false")) << refused;
}

// Two photos alike in their first 16 characters: the later one stays off
// the disk with a message naming both and a suggested name, which, taken,
// puts it on.
TEST_F(DiskPage, DuplicateNameIsExplainedWithASuggestion) {
  testing::driver_json duplicate = step("duplicate");
  EXPECT_EQ(testing::texts_of(duplicate["disk_names"]),
            (std::vector<std::string>{"grace-hopper", "frames-that-diff", kPunctuated}));
  EXPECT_TRUE(testing::any_text_has(duplicate, "error: Grace Hopper.jpg has the name GRACE-HOPPER on the disk already"))
      << duplicate;
  EXPECT_TRUE(testing::any_text_has(duplicate, "such as GRACE-HOPPER-2.")) << duplicate;
  EXPECT_TRUE(testing::has_value(duplicate, "suggestion", "Name it GRACE-HOPPER-2")) << duplicate;
  testing::driver_json renamed = step("renamed");
  EXPECT_EQ(testing::texts_of(renamed["disk_names"]),
            (std::vector<std::string>{"grace-hopper", "frames-that-diff", kPunctuated, "grace-hopper-2"}));
  EXPECT_TRUE(testing::has_value(renamed, "focus", "photo-name")) << renamed;
  const std::vector<testing::disk_file> files = disk("renamed.d64");
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[3].name, "GRACE-HOPPER-2");
  EXPECT_FALSE(files[3].data == files[0].data);
}

// A file that is no photo is marked with the reason and takes no place; an
// eighth picture is refused with the reason; removing one of the seven lets
// it on.
TEST_F(DiskPage, AnEighthPictureIsRefused) {
  testing::driver_json full = step("full");
  testing::driver_json& entries = full["entries"];
  const auto notes = std::find_if(entries.begin(), entries.end(),
                                  [](testing::driver_json& e) { return e["file"] == "notes.jpg"; });
  ASSERT_NE(notes, entries.end()) << full;
  testing::driver_json& entry = *notes;
  EXPECT_TRUE(testing::has_value(entry, "state", "Not converted, so not on the disk.")) << entry;
  EXPECT_TRUE(testing::any_text_has(entry["messages"], "error: This file is not a JPEG photo.")) << entry;
  EXPECT_TRUE(testing::has_value(entry, "thumbnail", "false")) << entry;
  const std::vector<std::string> on_disk = testing::texts_of(full["disk_names"]);
  EXPECT_EQ(on_disk.size(), 7u) << full;
  EXPECT_EQ(std::find(on_disk.begin(), on_disk.end(), "eight"), on_disk.end()) << full;
  EXPECT_TRUE(testing::any_text_has(full, "error: A disk holds seven pictures")) << full;
  EXPECT_EQ(full["summary"], "7 of the 7 places on the disk are used; 48 blocks are free. "
                             "1 converted photo is left off: see its messages above.") << full;
  EXPECT_EQ(disk("full.d64").size(), 7u);
  testing::driver_json removed = step("removed");
  const std::vector<std::string> names = testing::texts_of(removed["disk_names"]);
  EXPECT_EQ(names, (std::vector<std::string>{"grace-hopper", "frames-that-diff", kPunctuated, "five", "six",
                                             "seven", "eight"}));
  // Focus goes on to the entry after the one removed.
  EXPECT_TRUE(testing::has_value(removed, "focus", "five.jpg")) << removed;
}

// The disk on the page's emulated C64: the first picture loads from drive
// 8 by itself; LOAD "NAME",8 and RUN bring the others, typed on the
// machine's screen as on a German keyboard (the name of punctuation, in a
// line with every character a LOAD line needs: each key is taken by the
// character it makes) or by the page's button, from a tape's wait; each
// shows its frames as the file says, and a key ends it. The same machine
// then runs another disk, a program, and that disk again.
TEST_F(DiskPage, EmulatorRunsTheDisksPictures) {
  const std::vector<testing::disk_file> files = disk("removed.d64");
  ASSERT_GE(files.size(), 3u);
  const struct {
    const char* capture;
    std::size_t program;
  } runs[] = {{"c64-first", 0}, {"c64-typed", 2}, {"c64-button", 1}};
  for (const auto& run : runs) {
    const testing::display_check check =
        testing::check_display(files[run.program].data, testing::kModels[0], captured(run.capture));
    EXPECT_EQ(check.fault, "") << run.capture << ": " << check.sequence;
  }
  // Another disk on the same machine: its own first picture.
  const std::vector<testing::disk_file> changed = disk("changed.d64");
  ASSERT_EQ(changed.size(), files.size() - 1);
  EXPECT_TRUE(changed[0].data == files[1].data);
  const testing::display_check second_disk =
      testing::check_display(changed[0].data, testing::kModels[0], captured("c64-changed"));
  EXPECT_EQ(second_disk.fault, "") << "another disk: " << second_disk.sequence;
  // A program after the disks, and the disk again after the program.
  const testing::display_check program = testing::check_display(
      testing::read_file(out() / "c64-program.prg"), testing::kModels[0], captured("c64-program"));
  EXPECT_EQ(program.fault, "") << "a program after the disks: " << program.sequence;
  const testing::display_check again =
      testing::check_display(changed[0].data, testing::kModels[0], captured("c64-again"));
  EXPECT_EQ(again.fault, "") << "the disk after a program: " << again.sequence;
  testing::driver_json machine = step("machine");
  std::printf("the disk's pictures came up in %.0f, %.0f and %.0f frames\n",
              testing::number_of(machine["first_frames"]), testing::number_of(machine["typed_frames"]),
              testing::number_of(machine["button_frames"]));
  EXPECT_TRUE(testing::any_text_has(machine, "its first picture, GRACE-HOPPER, loads and runs")) << machine;
  EXPECT_TRUE(testing::any_text_has(machine, "Type LOAD \"P!%'( )+-./;<>[]\",8 and RUN")) << machine;
  EXPECT_TRUE(testing::has_value(machine, "focus_after_close", "run-disk")) << machine;
}

// The status says what the machine's screen shows: each picture up, READY
// after it, a tape's wait (with RUN/STOP's key), READY after Escape, FILE
// NOT FOUND (with the disk's names); the keys that keep their places are
// listed beside the screen.
TEST_F(DiskPage, StatusSaysWhatTheMachineShows) {
  testing::driver_json machine = step("machine");
  struct seen_case {
    const char* step;   // in the driver's results
    const char* state;  // what the page saw
    const char* words;  // part of what it said
  };
  const seen_case cases[] = {
      {"c64-first", "picture", "The picture is up."},
      {"c64-typed", "picture", "The picture is up."},
      {"c64-button", "picture", "The picture is up."},
      {"after_picture", "ready", "The machine is at READY"},
      {"tape", "tape", "PRESS PLAY ON TAPE (a LOAD without ,8): press Escape on its screen for RUN/STOP."},
      {"stopped", "ready", "The machine is at READY"},
      {"not_found", "not_found", "FILE NOT FOUND: the disk holds GRACE-HOPPER, "},
  };
  for (const seen_case& c : cases) {
    testing::driver_json part = testing::find_key(machine, c.step);
    ASSERT_TRUE(part.is_object()) << c.step << " in " << machine;
    EXPECT_EQ(part["seen"], c.state) << part;
    EXPECT_TRUE(testing::any_text_has(part, c.words)) << part;
  }
  EXPECT_EQ(testing::text_at(machine, "button_state").rfind("Typed LOAD \"", 0), 0u) << machine;
  const std::vector<std::string> keys = testing::texts_of(machine["keys_listed"]);
  for (const char* key : {"RUN/STOP: Esc", "RESTORE: Page Up"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key << " in " << machine;
  }
}

// Keys that keep their places: the cursor moves left after characters
// typed with the machine's Shift (LOAD$<, left, X gives LOAD$X), and the
// key listed as RESTORE is the machine's: held with RUN/STOP, it clears
// that line, typed but not entered, and leaves READY alone on the screen.
TEST_F(DiskPage, CursorAndRunStopRestoreKeepTheirPlaces) {
  testing::driver_json machine = step("machine");
  EXPECT_TRUE(testing::text_of(machine["before_restore"]).ends_with(" / LOAD$X")) << machine;
  EXPECT_TRUE(testing::has_value(machine, "after_restore", "READY.")) << machine;
}

TEST_F(DiskPage, ReadableByEveryone) {
  testing::driver_json axe = testing::read_driver_json(out() / "axe.json");
  ASSERT_FALSE(axe.empty());
  EXPECT_EQ(testing::axe_violations(axe), std::vector<std::string>{}) << axe;
  EXPECT_EQ(text_of(out() / "console.txt"), "");
}

}  // namespace
}  // namespace tilecast
