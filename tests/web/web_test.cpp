// The web page against the native programs: its WebAssembly converter must
// give the native converter's bytes, messages and status for every input,
// and the page in headless Chromium must show what tilecast-view draws,
// offer what tilecast writes, and run it on the emulated C64 as the file says.
// `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "output/memory_layout.h"
#include "emulator/c64_run.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/png_reader.h"
#include "support/run_tool.h"
#include "support/source_versions.h"
#include "web/page_results.h"
#include "web/web_site.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;
using testing::tool_result;
using testing::tool_run;

// libjpeg-turbo's versions on both sides, for the messages of the tests that
// hold the page to the native programs' results.
std::string source_record() {
  const char* record = std::getenv("TILECAST_WEB_SOURCES");
  return record != nullptr ? record : TILECAST_WEB_SOURCES_DEFAULT;
}

std::string library_sources() {
  return testing::describe_sources(testing::read_source_versions(source_record()), "page's build");
}

std::string read_text(const std::string& path) {
  const bytes content = testing::read_file(path);
  return std::string(content.begin(), content.end());
}

void write_file(const std::string& path, const bytes& content) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

std::string temp_dir() {
  char dir_template[] = "/tmp/tilecast-web-XXXXXX";
  return mkdtemp(dir_template);
}

// The WebAssembly converter, run in node the way the shell runs the native one.
tool_result run_wasm(const bytes& input, const std::vector<std::string>& args) {
  tool_run run;
  run.args = {"node", TILECAST_WEB_TESTS "/run_converter.mjs", testing::web_site()};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.input = input;
  return testing::run_tool("/usr/bin/env", run);
}

// libjpeg-turbo's SIMD code, which the native library runs, and its C code,
// the only code a WebAssembly build has, differ where the coefficients leave
// the range that any encoder writes: damaged and fuzzed data. Told to use its
// C code, the native library must give every byte the page gives.
tool_result run_native(const bytes& input, const std::vector<std::string>& args, bool c_code,
                       std::uint64_t address_space_limit = 0) {
  tool_run run;
  run.args = args;
  run.input = input;
  if (c_code) run.env = {"JSIMD_FORCENONE=1"};
  run.address_space_limit = address_space_limit;
  return testing::run_tool(TILECAST_EXECUTABLE, run);
}

// Standard error without the background colour, which follows the pixels.
std::string without_background(std::string err) {
  const std::size_t at = err.find("got bkg ");
  if (at == std::string::npos) return err;
  return err.erase(at + 8, err.find('\n', at) - (at + 8));
}

// `same_pixels` false: only the status and the messages, bar the background.
void expect_same_run(const tool_result& wasm, const tool_result& native, const std::string& name,
                     bool same_pixels = true) {
  EXPECT_EQ(wasm.status, native.status) << name << "\nwasm: " << wasm.err << "\nnative: " << native.err;
  if (same_pixels) {
    EXPECT_EQ(wasm.err, native.err) << name;
    EXPECT_TRUE(wasm.out == native.out) << name << ": standard output differs (" << wasm.out.size()
                                        << " bytes against " << native.out.size() << ")";
  } else {
    EXPECT_EQ(without_background(wasm.err), without_background(native.err)) << name;
    EXPECT_EQ(wasm.out.size(), native.out.size()) << name;
  }
}

bytes prefix(const bytes& b, std::size_t n) { return bytes(b.begin(), b.begin() + std::min(n, b.size())); }

struct input_case {
  std::string name;
  bytes input;
  bool intact = true;  // false: damaged, the SIMD code may decode it otherwise
};

