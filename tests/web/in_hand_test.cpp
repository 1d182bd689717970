// The page in the hand, on a phone and on a desktop (drive_in_hand.mjs):
// the machine's picture in sight while the photo is tuned, the crop box
// that a finger can always move, and the page's smaller courtesies: the
// words for files it cannot take, the photo view as the machine gets it,
// the file box, an address that waits, a name that takes a place on the
// disk, the Show choices, the recipe and a long list. `make web-test`
// builds the page and runs these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/colour_photos.h"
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

std::string quoted(const fs::path& file) {
  std::string text(1, '"');
  text += file.string();
  return text += '"';
}

// A JPEG whose picture data is scrambled after the header of its first
// scan: the library warns of corrupt data and then cannot go on.
bytes scrambled(bytes jpeg) {
  std::size_t scan = 0;
  while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xff && jpeg[scan + 1] == 0xda)) ++scan;
  unsigned seed = 7;
  for (std::size_t at = scan + 20; at + 2 < jpeg.size(); ++at) {
    seed = seed * 1103515245u + 12345u;
    jpeg[at] = static_cast<std::uint8_t>(seed >> 24);
  }
  return jpeg;
}

class InHand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    const fs::path& dir = folder_->path();
    testing::write_file(dir / "big.jpg", testing::make_jpeg(testing::sized_recipe(2400, 1600)));
    testing::jpeg_recipe light = testing::sized_recipe(1200, 600);
    light.pixel = [](int, int) { return testing::rgb{224, 224, 224}; };
    testing::write_file(dir / "light.jpg", testing::make_jpeg(light));
    // Its left half transparent, its right half opaque red.
    EXPECT_EQ(testing::magick({"-size", "400x300", "xc:none", "-fill", "#ff0000", "-draw", "rectangle 200,0 399,299",
                               (dir / "clear.png").string()}),
              "");
    testing::write_file(dir / "notes.txt", {'a', ' ', 'n', 'o', 't', 'e', '\n'});
    testing::write_file(dir / "scrambled.jpg", scrambled(testing::make_jpeg(testing::sized_recipe(512, 600))));
    // Eight photos for one disk, the first two of one name on it.
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    std::vector<fs::path> disk = {dir / "one" / "Holiday in Rome.jpg", dir / "two" / "holiday-in-rome.jpg"};
    for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg", "p6.jpg"}) disk.push_back(dir / "one" / name);
    for (std::size_t n = 0; n < disk.size(); ++n) {
      testing::write_file(disk[n], testing::make_jpeg(testing::sized_recipe(320 + 8 * static_cast<int>(n), 240)));
    }
    testing::write_file(dir / "ninth.jpg", testing::make_jpeg(testing::sized_recipe(400, 300)));
    std::string list;
    for (const fs::path& file : disk) {
      if (!list.empty()) list += ", ";
      list += quoted(file);
    }
    const std::string inputs = "{\"photo\": " + quoted(TILECAST_EXAMPLE_PHOTO) + ", \"big\": " + quoted(dir / "big.jpg") +
                               ", \"light\": " + quoted(dir / "light.jpg") + ", \"clear\": " + quoted(dir / "clear.png") +
                               ", \"text\": " + quoted(dir / "notes.txt") + ", \"scrambled\": " +
                               quoted(dir / "scrambled.jpg") + ", \"disk\": [" + list + "], \"ninth\": " +
                               quoted(dir / "ninth.jpg") + "}";
    testing::write_file(dir / "inputs.json", bytes(inputs.begin(), inputs.end()));

    testing::tool_run run;
    run.args = {"node", TILECAST_WEB_TESTS "/drive_in_hand.mjs", testing::web_site(), (dir / "out").string(),
                (dir / "inputs.json").string()};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", run));
    shown_ = new std::map<std::string, std::string>(testing::read_flat_json(dir / "out" / "result.json"));
    // The picture of the phone while a slider moves, for docs/page.md.
    if (const char* docs = std::getenv("TILECAST_WEB_PAGE_SCREENSHOTS")) {
      testing::write_file(fs::path(docs) / "page_phone_slider.png", testing::read_file(dir / "out" / "phone-slider.png"));
    }
  }

  static const std::string& value(const std::string& key) { return (*shown_)[key]; }
  static double number(const std::string& key) {
    const std::string& text = value(key);
    return text.empty() ? -1 : std::strtod(text.c_str(), nullptr);
  }
  static std::string text_of(const fs::path& file) {
    const bytes content = testing::read_file(file);
    return std::string(content.begin(), content.end());
  }

  static inline testing::temp_folder* folder_ = nullptr;
  static inline testing::tool_result* drive_ = nullptr;
  static inline std::map<std::string, std::string>* shown_ = nullptr;
};

