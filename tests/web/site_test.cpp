// The site as its users meet it once published (drive_site.mjs): served
// under a path prefix by a plain static server, installable, kept for
// offline use after one visit that ran the machine, sent photos from the
// system's share sheet, sharing its files where the browser can, offering a
// new version without forcing it; and make web-serve's server sending the
// site compressed, with validators. `make web-test` builds the page and runs
// these.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emulator/c64_run.h"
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

// The frames drive_site.mjs saved of one run of the machine.
constexpr int kFrames = 10;
constexpr int kKeyFrames = 50;

class Site : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::temp_folder();
    const fs::path& dir = folder_->path();
    fs::copy_file(TILECAST_EXAMPLE_PHOTO, dir / "grace_hopper.jpg");
    testing::write_file(dir / "other.jpg", testing::make_jpeg(testing::sized_recipe(640, 480)));
    testing::tool_run run;
    run.args = {"node", std::string(TILECAST_WEB_TESTS) + "/drive_site.mjs", testing::web_site(),
                (dir / "out").string(), (dir / "grace_hopper.jpg").string(), (dir / "other.jpg").string()};
    drive_ = new testing::tool_result(testing::run_tool("/usr/bin/env", run));
    shown_ = new std::map<std::string, std::string>(testing::read_flat_json(dir / "out" / "result.json"));
  }

  static const std::string& value(const std::string& key) { return (*shown_)[key]; }
  static bytes out(const std::string& name) { return testing::read_file(folder_->path() / "out" / name); }

  // The command line's program for the photo as it is.
  static bytes native_program() {
    return testing::run_tool(TILECAST_EXECUTABLE, testing::read_file(folder_->path() / "grace_hopper.jpg")).out;
  }

  // The frames of a run of the machine in OUTDIR/`name`: those with the
  // picture up, then those from a key typed on its screen.
  static testing::c64_run captured(const std::string& name) {
    testing::c64_run run;
    char file[32];
    for (int i = 0; i < kFrames + kKeyFrames; ++i) {
      std::snprintf(file, sizeof file, "%s-%03d.png", i < kFrames ? "frame" : "key", i < kFrames ? i : i - kFrames);
      run.shots.push_back(testing::read_png(out(name + "/" + file)));
      (i < kFrames ? run.picture : run.after_key).push_back(i);
    }
    return run;
  }

  static inline testing::temp_folder* folder_ = nullptr;
  static inline testing::tool_result* drive_ = nullptr;
  static inline std::map<std::string, std::string>* shown_ = nullptr;
};

TEST_F(Site, TheDriverRanThrough) {
  EXPECT_EQ(drive_->status, 0) << drive_->err;
  EXPECT_EQ(value("failure"), "") << drive_->err;
  const bytes console = testing::read_file(folder_->path() / "out" / "console.txt");
  EXPECT_EQ(std::string(console.begin(), console.end()), "");
}

// Under /tilecast/ of a server that knows nothing of the site, the page
// converts (the command line's program, byte for byte) and runs the machine;
// nothing it, its worker, its service worker or its manifest asks for lies
// outside the prefix.
TEST_F(Site, WorksUnderAPathPrefixOfAPlainServer) {
  EXPECT_EQ(value("first.all_absolute"), "");
  EXPECT_EQ(value("first.as_is"), "grace_hopper.prg");
  EXPECT_TRUE(out("first.prg") == native_program());
  const testing::display_check check = testing::check_display(native_program(), testing::kModels[0], captured("c64-first"));
  EXPECT_EQ(check.fault, "") << check.sequence;
}

// Chromium finds the manifest at the prefix and the page installable.
TEST_F(Site, ChromiumCanInstallIt) {
  EXPECT_EQ(value("first.manifest_url").substr(value("first.manifest_url").find("/tilecast/")),
            "/tilecast/manifest.webmanifest");
  EXPECT_EQ(value("first.manifest_errors"), "");
  EXPECT_EQ(value("first.installability_errors"), "");
}

