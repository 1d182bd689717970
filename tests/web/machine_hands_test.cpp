// The page's emulated machine by a mouse, a keyboard and a finger, driven
// once (drive_machine_hands.mjs): a click on its screen gives it the keys,
// a phone types on it through its own keyboard and the machine's key
// buttons, and the status says READY only once the picture has been up.
// `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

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

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool starts(const std::string& text, const std::string& part) { return text.rfind(part, 0) == 0; }

class MachineHands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    const fs::path& dir = folder_->path();
    testing::write_file(dir / "a.jpg", testing::make_jpeg(testing::sized_recipe(640, 480)));
    testing::write_file(dir / "b.jpg", testing::make_jpeg(testing::sized_recipe(400, 300)));
    testing::tool_run run;
    run.args = {"node", std::string(TILECAST_WEB_TESTS) + "/drive_machine_hands.mjs", testing::web_site(),
                (dir / "out").string(), (dir / "a.jpg").string(), (dir / "b.jpg").string()};
    testing::run_tool("/usr/bin/env", run);
    shown_ = new std::map<std::string, std::string>(testing::read_flat_json(dir / "out" / "result.json"));
  }

  static std::string value(const std::string& key) {
    const auto found = shown_->find(key);
    return found == shown_->end() ? "" : found->second;
  }
  static double number(const std::string& key) { return std::strtod(value(key).c_str(), nullptr); }
  // What a part of the run said as it stopped, if it did.
  static std::string failure(const std::string& part) { return value("failures." + part); }

  static inline testing::temp_folder* folder_ = nullptr;
  static inline std::map<std::string, std::string>* shown_ = nullptr;
};

// After "Press a key" the button has the focus; a click on the machine's
// screen takes it there, with the screen's outline, and RUN typed then
// runs the picture again.
TEST_F(MachineHands, AClickOnTheScreenAfterPressAKeyGivesItTheKeys) {
  EXPECT_EQ(failure("desktop_rerun"), "");
  EXPECT_EQ(value("desktop.rerun.from"), "press-key");
  EXPECT_EQ(value("desktop.rerun.to"), "canvas");
  EXPECT_NE(value("desktop.rerun.outline"), "none");
  EXPECT_EQ(value("desktop.rerun.picture"), "true");
}

// Space typed after a click on the screen, the focus having been on
// "Close the emulator", ends the picture and leaves the machine open.
TEST_F(MachineHands, SpaceAfterAClickOnTheScreenNeverClosesTheMachine) {
  EXPECT_EQ(failure("desktop_space"), "");
  EXPECT_EQ(value("desktop.space.from"), "close");
  EXPECT_EQ(value("desktop.space.to"), "canvas");
  EXPECT_EQ(value("desktop.space.ready"), "true");
  EXPECT_EQ(value("desktop.space.closed"), "false");
}

// The statuses written down under `prefix` ("desktop.statuses.0.text" and
// ".screen" on): READY comes only after the picture, and only with READY
// on the machine's screen.
void expect_ready_after_picture(const std::map<std::string, std::string>& shown, const std::string& prefix) {
  const auto value = [&](const std::string& key) {
    const auto found = shown.find(key);
    return found == shown.end() ? std::string() : found->second;
  };
  int picture = -1;
  int ready = -1;
  for (int i = 0; shown.count(prefix + "." + std::to_string(i) + ".text") != 0; ++i) {
    const std::string at = prefix + "." + std::to_string(i);
    const std::string text = value(at + ".text");
    if (starts(text, "The picture is up") && picture < 0) picture = i;
    if (has(text, "READY")) {
      EXPECT_GT(i, picture) << prefix << " at " << i << ": " << text;
      EXPECT_EQ(value(at + ".screen"), "ready") << prefix << " at " << i << ": " << text;
      if (ready < 0) ready = i;
    }
  }
  EXPECT_GE(picture, 0) << prefix;
  EXPECT_GT(ready, picture) << prefix;
}