TEST_F(InHand, TheDriverRan) { EXPECT_EQ(drive_->status, 0) << drive_->err; }

// On a phone, upright and held sideways, each tone slider, the crop box and
// the machine's screen, each scrolled to and used by a finger, and the
// machine's picture with them: the picture whole in the window, nothing
// drawn over it or over the control's middle.
TEST_F(InHand, OnAPhoneThePictureStaysInSightWhileTuning) {
  for (const char* held : {"phone.in_sight.", "phone.sideways."}) {
    for (const char* control : {"brightness", "contrast", "saturation", "gamma", "crop", "screen"}) {
      const std::string at = std::string(held) + control;
      EXPECT_EQ(value(at + ".control.seen"), "true") << at;
      EXPECT_EQ(value(at + ".picture.whole"), "true") << at;
      EXPECT_EQ(value(at + ".picture.seen"), "true")
          << at << ": the picture at " << value(at + ".picture.top") << " to " << value(at + ".picture.bottom");
    }
    EXPECT_EQ(value(std::string(held) + "crop.moved"), "true") << held;
  }
  // Upright, it leaves most of the window to the controls.
  EXPECT_LT(number("phone.in_sight.gamma.picture.bottom"), 844 * 0.45);
}

// The wipe is reached from the picture: its button on it leads there, the
// handle in the window and focused, the picture still in sight.
TEST_F(InHand, OnAPhoneTheWipeIsReachedFromThePicture) {
  ASSERT_EQ(value("phone.wipe.offered"), "true");
  EXPECT_EQ(value("phone.wipe.on_picture.seen"), "true");
  EXPECT_EQ(value("phone.wipe.handle.seen"), "true");
  EXPECT_EQ(value("phone.wipe.picture.seen"), "true");
}

// Pinched by its corner as far as the hand goes, the crop box keeps its
// handles and a finger's room between them (three handles across) and the
// machine's 320 by 200 pixels; then a drag from its middle moves it, at
// the same size.
TEST_F(InHand, TheCropBoxKeepsRoomToBeMoved) {
  for (const char* where : {"phone.big", "phone.small", "desktop.big"}) {
    const std::string at = where;
    const double handle = number(at + ".pinched.handle");
    EXPECT_GE(number(at + ".pinched.box.width"), 3 * handle - 1) << where;
    EXPECT_GE(number(at + ".pinched.box.height"), 3 * handle - 1) << where;
    EXPECT_GE(number(at + ".pinched.crop.width"), 320) << where;
    EXPECT_GE(number(at + ".pinched.crop.height"), 200) << where;
    EXPECT_EQ(value(at + ".moved.crop.width"), value(at + ".pinched.crop.width")) << where;
    EXPECT_EQ(value(at + ".moved.crop.height"), value(at + ".pinched.crop.height")) << where;
    EXPECT_GT(number(at + ".moved.crop.x") + number(at + ".moved.crop.y"),
              number(at + ".pinched.crop.x") + number(at + ".pinched.crop.y"))
        << where << ": dragged from its middle, it did not move";
  }
  // A finger's handles: 44 pixels.
  EXPECT_EQ(number("phone.big.pinched.handle"), 44);
}

// Outside the crop box a plain light photo is darkened to at most three
// tenths of itself; a transparent part is black in the photo view, as the
// machine gets it.
TEST_F(InHand, ThePhotoViewShowsWhatTheMachineGets) {
  EXPECT_NEAR(number("phone.darkening.inside"), 224, 3);
  EXPECT_LE(number("phone.darkening.outside"), 0.3 * number("phone.darkening.inside"));
  EXPECT_LE(number("phone.clear.transparent"), 8);
  EXPECT_EQ(value("phone.clear.opaque"), "255,0,0");
}