// The core (6.8 MB) is fetched when the machine first runs, not on the first
// visit; a later visit, with the browser's own cache emptied, runs the
// machine without fetching it.
TEST_F(Site, TheCoreIsFetchedOnceOnTheFirstRun) {
  EXPECT_EQ(value("first.core_before_run"), "");
  EXPECT_EQ(value("first.core_on_run"), "true");
  EXPECT_EQ(value("first.caches.core_kept"), "true");
  EXPECT_EQ(value("later.core_requests"), "");
  // The photo prepared, as the page does by default.
  const testing::display_check check =
      testing::check_display(out("first-prepared.prg"), testing::kModels[0], captured("c64-later"));
  EXPECT_EQ(check.fault, "") << check.sequence;
}

// The machine run on a page its service worker does not answer (reloaded
// past it): the worker keeps the core then all the same, and a later visit
// does not fetch it.
TEST_F(Site, TheCoreIsKeptWhenTheMachineRanPastTheServiceWorker) {
  EXPECT_EQ(value("bypassed.answered"), "false");
  EXPECT_EQ(value("bypassed.later_core_requests"), "");
}

// With the network off and the server gone, a reload shows the page, the
// photo converts to the same bytes as online (prepared and as it is) and
// the machine runs it.
TEST_F(Site, WorksOfflineAfterOneVisit) {
  EXPECT_EQ(value("offline.online"), "false");
  EXPECT_EQ(value("offline.requests"), "");
  EXPECT_EQ(value("offline.prepared"), "grace_hopper.prg");
  EXPECT_FALSE(out("first-prepared.prg").empty());
  EXPECT_TRUE(out("offline-prepared.prg") == out("first-prepared.prg"));
  EXPECT_TRUE(out("offline.prg") == native_program());
  const testing::display_check check = testing::check_display(native_program(), testing::kModels[0], captured("c64-offline"));
  EXPECT_EQ(check.fault, "") << check.sequence;
}

// Two photos posted to the share target, as the share sheet sends them:
// both join the list, in order, the first in view, converted as if chosen;
// the address keeps nothing of the share, so that a reload takes nothing
// again and nothing waits in the cache.
TEST_F(Site, PhotosSharedToThePageArriveAsIfChosen) {
  EXPECT_EQ(value("shared.method"), "POST");
  EXPECT_EQ(value("shared.enctype"), "multipart/form-data");
  EXPECT_EQ(value("shared.photos"), "grace_hopper.jpg converted, other.jpg converted");
  EXPECT_EQ(value("shared.state"), "converted");
  EXPECT_EQ(value("shared.download"), "grace_hopper.prg");
  EXPECT_TRUE(out("shared.prg") == out("first-prepared.prg"));
  EXPECT_EQ(value("shared.address"), "");
  EXPECT_EQ(value("shared.after_reload"), "0");
  EXPECT_EQ(value("shared.caches.shared"), "0");
}

// A new version of the site is offered in both tabs; the tab in use goes on
// as it was, and the tab whose button was pressed reloads into the new
// version: the old version's cache is gone, the core's kept, not fetched.
TEST_F(Site, ANewVersionIsOfferedNotForced) {
  EXPECT_NE(value("update.words").find("new version"), std::string::npos) << value("update.words");
  EXPECT_EQ(value("update.offered_in_working_tab"), "true");
  EXPECT_EQ(value("update.working_tab_reloaded"), "false");
  EXPECT_EQ(value("update.working_tab_photo"), "grace_hopper.jpg converted");
  EXPECT_EQ(value("update.offer_after_reload"), "false");
  EXPECT_FALSE(value("update.before").empty());
  EXPECT_EQ(value("update.after.page"), value("update.before") + "next");
  EXPECT_EQ(value("update.after.core"), value("first.caches.core"));
  EXPECT_EQ(value("update.after.core_kept"), "true");
  EXPECT_EQ(value("update.core_requests"), "");
}

// The offer reads in both colour schemes (axe-core finds nothing).
TEST_F(Site, TheOfferIsReadableByEveryone) {
  testing::driver_json reports = testing::read_driver_json(folder_->path() / "out" / "axe.json");
  ASSERT_FALSE(reports.empty()) << reports;
  EXPECT_EQ(testing::axe_violations(reports), std::vector<std::string>{}) << reports;
}

