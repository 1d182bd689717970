// The page as people use it beyond the first photo on a desktop: on a
// phone (the picture whole at its default scale, targets a finger can hit,
// hints of what a phone has, the crop dragged by a finger), laid out for
// the first screen of a desktop, and the second round of use (a photo
// chosen again, a file the browser cannot draw, a clash of names, the
// address's settings for the photo they were made on, the page opened from
// its file), and the memory it holds over a long session with large
// photos. `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "web/driver_json.h"
#include "web/page_results.h"
#include "web/web_site.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string text_of(const fs::path& file) {
  const bytes content = testing::read_file(file);
  return std::string(content.begin(), content.end());
}

// axe-core's reports as the drivers write them: as many clean as checked.
void expect_readable(const fs::path& axe) {
  testing::driver_json reports = testing::read_driver_json(axe);
  EXPECT_FALSE(reports.empty()) << axe;
  EXPECT_EQ(testing::axe_violations(reports), std::vector<std::string>{}) << reports;
}

// A driver run once for a suite (`Suite`, the suite's own class, so that
// each suite has its own), on files written into its folder: the folder,
// the driver's run and what it wrote in its result.json.
template <class Suite>
class DrivenPage : public ::testing::Test {
 protected:
  // The suite's folder, new, for the files the driver is given.
  static const fs::path& new_folder() {
    folder_ = new testing::temp_folder();
    return folder_->path();
  }

  // Runs `driver` with `args` after the site; what it shows is read from
  // out/result.json in the suite's folder.
  static void drive(const char* driver, const std::vector<std::string>& args) {
    testing::tool_run run;
    run.args = {"node", std::string(TILECAST_WEB_TESTS) + "/" + driver, testing::web_site()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", run));
    shown_ = new std::map<std::string, std::string>(testing::read_flat_json(folder_->path() / "out" / "result.json"));
  }

  static const std::string& value(const std::string& key) { return (*shown_)[key]; }

  static inline testing::temp_folder* folder_ = nullptr;
  static inline testing::tool_result* drive_ = nullptr;
  static inline std::map<std::string, std::string>* shown_ = nullptr;
};

// The phone and the desktop, driven once (drive_phone_page.mjs).
class PhonePage : public DrivenPage<PhonePage> {
 protected:
  static void SetUpTestSuite() {
    const fs::path& dir = new_folder();
    testing::write_file(dir / "other.jpg", testing::make_jpeg(testing::sized_recipe(800, 600)));
    drive("drive_phone_page.mjs", {(dir / "out").string(), TILECAST_EXAMPLE_PHOTO, (dir / "other.jpg").string()});
    // The README's pictures of the page (docs/web_page.png, docs/web_page_phone.png).
    if (const char* docs = std::getenv("TILECAST_WEB_PAGE_SCREENSHOTS")) {
      testing::write_file(fs::path(docs) / "web_page.png", testing::read_file(dir / "out" / "desktop.png"));
      testing::write_file(fs::path(docs) / "web_page_phone.png", testing::read_file(dir / "out" / "phone.png"));
    }
  }