// A file that is no picture is told the kinds the page takes; a scrambled
// JPEG gets one message, that nothing came of it.
TEST_F(InHand, BadFilesGetOneClearMessage) {
  const std::string text = value("phone.text");
  for (const char* kind : {"JPEG", "PNG", "WebP", "AVIF", "GIF", "BMP"}) EXPECT_TRUE(has(text, kind)) << text;
  EXPECT_FALSE(has(text, ".jpg")) << text;
  EXPECT_EQ(value("phone.scrambled.count"), "1") << value("phone.scrambled.words");
  EXPECT_TRUE(has(value("phone.scrambled.words"), "damaged")) << value("phone.scrambled.words");
  EXPECT_FALSE(has(value("phone.scrambled.words"), "wrong blocks")) << value("phone.scrambled.words");
}

// The file box is a large area on both, named with the kinds it takes,
// reached by Tab with its focus drawn.
TEST_F(InHand, TheFileBoxIsALargeArea) {
  for (const char* where : {"phone", "desktop"}) {
    const std::string at = std::string(where) + ".file_box";
    EXPECT_GE(number(at + ".width"), 300) << where;
    EXPECT_GE(number(at + ".height"), 96) << where;
    EXPECT_EQ(value(at + ".named_kinds"), "true") << where;
  }
  EXPECT_EQ(value("desktop.file_box.focused_by_tab"), "photo-input");
  EXPECT_EQ(value("desktop.file_box.focus_drawn"), "true");
}

// An address made on another photo says, before any photo, that its
// settings wait for that one.
TEST_F(InHand, AnAddressSaysItWaitsForItsPhoto) {
  EXPECT_EQ(value("desktop.address.shown"), "true");
  const std::string words = value("desktop.address.words");
  EXPECT_TRUE(has(words, "trip.jpg")) << words;
  EXPECT_TRUE(has(words, "wait")) << words;
}

// The suggested name for a photo kept off by a clash says that it takes the
// last photo's place on a full disk.
TEST_F(InHand, ANameThatTakesAnothersPlaceSaysSo) {
  EXPECT_EQ(value("desktop.disk.entries"), "8");
  const std::string second = value("desktop.disk.second");
  EXPECT_TRUE(has(second, "Name it HOLIDAY-IN-ROM-2")) << second;
  EXPECT_TRUE(has(second, "p6.jpg, which then leaves the disk")) << second;
}

// The Show choices lie on one line or each on its own, never one left
// alone after a wrap; every option of the recipe with its value on one line.
TEST_F(InHand, ChoicesAndTheRecipeWrapWhole) {
  for (const char* where : {"phone", "desktop"}) {
    const std::string at = std::string(where) + ".show";
    EXPECT_EQ(value(at + ".choices"), "3") << where;
    EXPECT_TRUE(value(at + ".lines") == "1" || value(at + ".lines") == "3") << where << ": " << value(at + ".lines");
  }
  EXPECT_TRUE(has(value("phone.recipe.options"), "--saturation")) << value("phone.recipe.options");
  EXPECT_EQ(value("phone.recipe.most_lines"), "1") << value("phone.recipe.options");
}

// Nine photos: the list scrolls in its box, and the photo in view's section
// begins within half a window below the list's top.
TEST_F(InHand, NinePhotosLeaveTheEditorInTheFirstScreen) {
  for (const char* where : {"phone", "desktop"}) {
    const std::string at = std::string(where) + ".nine";
    EXPECT_LE(number(at + ".list_height"), 0.4 * number(at + ".window_height")) << where;
    EXPECT_LE(number(at + ".editor_below_list"), 0.5 * number(at + ".window_height")) << where;
  }
}

TEST_F(InHand, ReadableByEveryone) {
  testing::driver_json reports = testing::read_driver_json(folder_->path() / "out" / "axe.json");
  for (const char* when : {"phone, a photo in view", "desktop, nine photos"}) {
    EXPECT_TRUE(testing::has_value(reports, "where", when)) << when << ": " << reports;
  }
  EXPECT_EQ(testing::axe_violations(reports), std::vector<std::string>{}) << reports;
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

}  // namespace
}  // namespace tilecast