// Every kind of picture the decoder meets, and the ways a file goes wrong.
std::vector<input_case> converter_inputs() {
  jpeg_recipe progressive = testing::sized_recipe(330, 210);
  progressive.progressive = true;
  jpeg_recipe arithmetic = testing::sized_recipe(200, 120);
  arithmetic.arithmetic = true;
  jpeg_recipe restarts = testing::sized_recipe(96, 64);
  restarts.restart_interval = 2;
  jpeg_recipe full_chroma = testing::sized_recipe(120, 90);
  full_chroma.full_chroma = true;
  jpeg_recipe rough = testing::sized_recipe(640, 480);
  rough.quality = 5;
  const bytes colour = testing::make_jpeg(testing::sized_recipe(640, 480));
  bytes too_wide = testing::make_jpeg(testing::sized_recipe(16, 16));
  for (std::size_t i = 0; i + 8 < too_wide.size(); ++i) {
    if (too_wide[i] == 0xFF && too_wide[i + 1] == 0xC0) {  // the frame header's width
      too_wide[i + 7] = 65501 >> 8;
      too_wide[i + 8] = 65501 & 0xFF;
      break;
    }
  }
  bytes followed = colour;
  followed.insert(followed.end(), 500, 0x5A);
  jpeg_recipe claim = testing::sized_recipe(8, 8);
  claim.progressive = true;
  const bytes claimed_progressive =
      testing::with_claimed_size(testing::make_jpeg(claim), 65500, 65500);
  claim.progressive = false;
  claim.scan_per_component = true;
  const bytes claimed_per_component =
      testing::with_claimed_size(testing::make_jpeg(claim), 65500, 65500);
  claim.scan_per_component = false;
  claim.arithmetic = true;
  const bytes claimed_arithmetic = testing::with_claimed_size(testing::make_jpeg(claim), 57368, 55551);
  claim.arithmetic = false;
  claim.progressive = true;
  const bytes repeated_scans =
      testing::with_claimed_size(testing::with_scans(testing::make_jpeg(claim), 5000), 4096, 4096);
  return {
      {"640x480 colour", colour},
      {"1x1", testing::make_jpeg(testing::sized_recipe(1, 1))},
      {"320x200, no scaling", testing::make_jpeg(testing::sized_recipe(320, 200))},
      {"321x200", testing::make_jpeg(testing::sized_recipe(321, 200))},
      {"320x201", testing::make_jpeg(testing::sized_recipe(320, 201))},
      {"wide strip", testing::make_jpeg(testing::sized_recipe(3000, 20))},
      {"tall strip", testing::make_jpeg(testing::sized_recipe(17, 1500))},
      {"greyscale", testing::make_jpeg(testing::sized_recipe(400, 300, jpeg_kind::greyscale))},
      {"stored as RGB", testing::make_jpeg(testing::sized_recipe(160, 100, jpeg_kind::rgb_stored))},
      {"progressive", testing::make_jpeg(progressive)},
      {"arithmetic", testing::make_jpeg(arithmetic)},
      {"restart markers", testing::make_jpeg(restarts)},
      {"no chroma subsampling", testing::make_jpeg(full_chroma)},
      {"quality 5", testing::make_jpeg(rough)},
      {"CMYK", testing::make_jpeg(testing::sized_recipe(64, 48, jpeg_kind::cmyk))},
      {"example photo", testing::read_file(TILECAST_EXAMPLE_PHOTO)},
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
      {"start marker alone", {0xFF, 0xD8}},
      {"cut inside the header", prefix(colour, 100)},
      {"cut inside the scan", prefix(colour, colour.size() * 2 / 3), false},
      {"followed by other bytes", followed},
      {"65501 pixels wide", too_wide},
      // A store of the picture's coefficients that the converter refuses.
      {"progressive, claimed 65500x65500", claimed_progressive},
      {"a scan per component, claimed 65500x65500", claimed_per_component},
      // Decoding work that the bytes cannot justify, refused on the way.
      {"arithmetic, claimed 57368x55551", claimed_arithmetic},
      {"progressive, 5000 scans, claimed 4096x4096", repeated_scans},
      {"progressive, 501 scans", testing::with_scans(testing::make_jpeg(claim), 501)},
  };
}

// The record the messages rest on: the library, the version built from and
// the one installed.
TEST(WasmConverter, RecordsItsLibrarysSourceVersion) {
  const std::vector<testing::library_source> sources = testing::read_source_versions(source_record());
  ASSERT_EQ(sources.size(), 1u) << library_sources();
  EXPECT_EQ(sources[0].package, "libjpeg-turbo");
}

TEST(WasmConverter, SameAsNativeForEveryInputAndSwitch) {
  SCOPED_TRACE(library_sources());
  const std::vector<std::vector<std::string>> switches = {{}, {"-v"}, {"-q"}};
  for (const input_case& c : converter_inputs()) {
    for (const std::vector<std::string>& args : switches) {
      const std::string name = c.name + (args.empty() ? "" : " " + args[0]);
      const tool_result wasm = run_wasm(c.input, args);
      expect_same_run(wasm, run_native(c.input, args, true), name + " (library's C code)");
      expect_same_run(wasm, run_native(c.input, args, false), name, c.intact);
    }
  }
}