// Where the browser can share files, Share hands over the program and the
// disk, named and byte for byte as their downloads; where it cannot (this
// Chromium), only Download is shown.
TEST_F(Site, ShareHandsOverTheProgramAndTheDisk) {
  EXPECT_EQ(value("first.share_shown"), "false");
  EXPECT_EQ(value("share_out.share-out.prg"), "grace_hopper.prg");
  EXPECT_TRUE(out("share-out.prg") == native_program());
  EXPECT_EQ(value("share_out.share-out.d64"), "pictures.d64");
  EXPECT_FALSE(out("downloaded.d64").empty());
  EXPECT_TRUE(out("share-out.d64") == out("downloaded.d64"));
}

// make web-serve's server: the core, the page's scripts and the page in
// gzip when asked for it (the same bytes once unpacked), a picture as it
// is; each answered 304, without a body, for its ETag or its date.
TEST_F(Site, WebServeSendsCompressedWithValidators) {
  struct served_case {
    const char* file;
    bool compressed;
  };
  const served_case cases[] = {
      {"core/vice_x64sc_libretro.wasm", true}, {"core/vice_x64sc_libretro.js", true},
      {"base/page.mjs", true}, {"index.html", true}, {"icons/icon-192.png", false},
  };
  for (const served_case& c : cases) {
    const std::string at = std::string("wire.") + c.file;
    const std::string size = value(at + ".bytes");
    EXPECT_EQ(value(at + ".plain"), "200 identity " + size) << c.file;
    EXPECT_EQ(value(at + ".plain_same"), "true") << c.file;
    const std::string gzip = value(at + ".gzip");
    if (c.compressed) {
      EXPECT_EQ(gzip.rfind("200 gzip ", 0), 0u) << c.file << ": " << gzip;
      EXPECT_LT(std::stol(gzip.substr(gzip.rfind(' ') + 1)), std::stol(size) * 2 / 3) << c.file << ": " << gzip;
      EXPECT_EQ(value(at + ".vary"), "Accept-Encoding") << c.file;
    } else {
      EXPECT_EQ(gzip, "200 identity " + size) << c.file;
    }
    EXPECT_EQ(value(at + ".gzip_same"), "true") << c.file;
    EXPECT_EQ(value(at + ".by_tag"), "304 0") << c.file;
    EXPECT_EQ(value(at + ".by_date"), "304 0") << c.file;
  }
}

// make web-zip's zip: the site as it is built, every file byte for byte
// under tilecast-site-VERSION/, with the notes on serving it and tilecast's
// licence beside the licences the site carries.
TEST(SiteZip, HoldsTheSiteWithItsLicencesAndNotes) {
  const char* given = std::getenv("TILECAST_WEB_ZIP");
  const std::string zip = given != nullptr ? given : TILECAST_WEB_ZIP_DEFAULT;
  const std::string name = "tilecast-site-" TILECAST_VERSION;
  EXPECT_EQ(fs::path(zip).filename().string(), name + ".zip");
  const std::string top = name + "/";
  const auto unzip = [&zip](std::vector<std::string> args) {
    testing::tool_run run;
    run.args = {"unzip"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.args.insert(run.args.begin() + 2, zip);
    return testing::run_tool("/usr/bin/env", run);
  };
  const testing::tool_result listing = unzip({"-Z1"});
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::set<std::string> names;
  const std::string text(listing.out.begin(), listing.out.end());
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    names.insert(text.substr(at, end - at));
  }
  std::set<std::string> expected = {top + "README.txt", top + "LICENSE.txt"};
  const fs::path site = testing::web_site();
  for (const auto& entry : fs::recursive_directory_iterator(site)) {
    if (entry.is_regular_file()) expected.insert(top + fs::relative(entry.path(), site).string());
  }
  EXPECT_EQ(names, expected);
  for (const char* file : {"licences/tilecast.txt", "licences/libjpeg-turbo.txt", "core/license.txt",
                           "service_worker.js", "core/vice_x64sc_libretro.wasm"}) {
    EXPECT_TRUE(unzip({"-p", top + file}).out == testing::read_file(site / file)) << file;
  }
  EXPECT_TRUE(unzip({"-p", top + "LICENSE.txt"}).out == testing::read_file(TILECAST_LICENSE_FILE));
  EXPECT_TRUE(unzip({"-p", top + "README.txt"}).out == testing::read_file(TILECAST_WEB_ZIP_README));
}

}  // namespace
}  // namespace tilecast
