// The page's one worker, kept as a person keeps changing a big photo
// (drive_protocol.mjs): five tone changes in a row, "As it is" checked and
// unchecked and checked again, the preview's scale stepped, none waited
// for. None of them starts a new worker or instantiates a WebAssembly
// module again, and the picture shown is the latest change's. `make
// web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
using testing::driver_json;

constexpr int kRounds = 3;

class OneWorker : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    // 12 megapixels, with detail everywhere, as a camera's: its conversion
    // as it is takes long enough to be overtaken.
    testing::jpeg_recipe big = testing::sized_recipe(4000, 3000);
    big.pixel = [](int x, int y) {
      return testing::rgb{static_cast<std::uint8_t>(x / 16 + (x * y) % 7), static_cast<std::uint8_t>(y / 12),
                          static_cast<std::uint8_t>((x ^ y) & 0xFF)};
    };
    testing::write_file(folder_->path() / "big.jpg", testing::make_jpeg(big));
    testing::tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_protocol.mjs", testing::web_site(), out().string(),
                  (folder_->path() / "big.jpg").string(), std::to_string(kRounds)};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", drive));
    result_ = new driver_json(testing::read_driver_json(out() / "result.json"));
  }

  static void TearDownTestSuite() {
    delete result_;
    delete drive_;
    delete folder_;
  }

  void SetUp() override {
    ASSERT_EQ(drive_->status, 0) << std::string(drive_->err.begin(), drive_->err.end());
  }

  static fs::path out() { return folder_->path() / "out"; }
  static driver_json& result() { return *result_; }

  // Between `step`'s before and after: no worker more, as the browser saw
  // them and as the page's view counts them, and no module compiled or
  // instantiated again.
  static void expect_same_worker(driver_json step, const std::string& name) {
    driver_json& before = step["before"];
    driver_json& after = step["after"];
    EXPECT_EQ(after["workers_seen"], 1) << name << ": " << step.dump(2);
    EXPECT_EQ(after["worker"]["workers_started"], 1) << name << ": " << step.dump(2);
    EXPECT_EQ(after["worker"]["workers_ended"], 0) << name << ": " << step.dump(2);
    for (const char* count : {"compiled", "instantiated"}) {
      EXPECT_EQ(after["worker"][count], before["worker"][count]) << name << " " << count << ": " << step.dump(2);
    }
  }

  static inline testing::temp_folder* folder_ = nullptr;
  static inline testing::tool_result* drive_ = nullptr;
  static inline driver_json* result_ = nullptr;
};

TEST_F(OneWorker, FiveToneChangesInARowKeepTheWorkerAndItsModules) {
  ASSERT_EQ(result()["rounds"].size(), static_cast<std::size_t>(kRounds)) << result().dump(2);
  // The converter, its viewer, the JPEG encoder and the disk writer, each
  // compiled and instantiated once as the worker started.
  EXPECT_EQ(result()["shown"]["worker"]["instantiated"], 4) << result().dump(2);
  EXPECT_EQ(result()["shown"]["worker"]["compiled"], 4) << result().dump(2);
  std::vector<double> times;
  for (int round = 0; round < kRounds; ++round) {
    driver_json& step = result()["rounds"][round];
    expect_same_worker(step, "round " + std::to_string(round));
    // Every change sent as it was made; the last one's picture shown.
    EXPECT_EQ(testing::jobs_answered(step["jobs"], "prepare"), 5) << step.dump(2);
    EXPECT_EQ(step["contrast"], round % 2 ? "0" : "5") << step.dump(2);
    times.push_back(step["changes_to_picture_ms"].get<double>());
  }
  std::sort(times.begin(), times.end());
  std::printf("five tone changes in a row on a 12-megapixel photo: the last one's picture %.0f ms after the first "
              "(median of %d; %.0f to %.0f; a figure)\n",
              times[times.size() / 2], kRounds, times.front(), times.back());
}

TEST_F(OneWorker, AsItIsOvertakenKeepsTheWorker) {
  driver_json& step = result()["as_is"];
  expect_same_worker(step, "as it is");
  EXPECT_EQ(step["checked"], true) << step.dump(2);
  EXPECT_EQ(step["state"], "converted") << step.dump(2);
  std::printf("\"As it is\" checked, unchecked and checked again: its picture %.0f ms after the first (a figure)\n",
              testing::number_of(step["changes_to_picture_ms"]));
}

TEST_F(OneWorker, ScaleSteppedKeepsTheWorker) {
  driver_json& step = result()["scales"];
  expect_same_worker(step, "scales");
  EXPECT_GE(testing::jobs_answered(step["jobs"], "render"), 1) << step.dump(2);
}

TEST_F(OneWorker, NoConsoleErrors) {
  const testing::bytes console = testing::read_file(out() / "console.txt");
  EXPECT_EQ(std::string(console.begin(), console.end()), "");
}

}  // namespace
}  // namespace tilecast