// Every status from the machine's start to the picture's end, at the
// machine's own pace: READY comes only after the picture, never while the
// program autostarts; and so once more when it is run again over its
// picture, which stays in the machine's memory until its reset.
TEST_F(MachineHands, TheStatusSaysReadyOnlyAfterThePicture) {
  EXPECT_EQ(failure("desktop_rerun"), "");
  expect_ready_after_picture(*shown_, "desktop.statuses");
  EXPECT_EQ(value("desktop.rerun.ready"), "The machine is at READY: type RUN to show the picture again.");
  // Run again: from the start to the picture, never READY.
  std::vector<std::string> again;
  for (int i = 0; shown_->count("desktop.again." + std::to_string(i) + ".text") != 0; ++i) {
    again.push_back(value("desktop.again." + std::to_string(i) + ".text"));
  }
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front(), "Running: the program loads and runs.");
  EXPECT_TRUE(starts(again.back(), "The picture is up")) << again.back();
  for (const std::string& text : again) EXPECT_FALSE(has(text, "READY")) << text;
}

// On a phone, a tap on the machine's screen gives the keys to the text
// field over it, and what the phone's keyboard types there (text without
// key codes, a word composed, Enter) loads the directory, lists it, loads
// the second picture and runs it.
TEST_F(MachineHands, APhonesKeyboardTypesLoadLinesThatLoad) {
  EXPECT_EQ(failure("phone_typing"), "");
  EXPECT_EQ(value("phone.typing.tapped"), "machine-typing");
  EXPECT_TRUE(has(value("phone.typing.listing"), "LIST / 0 \"PICTURES")) << value("phone.typing.listing");
  EXPECT_TRUE(has(value("phone.typing.listing"), "\"A\"")) << value("phone.typing.listing");
  EXPECT_EQ(value("phone.typing.second"), "B");
  // A second later, still up: Enter was one RETURN.
  EXPECT_EQ(value("phone.typing.picture"), "picture");
}

// The keys without a character, as buttons a finger can hit; RUN/STOP's
// ends a picture and RETURN's enters a line; the panel speaks of them,
// not of a PC's keys.
TEST_F(MachineHands, ThePhoneHasTheKeysWithoutACharacterAsButtons) {
  EXPECT_EQ(failure("phone_buttons"), "");
  const std::vector<std::string> keys = {"RUN/STOP", "RESTORE", "RETURN", "INST/DEL", "Cursor left", "Cursor up",
                                         "Cursor down", "Cursor right", "F1", "F3", "F5", "F7"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string at = "phone.buttons.keys." + std::to_string(i);
    EXPECT_EQ(value(at + ".name"), keys[i]);
    EXPECT_GE(number(at + ".width"), 44) << keys[i];
    EXPECT_GE(number(at + ".height"), 44) << keys[i];
  }
  const std::string words = value("phone.buttons.words");
  EXPECT_TRUE(has(words, "Tap its screen for your keyboard")) << words;
  for (const char* pc : {"Esc", "Page Up", "arrow keys", "Backspace"}) EXPECT_FALSE(has(words, pc)) << pc << ": " << words;
  EXPECT_TRUE(has(value("phone.buttons.picture_status"), "Tap RUN/STOP")) << value("phone.buttons.picture_status");
  EXPECT_TRUE(starts(value("phone.buttons.stopped"), "The machine is at READY")) << value("phone.buttons.stopped");
  EXPECT_TRUE(starts(value("phone.buttons.ended"), "The machine is at READY")) << value("phone.buttons.ended");
}

TEST_F(MachineHands, ReadableByEveryone) {
  const auto text_of = [](const fs::path& file) {
    const testing::bytes content = testing::read_file(file);
    return std::string(content.begin(), content.end());
  };
  testing::driver_json axe = testing::read_driver_json(folder_->path() / "out" / "axe.json");
  EXPECT_FALSE(axe.empty());
  EXPECT_EQ(testing::axe_violations(axe), std::vector<std::string>{}) << axe;
  EXPECT_EQ(text_of(folder_->path() / "out" / "console.txt"), "");
}

}  // namespace
}  // namespace tilecast