TEST(WasmConverter, SameAsNativeForRefusedCommandLines) {
  SCOPED_TRACE(library_sources());
  const bytes photo = testing::make_jpeg(testing::sized_recipe(64, 48));
  const std::vector<std::vector<std::string>> command_lines = {
      {"-x"}, {"-vq"}, {""}, {"-v", "-q"}, {"--v"}};
  for (const std::vector<std::string>& args : command_lines) {
    expect_same_run(run_wasm(photo, args), run_native(photo, args, false),
                    "'" + args[0] + "'" + (args.size() > 1 ? " and more" : ""));
  }
}

// Every input the fuzzer kept, through both converters.
TEST(WasmConverter, SameAsNativeOnTheFuzzCorpus) {
  SCOPED_TRACE(library_sources());
  const std::string corpus = TILECAST_FUZZ_CORPUS;
  const std::string out = temp_dir();
  tool_run batch;
  batch.args = {"node", TILECAST_WEB_TESTS "/run_converter.mjs", testing::web_site(), "--each", corpus, out, "-v"};
  const tool_result wasm = testing::run_tool("/usr/bin/env", batch);
  ASSERT_EQ(wasm.status, 0) << wasm.err;

  DIR* dir = opendir(corpus.c_str());
  ASSERT_NE(dir, nullptr) << corpus;
  int files = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string name = entry->d_name;
    const bytes input = testing::read_file(corpus + "/" + name);
    tool_result from_wasm;
    from_wasm.status = std::atoi(read_text(out + "/" + name + ".status").c_str());
    from_wasm.err = read_text(out + "/" + name + ".err");
    from_wasm.out = testing::read_file(out + "/" + name + ".out");
    // As in the bad-input test: a guard should the converter's own ceiling
    // on the library's coefficient store ever fail.
    constexpr std::uint64_t kLimit = std::uint64_t{512} << 20;
    expect_same_run(from_wasm, run_native(input, {"-v"}, true, kLimit), name + " (library's C code)");
    expect_same_run(from_wasm, run_native(input, {"-v"}, false, kLimit), name, false);
    ++files;
  }
  closedir(dir);
  EXPECT_GT(files, 0);
  EXPECT_EQ(std::system(("rm -rf '" + out + "'").c_str()), 0);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the page's driver wrote into OUTDIR/`name`.
testing::driver_json driver_file(const std::string& path) { return testing::read_driver_json(path); }

// The files the page is given, in turn, at 1280 by 900: chosen in its file
// box, dropped on it or pasted, as a person would.
struct page_input {
  const char* how;  // "choose", "drop" or "paste"
  const char* name;
};
enum page_photo { kExample, kText, kCmyk, kEmpty, kCutHeader, kClaimed, kCutScan, kStrip, kBig, kPhotoCount };
constexpr std::array<page_input, kPhotoCount> kPageInputs = {{
    {"choose", "grace_hopper.jpg"},
    {"drop", "notes.txt"},
    {"drop", "print.jpg"},
    {"paste", "empty.jpg"},
    {"drop", "cut.jpg"},
    {"drop", "claimed.jpg"},
    {"drop", "cut-scan.jpg"},
    {"paste", "strip.jpg"},
    {"choose", "big.jpg"},
}};
constexpr int kRounds = 10;

// The page, driven once in headless Chromium with the files above: the
// example photo is also run on the emulated C64, the big photo, the last
// that converts, then ten times more, and the big photo overtaken by the
// example photo given at once after it; the example photo is given to the
// page at a phone's size too.
class WebPage : public ::testing::Test {
 protected:
  static constexpr int kFrames = 10;
  static constexpr int kKeyFrames = 50;