  static double number(const std::string& key) {
    const std::string& text = value(key);
    return text.empty() ? -1 : std::strtod(text.c_str(), nullptr);
  }
  // The hints as the reader sees them, run together.
  static std::string hints(const std::string& prefix) {
    std::string all;
    for (const auto& [key, text] : *shown_) {
      if (key.rfind(prefix + ".", 0) == 0) all += text + "\n";
    }
    return all;
  }
};

// At its default scale the picture is as wide as its box, and that box
// within the window: the whole picture in view, nothing to scroll sideways.
// Enlarged to 2x, the picture keeps its own pixels and scrolls in its box,
// never the page, and the next photo keeps the scale chosen.
TEST_F(PhonePage, PictureFitsThePhonesWidthUntilEnlarged) {
  EXPECT_EQ(value("phone.scale"), "fit");
  EXPECT_EQ(number("phone.picture.width"), number("phone.picture_box.width"));
  EXPECT_GT(number("phone.picture.width"), 300);
  EXPECT_GE(number("phone.picture.left"), 0);
  EXPECT_LE(number("phone.picture.right"), number("phone.window.width"));
  EXPECT_EQ(number("phone.window.page_width"), number("phone.window.width"));
  // The shape a PAL screen shows, 1.4984 to 1, within a pixel.
  EXPECT_NEAR(number("phone.picture.height") * 1.4984, number("phone.picture.width"), 1.5);

  EXPECT_EQ(value("phone.other.name"), "other.jpg");
  EXPECT_EQ(value("phone.other.scale"), "2");
  // As high as its pixels, as wide as the PAL screen's shape makes it.
  EXPECT_NEAR(number("phone.other.picture.width"), 400 * 1.4984, 1);
  EXPECT_EQ(value("phone.other.box_scrolls"), "true");
  EXPECT_EQ(number("phone.other.page_width"), number("phone.window.width"));
}

// Every control with the photo converted (crop corners, the wipe's handle,
// Scale, the list's buttons, the disk's) is at least 44 by 44 CSS pixels,
// and so are the four tone sliders' thumbs.
TEST_F(PhonePage, EveryTouchTargetIsAtLeast44Pixels) {
  EXPECT_GE(number("phone.targets.count"), 20) << "the page's controls were not found";
  std::string small;
  for (const auto& [key, text] : *shown_) {
    if (key.rfind("phone.targets.small.", 0) == 0) small += text + "\n";
  }
  EXPECT_EQ(small, "");
  int thumbs = 0;
  for (int n = 0; !value("phone.thumbs." + std::to_string(n) + ".0").empty(); ++n, ++thumbs) {
    EXPECT_GE(number("phone.thumbs." + std::to_string(n) + ".0"), 44) << "thumb " << n;
    EXPECT_GE(number("phone.thumbs." + std::to_string(n) + ".1"), 44) << "thumb " << n;
  }
  EXPECT_EQ(thumbs, 4);
}

// The hints name what a phone has, and nothing it lacks: no pasting with
// Ctrl+V, no dropping, no arrow keys.
TEST_F(PhonePage, HintsSpeakOfWhatAPhoneHas) {
  for (const char* when : {"phone.hints_before", "phone.hints"}) {
    const std::string shown = hints(when);
    EXPECT_TRUE(has(shown, "photo library")) << when << ":\n" << shown;
    EXPECT_TRUE(has(shown, "Tap")) << when << ":\n" << shown;
    for (const char* absent : {"Ctrl", "drop", "arrow", "paste"}) {
      EXPECT_FALSE(has(shown, absent)) << absent << " in " << when << ":\n" << shown;
    }
  }
  EXPECT_TRUE(has(hints("phone.hints"), "with a finger"));
}

// A finger moves the crop box, and resizes it by its corner; the picture
// follows each change.
TEST_F(PhonePage, AFingerDragsTheCrop) {
  EXPECT_EQ(value("phone.touch.before.crop"), "crop 512x341 at 0,86");
  const std::string moved = value("phone.touch.moved.crop");
  EXPECT_TRUE(has(moved, "crop 512x341 at 0,")) << moved;
  EXPECT_LT(std::atoi(moved.substr(moved.rfind(',') + 1).c_str()), 86) << "dragged up, it did not move up: " << moved;
  EXPECT_EQ("crop " + value("phone.touch.moved.asked"), moved);
  const std::string resized = value("phone.touch.resized.crop");
  EXPECT_FALSE(has(resized, "crop 512x341")) << resized;
  EXPECT_EQ("crop " + value("phone.touch.resized.asked"), resized);
}

// At 1280 by 900, the photo chosen: the photo with its crop box and the
// picture side by side, and Download and Run, all in the first screen.
TEST_F(PhonePage, DesktopShowsPhotoAndPictureSideBySide) {
  const double height = number("desktop.window.height");
  for (const char* part : {"photo", "crop_box", "picture", "download", "run"}) {
    const std::string at = std::string("desktop.") + part;
    EXPECT_GE(number(at + ".top"), 0) << part;
    EXPECT_LE(number(at + ".bottom"), height) << part;
    EXPECT_GT(number(at + ".height"), 0) << part;
  }
  EXPECT_GE(number("desktop.picture.left"), number("desktop.photo.right"));
  EXPECT_LT(number("desktop.picture.top"), number("desktop.photo.bottom"));
  EXPECT_LT(number("desktop.photo.top"), number("desktop.picture.bottom"));
}

TEST_F(PhonePage, ReadableByEveryone) {
  expect_readable(folder_->path() / "out" / "axe.json");
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

// The second round of use, driven once (drive_second_round.mjs).
class SecondRound : public DrivenPage<SecondRound> {
 protected:
  static void SetUpTestSuite() {
    const fs::path& dir = new_folder();
    // Two photos of one size that look apart, two smaller ones.
    testing::jpeg_recipe a = testing::sized_recipe(640, 480);
    testing::jpeg_recipe b = a;
    b.pixel = [](int x, int y) {
      return testing::rgb{static_cast<std::uint8_t>(255 - x / 3), static_cast<std::uint8_t>(x ^ y),
                          static_cast<std::uint8_t>(y / 2)};
    };
    testing::write_file(dir / "a.jpg", testing::make_jpeg(a));
    testing::write_file(dir / "b.jpg", testing::make_jpeg(b));
    testing::write_file(dir / "c.jpg", testing::make_jpeg(testing::sized_recipe(200, 150)));
    testing::write_file(dir / "d.jpg", testing::make_jpeg(testing::sized_recipe(240, 150)));
    const bytes whole = testing::make_jpeg(testing::sized_recipe(640, 480));
    testing::write_file(dir / "cut.jpg", bytes(whole.begin(), whole.begin() + 100));
    testing::write_file(dir / "notes.txt", {'a', ' ', 'n', 'o', 't', 'e', '\n'});
    // Stored 200 wide and 320 high, to be shown turned a quarter clockwise.
    testing::jpeg_recipe turned = testing::sized_recipe(200, 320);
    turned.orientation = 6;
    testing::write_file(dir / "turned.jpg", testing::make_jpeg(turned));
    const auto file = [&dir](const char* name) {
      std::string quoted(1, '"');
      quoted += (dir / name).string();
      return quoted += '"';
    };
    const std::string inputs = "{\"same_size\": [" + file("a.jpg") + ", " + file("b.jpg") + "], \"cut\": " +
                               file("cut.jpg") + ", \"text\": " + file("notes.txt") + ", \"turned\": " +
                               file("turned.jpg") + ", \"four\": [" + file("a.jpg") + ", " + file("b.jpg") + ", " +
                               file("c.jpg") + ", " + file("d.jpg") + "]}";
    testing::write_file(dir / "inputs.json", bytes(inputs.begin(), inputs.end()));
    drive("drive_second_round.mjs", {(dir / "out").string(), (dir / "inputs.json").string()});
  }

  static std::string bytes_of(const char* name) {
    return std::to_string(fs::file_size(folder_->path() / name));
  }
};

TEST_F(SecondRound, TheSameFileChosenAgainAfterItsRemovalComesBack) {
  EXPECT_EQ(value("again.count_at_once"), "1");
  EXPECT_EQ(value("again.shown.name"), "a.jpg");
  EXPECT_EQ(value("again.shown.state"), "converted");
}

// A file the browser cannot draw offers no crop box, hint, tone or command
// line: a JPEG offers "As it is", checked and fixed, saying why; a file
// that is no picture not even that. Only the converter's words are shown.
// The photo after them has all of its controls back.
TEST_F(SecondRound, AFileTheBrowserCannotDrawOffersOnlyWhatWorks) {
  struct undrawn_case {
    const char* step;
    bool as_is_offered;
    const char* words;  // part of the converter's words, as the page gives them
  };
  const undrawn_case cases[] = {
      {"undrawn.cut", true, "The file holds no picture."},
      {"undrawn.text", false, "This file is not a JPEG photo."},
  };
  for (const undrawn_case& c : cases) {
    const std::string at = c.step;
    EXPECT_EQ(value(at + ".state"), "refused") << at;
    for (const char* part : {".crop_box", ".crop_hint", ".tone"}) EXPECT_EQ(value(at + part), "false") << at << part;
    EXPECT_EQ(value(at + ".recipe"), "null") << at;
    EXPECT_TRUE(has(value(at + ".notes"), c.words)) << at << ": " << value(at + ".notes");
    EXPECT_FALSE(has(value(at + ".notes"), "info:")) << at << ": " << value(at + ".notes");
    if (c.as_is_offered) {
      EXPECT_EQ(value(at + ".as_is.checked"), "true") << at;
      EXPECT_EQ(value(at + ".as_is.disabled"), "true") << at;
      EXPECT_TRUE(has(value(at + ".as_is_words"), "cannot draw")) << at << ": " << value(at + ".as_is_words");
    } else {
      EXPECT_EQ(value(at + ".as_is"), "null") << at;
    }
  }
  EXPECT_EQ(value("undrawn.after.state"), "converted");
  for (const char* part : {".crop_box", ".crop_hint", ".tone"}) EXPECT_EQ(value(std::string("undrawn.after") + part), "true") << part;
  EXPECT_EQ(value("undrawn.after.as_is.disabled"), "false");
  EXPECT_EQ(value("undrawn.after.as_is_words"), "null");
  EXPECT_TRUE(has(value("undrawn.after.recipe"), "examples/prepare.sh a.jpg > a-prepared.jpg && build/tilecast < a-prepared.jpg > a.prg"));
}

// A photo stored turned: "As it is" says that the converter then takes it
// as stored, not upright; and the command line for the photo as it is is
// not said to use ImageMagick.
TEST_F(SecondRound, AsItIsSaysAPhotoStoredTurnedStaysSo) {
  EXPECT_TRUE(has(value("turned.as_is.as_is_words"), "without turning it upright")) << value("turned.as_is.as_is_words");
  EXPECT_EQ(value("turned.as_is.recipe"),
            "The same on the command line, in a clone of tilecast's repository after make: build/tilecast < turned.jpg >"
            " turned.prg Copy With the Debian package installed: tilecast < turned.jpg > turned.prg");
  EXPECT_EQ(value("turned.back.recipe"),
            "The same look on the command line (any POSIX shell, with ImageMagick), in a clone of tilecast's repository"
            " after make: examples/prepare.sh turned.jpg > turned-prepared.jpg && build/tilecast < turned-prepared.jpg >"
            " turned.prg Copy With the Debian package installed: /usr/share/doc/tilecast/examples/prepare.sh turned.jpg >"
            " turned-prepared.jpg && tilecast < turned-prepared.jpg > turned.prg");
  EXPECT_EQ(value("undrawn.after.as_is_words"), "null") << "a photo stored upright has nothing to be told";
}

// The first photo renamed to the fourth's name: the fourth keeps its name
// and its place on the disk; the first's field is marked, with the words.
TEST_F(SecondRound, AClashOfNamesMarksTheFieldEdited) {
  EXPECT_EQ(value("clash.names.0"), value("clash.names.3"));
  EXPECT_EQ(value("clash.on_disk.0"), "false");
  for (const char* n : {"1", "2", "3"}) EXPECT_EQ(value(std::string("clash.on_disk.") + n), "true") << n;
  EXPECT_EQ(value("clash.disk.2"), value("clash.names.3"));
  EXPECT_EQ(value("clash.first_invalid"), "true");
  EXPECT_TRUE(has(value("clash.first_words"), "d.jpg has the name D on the disk already")) << value("clash.first_words");
  EXPECT_EQ(value("clash.fourth_invalid"), "false");
  EXPECT_EQ(value("clash.fourth_words"), "");
}

// The crop and tone made on B (of A's size) are written with B's name,
// size and file size; at that address A, alone or first, keeps its
// defaults and leaves them in the address, and B takes them, in view or
// converted beside A.
TEST_F(SecondRound, TheAddressSettingsGoToThePhotoTheyWereMadeOn) {
  const std::string address = "#photo=b.jpg&size=640x480&bytes=" + bytes_of("b.jpg") + "&crop=640x427+0+29&brightness=40";
  EXPECT_EQ(value("address.made.address"), address);
  for (const char* step : {"address.a_alone", "address.a_with_b"}) {
    EXPECT_EQ(value(std::string(step) + ".crop"), "crop 640x427 at 0,17") << step;
    EXPECT_EQ(value(std::string(step) + ".brightness"), "0") << step;
  }
  EXPECT_EQ(value("address.a_alone.address"), address);
  for (const char* step : {"address.b_after", "address.b_picked"}) {
    EXPECT_EQ(value(std::string(step) + ".crop"), "crop 640x427 at 0,29") << step;
    EXPECT_EQ(value(std::string(step) + ".brightness"), "40") << step;
    EXPECT_EQ(value(std::string(step) + ".address"), address) << step;
  }
}

// Opened from its file, the page says at once that it must be served and
// how; served, it says nothing of it.
TEST_F(SecondRound, OpenedFromAFileThePageSaysItMustBeServed) {
  EXPECT_EQ(value("file.shown"), "true");
  EXPECT_TRUE(has(value("file.words"), "make web-serve")) << value("file.words");
  EXPECT_TRUE(has(value("file.words"), "any static web server")) << value("file.words");
  EXPECT_EQ(value("file.file_box_disabled"), "true");
  EXPECT_EQ(value("file.served_notice_shown"), "false");
}

TEST_F(SecondRound, ReadableByEveryone) {
  expect_readable(folder_->path() / "out" / "axe.json");
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

// Editing as people do, on a desktop and a phone, driven once
// (drive_keep_undo.mjs): a number typed, the crop moved, Undo and Redo,
// Default crop, another photo, the first removed and chosen again.
class KeepAndUndo : public DrivenPage<KeepAndUndo> {
 protected:
  static void SetUpTestSuite() {
    const fs::path& dir = new_folder();
    testing::write_file(dir / "other.jpg", testing::make_jpeg(testing::sized_recipe(800, 600)));
    drive("drive_keep_undo.mjs", {(dir / "out").string(), TILECAST_EXAMPLE_PHOTO, (dir / "other.jpg").string()});
  }

  static std::string on(const std::string& context, const std::string& key) { return value(context + "." + key); }
};

constexpr const char* kContexts[] = {"desktop", "phone"};

// A number applies when its box is left or on Enter: half typed ("4" of
// "40"), the slider and the settings asked for stay; the box's own Ctrl+Z
// applies nothing either.
TEST_F(KeepAndUndo, ANumberAppliesWhenTypedNotAtEveryKey) {
  for (const char* c : kContexts) {
    EXPECT_EQ(on(c, "half.slider"), "0") << c << value("failure");
    EXPECT_EQ(on(c, "half.asked_brightness"), "0") << c;
    EXPECT_EQ(on(c, "typed.slider"), "40") << c;
    EXPECT_EQ(on(c, "typed.asked_brightness"), "40") << c;
    EXPECT_EQ(on(c, "box_undo.asked_brightness"), "40") << c;
  }
}

// Undo takes back the crop's move (a run of keys or one drag is one step),
// then the tone; Redo brings them back in turn, by the buttons and, on the
// desktop, by Ctrl+Z and Ctrl+Shift+Z outside the number box.
TEST_F(KeepAndUndo, UndoAndRedoStepThroughCropAndTone) {
  for (const char* c : kContexts) {
    const std::string first = on(c, "first.crop");
    EXPECT_EQ(on(c, "first.undo"), "false") << c;
    EXPECT_NE(on(c, "moved.crop"), first) << c;
    EXPECT_EQ(on(c, "undone_crop.crop"), first) << c;
    EXPECT_EQ(on(c, "undone_crop.slider"), "40") << c;
    EXPECT_EQ(on(c, "undone_tone.crop"), first) << c;
    EXPECT_EQ(on(c, "undone_tone.slider"), "0") << c;
    EXPECT_EQ(on(c, "undone_tone.undo"), "false") << c;
    EXPECT_EQ(on(c, "undone_tone.redo"), "true") << c;
    EXPECT_EQ(on(c, "redone_tone.slider"), "40") << c;
    EXPECT_EQ(on(c, "redone_tone.crop"), first) << c;
    EXPECT_EQ(on(c, "redone_crop.crop"), on(c, "moved.crop")) << c;
    EXPECT_EQ(on(c, "redone_crop.redo"), "false") << c;
  }
}

// Default crop brings the crop back to the photo's default one, and is
// not offered while it is.
TEST_F(KeepAndUndo, DefaultCropIsTheWayBack) {
  for (const char* c : kContexts) {
    EXPECT_EQ(on(c, "first.default_crop"), "false") << c;
    EXPECT_EQ(on(c, "redone_crop.default_crop"), "true") << c;
    EXPECT_EQ(on(c, "default_crop.crop"), on(c, "first.crop")) << c;
    EXPECT_EQ(on(c, "default_crop.default_crop"), "false") << c;
    EXPECT_EQ(on(c, "default_crop.slider"), "40") << c;
  }
}

// Another photo starts with the default tone, not the one in view's; the
// first, removed and chosen again, comes back with the crop and tone it
// was left with.
TEST_F(KeepAndUndo, EachPhotoKeepsItsOwnCropAndTone) {
  for (const char* c : kContexts) {
    EXPECT_EQ(on(c, "other.slider"), "0") << c;
    EXPECT_EQ(on(c, "other.tone_origin"), "false") << c;
    EXPECT_NE(on(c, "left.crop"), on(c, "first.crop")) << c;
    EXPECT_EQ(on(c, "again.crop"), on(c, "left.crop")) << c;
    EXPECT_EQ(on(c, "again.slider"), "40") << c;
    EXPECT_EQ(on(c, "again.number"), "40") << c;
  }
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

// A photo that takes the tone of an address naming no photo says so beside
// the tone, and a button starts it from the default tone instead.
TEST_F(KeepAndUndo, AToneCarriedOverIsSaidAndCanBeTakenBack) {
  EXPECT_EQ(value("address.taken.slider"), "30") << value("failure");
  EXPECT_EQ(value("address.taken.tone_origin"), "true");
  EXPECT_TRUE(has(value("address.taken.tone_origin_words"), "brightness 30")) << value("address.taken.tone_origin_words");
  EXPECT_EQ(value("address.taken_back.slider"), "0");
  EXPECT_EQ(value("address.taken_back.asked_brightness"), "0");
  EXPECT_EQ(value("address.taken_back.tone_origin"), "false");
}

// What the page lets go of, driven once (drive_let_go.mjs): the download
// addresses of the programs, prepared photos and disks it showed before,
// the focus on the machine's screen to Tab, and the machine's Shift when
// it is closed with Shift held.
class LetGo : public DrivenPage<LetGo> {
 protected:
  static void SetUpTestSuite() {
    const fs::path& dir = new_folder();
    testing::write_file(dir / "a.jpg", testing::make_jpeg(testing::sized_recipe(640, 480)));
    testing::write_file(dir / "b.jpg", testing::make_jpeg(testing::sized_recipe(400, 300)));
    drive("drive_let_go.mjs", {(dir / "out").string(), (dir / "a.jpg").string(), (dir / "b.jpg").string()});
  }
};

// Each newer download is offered under a new address, and the one it
// replaces is given back with its bytes: none of the earlier ones loads
// any more, while those offered now do.
TEST_F(LetGo, EarlierDownloadAddressesAreGivenBack) {
  EXPECT_EQ(value("addresses.offered_now"), "3");
  EXPECT_EQ(value("addresses.now_loading"), "3");
  EXPECT_NE(value("addresses.earlier"), "0");
  EXPECT_EQ(value("addresses.earlier_loading"), "0") << "of " << value("addresses.earlier");
}

// The machine's screen takes every key but Tab, which moves on from it:
// no keyboard trap.
TEST_F(LetGo, TabMovesOnFromTheMachinesScreen) {
  EXPECT_NE(value("tab.forward"), "canvas");
  EXPECT_FALSE(value("tab.forward").empty());
  EXPECT_EQ(value("tab.back"), "close");
}

// Letters unshifted, the cursor's right key to the right, $ shifted: the
// same line before the machine is closed with Shift held and after it runs
// again.
TEST_F(LetGo, ClosedWithShiftHeldTheMachineRunsAgainWithoutIt) {
  EXPECT_EQ(value("typed.first"), "AX$") << value("failure");
  EXPECT_EQ(value("typed.again"), "AX$") << value("failure");
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

// A long session with large photos, driven once (drive_memory.mjs): after
// a small photo has started the page's worker, a 24-megapixel photo in view and toned, 19 photos of 12 megapixels listed
// beside it, each brought into view in turn, then all removed from the
// last, the 24-megapixel photo last; then one listed photo and the
// 24-megapixel one chosen again and removed at once. The figures
// are the page's renderer and GPU processes' proportional sizes, measured
// once the page is settled and its garbage collected.
class MemoryHeld : public DrivenPage<MemoryHeld> {
 protected:
  static constexpr int kListed = 19;
  static constexpr double kMegabyte = 1048576;
  // Decoded, a photo is four bytes a pixel.
  static constexpr double kBigDecoded = 6000.0 * 4000 * 4 / kMegabyte;     // 92 MB
  static constexpr double kListedDecoded = 4000.0 * 3000 * 4 / kMegabyte;  // 46 MB
  // What the page may hold above its level with no photo once all are
  // removed: half of the last photo removed, the 24-megapixel one, which
  // the worker would hold whole if it kept a removed photo decoded.
  static constexpr int kGivenBackWithin = static_cast<int>(kBigDecoded / 2);  // 45 MB

  static void SetUpTestSuite() {
    const fs::path& dir = new_folder();
    testing::write_file(dir / "small.jpg", testing::make_jpeg(testing::sized_recipe(320, 200)));
    testing::write_file(dir / "big.jpg", testing::make_jpeg(testing::sized_recipe(6000, 4000)));
    const bytes listed = testing::make_jpeg(testing::sized_recipe(4000, 3000));
    std::vector<std::string> args = {(dir / "out").string(), "--removed-within", std::to_string(kGivenBackWithin),
                                     (dir / "small.jpg").string(), (dir / "big.jpg").string()};
    for (int n = 1; n <= kListed; ++n) {
      const fs::path file = dir / ("listed-" + std::to_string(n) + ".jpg");
      testing::write_file(file, listed);
      args.push_back(file.string());
    }
    drive("drive_memory.mjs", args);
  }

  // A step's figure in megabytes: its proportional size, or `figure`.
  static double megabytes(const std::string& step, const std::string& figure = "pss") {
    const std::string& text = (*shown_)[step + "." + figure];
    EXPECT_FALSE(text.empty()) << step;
    return std::strtod(text.c_str(), nullptr) / kMegabyte;
  }
};

// The growth a leak makes is a whole decoded photo or many, so each bound is
// a count of decoded photos; what the page holds beside them (its view of
// the photo, the pictures, the converter's memory) is a small part of one.
// Memory is no matter of speed: a slow machine decodes the same pixels, and
// the only memory that waits on time, the tiles the browser's compositor
// keeps after the long list is gone, is waited for as a state.
TEST_F(MemoryHeld, ThePhotoInViewIsDecodedOnce) {
  std::printf("held (MB): empty %.0f, in view %.0f, after tone changes %.0f, listed %.0f, switched %.0f, "
              "removed %.0f, removed and idle %.0f\n",
              megabytes("empty"), megabytes("in_view"), megabytes("tone"), megabytes("listed"),
              megabytes("switched"), megabytes("removed"), megabytes("removed_idle"));
  // One decoded copy in the worker for its preparation (and the browser's
  // smaller copies of it for its high-quality shrink), not a second in the
  // page: the page shows a copy of its view's size.
  EXPECT_LT(megabytes("in_view") - megabytes("empty"), 2 * kBigDecoded);
  // Forty tone changes, one after another, leave nothing behind them.
  EXPECT_LT(megabytes("tone") - megabytes("in_view"), kBigDecoded / 2);
}

TEST_F(MemoryHeld, PhotosOutOfViewAreNotKeptDecoded) {
  EXPECT_EQ((*shown_)["listed.photos"], std::to_string(kListed + 1));
  // Held decoded, the 19 listed photos would be 870 MB; four of them 183 MB.
  EXPECT_LT(megabytes("listed") - megabytes("tone"), 4 * kListedDecoded);
  // Each brought into view and decoded there, each let go when it left.
  EXPECT_LT(megabytes("switched") - megabytes("tone"), 4 * kListedDecoded);
}

TEST_F(MemoryHeld, RemovingThePhotosGivesTheirMemoryBack) {
  // Resident, as the driver waits for it: the proportional size moves by
  // tens of megabytes from run to run, more than the bound.
  EXPECT_LT(megabytes("removed_idle", "rss") - megabytes("empty", "rss"), kGivenBackWithin)
      << "waited " << (*shown_)["removed_idle.seconds"] << " s";
  // Removed as it comes into view, before it is opened, it is never
  // decoded; opened after its removal, it would be held whole.
  EXPECT_LT(megabytes("again_idle", "rss") - megabytes("empty", "rss"), kGivenBackWithin)
      << "waited " << (*shown_)["again_idle.seconds"] << " s";
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

}  // namespace
}  // namespace tilecast
