// The emulated machine's frames on the display: over three seconds of a
// picture on headless Chromium's 60 Hz, each refresh shows one new machine
// frame, or the page shows the two latest mixed; on a processor too slow
// for that pace the page mixes them half and half and says why
// (drive_pace.mjs drives it). `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/files.h"
#include "support/run_tool.h"
#include "web/driver_json.h"
#include "web/web_site.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class MachinePace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    testing::tool_run run;
    run.args = {"node", TILECAST_WEB_TESTS "/drive_pace.mjs", testing::web_site(), (folder_->path() / "out").string(),
                TILECAST_EXAMPLE_PHOTO};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", run));
    const fs::path result = folder_->path() / "out" / "result.json";
    shown_ = new std::map<std::string, std::string>(
        fs::exists(result) ? testing::read_flat_json(result) : std::map<std::string, std::string>{});
  }

  static const std::string& value(const std::string& key) { return (*shown_)[key]; }
  static double number(const std::string& key) {
    const std::string& text = value(key);
    return text.empty() || text == "null" ? -1 : std::strtod(text.c_str(), nullptr);
  }
  static std::string drive_output() { return drive_->err; }

  static inline testing::temp_folder* folder_ = nullptr;
  static inline testing::tool_result* drive_ = nullptr;
  static inline std::map<std::string, std::string>* shown_ = nullptr;
};

// The premise: the browser gives the page a display of 50 to 75 Hz, where
// the machine steps a frame at every refresh.
TEST_F(MachinePace, HeadlessChromiumRefreshesAt60Hz) {
  EXPECT_NEAR(number("browser_hz"), 60, 2) << drive_output();
}

// No refresh of those three seconds goes without a new frame, and none
// shows two, unless the page shows the mix then.
TEST_F(MachinePace, EachRefreshShowsANewFrameOrTheMix) {
  ASSERT_GE(number("watched"), 180) << drive_output();
  EXPECT_EQ(value("faults"), "0") << value("first_faults");
  // Paced, the page says the pace in words; mixed, why.
  if (value("paced.mode") == "paced") {
    EXPECT_EQ(value("paced.every"), "1");
    EXPECT_TRUE(has(value("paced.words"), "a frame at each refresh")) << value("paced.words");
  } else {
    EXPECT_EQ(value("paced.mode"), "mixed");
    EXPECT_TRUE(has(value("paced.words"), "shown mixed")) << value("paced.words");
  }
}

// Slowed eight times, the machine's frames cannot keep the display's
// pace: the screen shows the two latest frames, each pixel half of one and
// half of the other, and the panel says so.
TEST_F(MachinePace, ASlowDeviceShowsTheFramesMixedAndSaysSo) {
  ASSERT_EQ(value("slowed.mixed"), "true") << drive_output();
  EXPECT_EQ(value("slowed.mode"), "mixed");
  EXPECT_TRUE(has(value("slowed.words"), "shown mixed, as the eye sees them")) << value("slowed.words");
  EXPECT_FALSE(value("slowed.reason").empty());
  // The machine's frames hold the palette's colours; the mix many more,
  // each half of two of those.
  EXPECT_LE(number("paced_colours"), 16);
  EXPECT_GT(number("slowed.colours"), 2 * number("paced_colours"));
  EXPECT_GE(number("slowed.share_half_and_half"), 0.99);
}

}  // namespace
}  // namespace tilecast