  static void SetUpTestSuite() {
    dir_ = new std::string(temp_dir());
    const bytes colour = testing::make_jpeg(testing::sized_recipe(640, 480));
    jpeg_recipe claim = testing::sized_recipe(8, 8);
    claim.progressive = true;
    const std::map<std::string, bytes> files = {
        {"grace_hopper.jpg", testing::read_file(TILECAST_EXAMPLE_PHOTO)},
        {"notes.txt", {'a', ' ', 'n', 'o', 't', 'e', '\n'}},
        {"print.jpg", testing::make_jpeg(testing::sized_recipe(120, 80, jpeg_kind::cmyk))},
        {"empty.jpg", {}},
        {"cut.jpg", prefix(colour, 100)},
        // A few hundred bytes of progressive JPEG claiming 65500 by 65500 pixels.
        {"claimed.jpg", testing::with_claimed_size(testing::make_jpeg(claim), 65500, 65500)},
        // Converted, with a warning.
        {"cut-scan.jpg", prefix(colour, colour.size() * 2 / 3)},
        // Shrunk to less than 1%: the converter says 0%.
        {"strip.jpg", testing::make_jpeg(testing::sized_recipe(40000, 16))},
        {"big.jpg", testing::make_jpeg(testing::sized_recipe(6000, 4000))},
    };
    for (const auto& [name, content] : files) write_file(*dir_ + "/" + name, content);
    tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_page.mjs", testing::web_site(), *dir_ + "/out",
                  "--c64", std::to_string(kExample), "--rounds", std::to_string(kRounds),
                  "--overtake", std::to_string(kBig) + "," + std::to_string(kExample),
                  "--phone", std::to_string(kExample)};
    for (const page_input& input : kPageInputs) {
      drive.args.push_back(std::string(input.how) + ":" + *dir_ + "/" + input.name);
    }
    drive_ = new tool_result(testing::run_tool("/usr/bin/env", drive));
    if (const char* screenshot = std::getenv("TILECAST_WEB_SCREENSHOT")) {
      write_file(screenshot, testing::read_file(*dir_ + "/out/page.png"));
    }
  }

  static void TearDownTestSuite() {
    // A run that ended early keeps what it saved (a lost state's screen and status).
    if (std::getenv("TILECAST_KEEP_CAPTURES") == nullptr && drive_->status == 0) {
      EXPECT_EQ(std::system(("rm -rf '" + *dir_ + "'").c_str()), 0);
    } else {
      std::fprintf(stderr, "the page's results are kept in %s\n", dir_->c_str());
    }
    delete dir_;
    delete drive_;
  }

  void SetUp() override { ASSERT_EQ(drive_->status, 0) << drive_->err; }

  // What the page showed for the nth file.
  static testing::driver_json result(int n) { return driver_file(out(n) + "/result.json"); }
  static std::string out(int n) { return *dir_ + "/out/" + std::to_string(n); }
  static std::string out(const std::string& name) { return *dir_ + "/out/" + name; }

  static bytes native_program(int n = kExample) {
    return testing::run_tool(TILECAST_EXECUTABLE,
                             testing::read_file(*dir_ + "/" + kPageInputs[n].name)).out;
  }

  // The frames of a capture in OUTDIR/`name`: `picture` frames with the
  // picture up, then those from a key press on.
  static testing::c64_run captured(const std::string& name, const char* picture = "frame") {
    testing::c64_run run;
    char file[32];
    for (int i = 0; i < kFrames + kKeyFrames; ++i) {
      std::snprintf(file, sizeof file, "%s-%03d.png", i < kFrames ? picture : "key",
                    i < kFrames ? i : i - kFrames);
      run.shots.push_back(testing::read_png(testing::read_file(out(name) + "/" + file)));
      (i < kFrames ? run.picture : run.after_key).push_back(i);
    }
    return run;
  }

  static std::string* dir_;
  static tool_result* drive_;
};

std::string* WebPage::dir_ = nullptr;
tool_result* WebPage::drive_ = nullptr;

TEST_F(WebPage, DownloadIsTheNativeProgram) {
  SCOPED_TRACE(library_sources());
  EXPECT_TRUE(testing::has_value(result(kExample), "state", "converted")) << result(kExample);
  EXPECT_TRUE(testing::has_value(result(kExample), "download_name", "grace_hopper.prg")) << result(kExample);
  const bytes download = testing::read_file(out(kExample) + "/download.prg");
  ASSERT_EQ(download.size(), kProgramFileSize);
  EXPECT_TRUE(download == native_program());
  EXPECT_TRUE(testing::read_file(out(kBig) + "/download.prg") == native_program(kBig));
}

TEST_F(WebPage, PreviewIsWhatTheViewerDraws) {
  SCOPED_TRACE(library_sources());
  const bytes program = native_program();
  for (const char* frame : {"mix", "a", "b"}) {
    const tool_result view =
        testing::run_tool(TILECAST_VIEW_EXECUTABLE, program, {"--scale", "1", "--frame", frame});
    ASSERT_EQ(view.status, 0) << view.err;
    const testing::png_picture expected = testing::read_png(view.out);
    const testing::png_picture shown = testing::read_png(testing::read_file(out(kExample) + "/" + frame + ".png"));
    ASSERT_EQ(shown.width, 320) << frame;
    ASSERT_EQ(shown.height, 200) << frame;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) differing += shown.rgb[i] != expected.rgb[i];
    EXPECT_EQ(differing, 0u) << frame << ": samples that differ from tilecast-view's";
  }
}

// A refused file offers nothing, and shows neither a broken picture nor the
// earlier photo's picture; where the browser cannot draw the file, a plain
// box stands in for it.
TEST_F(WebPage, BadFilesAreExplainedAndShowNoBrokenPicture) {
  struct bad_file {
    int n;
    const char* explanation;  // part of the page's words for it
    bool drawable;            // the browser can draw it as a picture
  };
  const bad_file cases[] = {
      {kText, "This file is not a JPEG photo.", false},
      {kCmyk, "stores its colours as CMYK", true},
      {kEmpty, "The file is empty.", false},
      {kCutHeader, "The file holds no picture.", false},
      {kClaimed, "The photo claims to be far larger than it is", false},
  };
  for (const bad_file& c : cases) {
    testing::driver_json shown = result(c.n);
    const char* name = kPageInputs[c.n].name;
    EXPECT_TRUE(testing::has_value(shown, "state", "refused")) << name << ": " << shown;
    EXPECT_TRUE(testing::any_text_has(shown, c.explanation)) << name << ": " << shown;
    EXPECT_TRUE(testing::has_value(shown, "broken_image", "false")) << name << ": " << shown;
    EXPECT_TRUE(testing::has_value(shown, "preview_shown", "false")) << name << ": " << shown;
    EXPECT_TRUE(testing::has_value(shown, "download_shown", "false")) << name << ": " << shown;
    EXPECT_TRUE(testing::has_value(shown, "run_shown", "false")) << name << ": " << shown;
    EXPECT_FALSE(std::ifstream(out(c.n) + "/download.prg").good()) << name;
    if (c.drawable) {
      EXPECT_TRUE(testing::has_value(shown, "photo_shown", "true")) << name << ": " << shown;
    } else {
      EXPECT_TRUE(testing::has_value(shown, "photo_shown", "false")) << name << ": " << shown;
      EXPECT_TRUE(shown["placeholder"].is_string()) << name << ": " << shown;
    }
  }
}

// However a file came (chosen, dropped, pasted), the page's text and its
// file box name it, and the download is named after it.
TEST_F(WebPage, NamesTheFileItWasGiven) {
  for (int n = 0; n < kPhotoCount; ++n) {
    testing::driver_json shown = result(n);
    const std::string name = kPageInputs[n].name;
    EXPECT_TRUE(testing::has_value(shown, "shown_name", name)) << kPageInputs[n].how << " " << name << ": " << shown;
    EXPECT_TRUE(testing::has_value(shown, "file_box_name", name)) << kPageInputs[n].how << " " << name << ": " << shown;
  }
  EXPECT_TRUE(testing::has_value(result(kStrip), "download_name", "strip.prg")) << result(kStrip);
  EXPECT_TRUE(testing::has_value(result(kBig), "download_name", "big.prg")) << result(kBig);
}

// The main thread only hands the photo over and draws: the converter and
// the viewer run in the page's worker, so that the page answers while a
// 6000 by 4000 photo converts on any machine. Checked by what each thread
// does, not by how long it waits (bench/web_page.sh prints the stalls):
// from a photo's choice to its preview the main thread decodes and encodes
// nothing and compiles none of the worker's modules, and the worker is sent
// the conversion and answers it; the worker fetched the converter and the
// viewer, and the main thread, in the whole run, compiled or fetched only
// the emulator's core.
TEST_F(WebPage, ConvertsInTheWorkerNotOnTheMainThread) {
  for (int n = 0; n < kPhotoCount; ++n) {
    testing::driver_json shown = result(n);
    if (shown["state"] != "converted") continue;
    std::printf("%s: %.0f ms from choice to preview, longest stall of the main thread %.1f ms (figures)\n",
                kPageInputs[n].name, testing::number_of(shown["preview_ms"]), testing::number_of(shown["max_stall_ms"]));
    EXPECT_EQ(testing::heavy_main_thread_work(shown["main_thread_work"]), std::vector<std::string>{})
        << kPageInputs[n].name << ": " << shown;
    EXPECT_EQ(testing::jobs_answered(shown["worker_jobs"], "convert"), 1) << kPageInputs[n].name << ": " << shown;
  }
  EXPECT_TRUE(testing::has_value(result(kBig), "state", "converted")) << result(kBig);
  testing::driver_json threads = driver_file(out("threads.json"));
  // By the first preview the worker had the converter and the viewer (the
  // encoder, which a photo as it is does not need, may still be on its way).
  const std::vector<std::string> worker_fetched = testing::json_list(threads["after_first_photo"]["workers_fetched"]);
  for (const char* file : {"tilecast.wasm", "tilecast_view.wasm"}) {
    EXPECT_NE(std::find(worker_fetched.begin(), worker_fetched.end(), file), worker_fetched.end())
        << file << "\n" << threads;
  }
  for (const char* key : {"main_thread_wasm", "main_thread_fetched"}) {
    for (const std::string& file : testing::json_list(threads["whole_run"][key])) {
      EXPECT_TRUE(testing::main_thread_may_load(file)) << key << ": " << file << "\n" << threads;
    }
  }
}

// The latest photo wins: given at once after the big one, the example
// photo's is the picture shown and offered.
TEST_F(WebPage, LatestPhotoWins) {
  testing::driver_json shown = driver_file(out("overtaken.json"));
  EXPECT_TRUE(testing::has_value(shown, "state", "converted")) << shown;
  EXPECT_TRUE(testing::has_value(shown, "shown_name", "grace_hopper.jpg")) << shown;
  EXPECT_TRUE(testing::has_value(shown, "download_name", "grace_hopper.prg")) << shown;
  EXPECT_TRUE(testing::read_file(out("overtaken.prg")) == native_program());
}

// The page's emulator runs the C64 PAL model in real time; its frames are
// held to the same rules as the emulator test's (every frame exactly frame A
// or B, no frame three times in a row, the key typed on its screen ends the
// display).
TEST_F(WebPage, EmulatorShowsTheFramesOfTheFile) {
  SCOPED_TRACE(library_sources());
  const testing::display_check check =
      testing::check_display(native_program(), testing::kModels[0], captured("c64"));
  EXPECT_EQ(check.fault, "") << check.sequence;
}

// ArrowDown in the Scale box changes the scale and leaves the machine's
// picture up; a key typed while nothing on the page has focus, or "Press a
// key", ends it.
TEST_F(WebPage, KeysGoWhereTheUserIs) {
  EXPECT_EQ(driver_file(out("c64/machine.json"))["scale_after_arrow"], "3") << driver_file(out("c64/machine.json"));
  const testing::display_check still =
      testing::check_display(native_program(), testing::kModels[0], captured("c64", "still"));
  EXPECT_EQ(still.fault, "") << "after ArrowDown in the Scale box: " << still.sequence;
  for (const char* capture : {"c64-idle", "c64-button"}) {
    const testing::display_check check =
        testing::check_display(native_program(kBig), testing::kModels[0], captured(capture));
    EXPECT_EQ(check.fault, "") << capture << ": " << check.sequence;
  }
}

// At 1280 by 900 the machine's screen and its controls are in view together;
// focus is on its screen while it runs and back on Run after Close. While
// it starts, the page shows each step: the core fetched, compiled, started.
TEST_F(WebPage, MachineControlsStayInViewAndCloseGivesFocusBack) {
  testing::driver_json where = driver_file(out("c64/machine.json"));
  for (const char* in_view : {"screen_in_view", "close_in_view", "press_key_in_view"}) {
    EXPECT_EQ(where[in_view], true) << in_view << " in " << where;
  }
  EXPECT_EQ(where["focus_on_run"], "canvas") << where;
  EXPECT_EQ(where["focus_after_close"], "run") << where;
  EXPECT_EQ(testing::texts_of(where["start_steps"]),
            (std::vector<std::string>{"fetching", "compiling", "starting", "running"})) << where;
  std::printf("longest main-thread stall from Run to the machine's tenth frame: %.0f ms\n",
              testing::number_of(where["start_stall_ms"]));
}

// Ten rounds of Run and Close: the page keeps one machine, the second and
// later programs run on it (the captures above are of the last two rounds), and
// the renderer holds no more than it did after the first round, give or take
// 100 MB. The console's check below sees no WebGL context warning.
// The margin is of memory, not of time, and holds on a slow machine: each
// round waits for the machine's start and frames, and garbage is collected
// before the renderer is measured, so a slow round holds no more than a
// quick one. Measured, the renderer moves by under 15 MB from round to
// round, and one machine costs it about 75 MB: a page that kept each
// round's machine would hold 150 MB more by the third round.
TEST_F(WebPage, EmulatorLeavesNothingBehind) {
  testing::driver_json memory = driver_file(out("memory.json"));
  const std::vector<double> rounds = testing::numbers_of(memory["rounds_rss_bytes"]);
  ASSERT_EQ(rounds.size(), static_cast<std::size_t>(kRounds)) << memory;
  std::printf("renderer after each round (MB):");
  for (const double bytes : rounds) std::printf(" %.0f", bytes / 1048576);
  std::printf("\n");
  for (std::size_t i = 1; i < rounds.size(); ++i) {
    EXPECT_LE(rounds[i] - rounds[0], 100.0 * 1048576) << "round " << i + 1 << "\n" << memory;
  }
}

// Words for every size: a picture shrunk below 1% is not said to be shrunk
// to 0%; on a phone the preview keeps its own pixels at every scale and
// scrolls sideways in its box, never the page.
TEST_F(WebPage, WordsAndPreviewForEverySize) {
  testing::driver_json strip = result(kStrip);
  EXPECT_TRUE(testing::any_text_has(strip, "It is shrunk to less than 1% of its size")) << strip;
  EXPECT_FALSE(testing::any_text_has(strip, " 0%")) << strip;
  testing::driver_json phone = driver_file(out("phone.json"));
  for (int scale = 1; scale <= 4; ++scale) {
    testing::driver_json& fit = phone[std::to_string(scale)];
    ASSERT_TRUE(fit.is_object()) << phone;
    // As many CSS pixels high as its own, as wide as a PAL screen shows it.
    EXPECT_NEAR(testing::number_of(fit["css_width"]), 200.0 * scale * 1.4984, 0.5) << fit;
    EXPECT_EQ(fit["box_scrolls"], scale != 1) << fit;
    EXPECT_EQ(fit["page_scrolls"], false) << fit;
  }
}

// axe-core finds nothing wrong after each file, converted (with a warning
// too) or refused, while the machine runs and on a phone, in the light and
// the dark scheme.
TEST_F(WebPage, ReadableByEveryone) {
  testing::driver_json reports = driver_file(out("axe.json"));
  std::size_t clean = 0;
  for (testing::driver_json& report : reports) clean += report["violations"].empty();
  EXPECT_EQ(reports.size(), 2u * (kPhotoCount + 2)) << reports;
  EXPECT_TRUE(testing::any_text_has(result(kCutScan), "warning: The file ends early")) << result(kCutScan);
  EXPECT_EQ(clean, reports.size()) << reports;
}

// The footer links to the licences of all the site serves, and the site
// serves them: the project's own, libjpeg-turbo's (in the converter and
// viewer), lcms2's and the CMYK profile's (in the CMYK decoder) and the
// emulator core's.
TEST_F(WebPage, ServesTheLicences) {
  testing::driver_json links = driver_file(out("licences.json"));
  struct licence {
    const char* href;
    const char* text;  // part of it
  };
  const licence licences[] = {
      {"licences/tilecast.txt", "MIT License"},
      {"licences/libjpeg-turbo.txt", "libjpeg-turbo Licenses"},
      {"licences/libjpeg-turbo-README.ijg.txt", "Independent JPEG Group"},
      {"licences/lcms2.txt", "Little CMS"},
      {"licences/ghostscript-profiles.txt", "iccprofiles/*"},
      {"core/license.txt", "GNU GENERAL PUBLIC LICENSE"},
  };
  for (const licence& l : licences) {
    const auto link = std::find_if(links.begin(), links.end(),
                                   [&](testing::driver_json& served) { return served["href"] == l.href; });
    ASSERT_NE(link, links.end()) << l.href << " is not linked from the footer: " << links;
    EXPECT_EQ((*link)["status"], 200) << l.href;
    EXPECT_TRUE(has(read_text(out("served/") + l.href), l.text)) << l.href;
  }
  EXPECT_EQ(read_text(out("served/licences/tilecast.txt")), read_text(TILECAST_LICENSE_FILE));
}

// No console error, no WebGL context warning, no uncaught exception.
TEST_F(WebPage, NoConsoleErrors) { EXPECT_EQ(read_text(*dir_ + "/out/console.txt"), ""); }

}  // namespace
}  // namespace tilecast
