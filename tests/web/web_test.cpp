// The web page against the native programs: its WebAssembly converter must
// give the native converter's bytes, messages and status for every input,
// and the page in headless Chromium must show what tilecast-view draws,
// offer what tilecast writes, and run it on the emulated C64 as the file says.
// `make web-test` builds the page and runs these.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/memory_layout.h"
#include "emulator/c64_run.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/png_reader.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;
using testing::tool_result;
using testing::tool_run;

std::string site() {
  const char* dir = std::getenv("TILECAST_WEB_SITE");
  return dir != nullptr ? dir : TILECAST_WEB_SITE_DEFAULT;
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
  run.args = {"node", TILECAST_WEB_TESTS "/run_converter.mjs", site()};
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
  };
}

TEST(WasmConverter, SameAsNativeForEveryInputAndSwitch) {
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
  const std::string corpus = TILECAST_FUZZ_CORPUS;
  const std::string out = temp_dir();
  tool_run batch;
  batch.args = {"node", TILECAST_WEB_TESTS "/run_converter.mjs", site(), "--each", corpus, out, "-v"};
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

// The page, driven once in headless Chromium with four files dropped on it
// in turn: the example photo (also run on the emulated C64), a text file, a
// CMYK JPEG and a few hundred bytes of progressive JPEG claiming 65500 by
// 65500 pixels.
class WebPage : public ::testing::Test {
 protected:
  static constexpr int kFrames = 10;
  static constexpr int kKeyFrames = 50;

  static void SetUpTestSuite() {
    dir_ = new std::string(temp_dir());
    write_file(*dir_ + "/notes.txt", {'a', ' ', 'n', 'o', 't', 'e', '\n'});
    write_file(*dir_ + "/print.jpg", testing::make_jpeg(testing::sized_recipe(120, 80, jpeg_kind::cmyk)));
    jpeg_recipe claim = testing::sized_recipe(8, 8);
    claim.progressive = true;
    write_file(*dir_ + "/claimed.jpg",
               testing::with_claimed_size(testing::make_jpeg(claim), 65500, 65500));
    tool_run drive;
    drive.args = {"node", TILECAST_WEB_TESTS "/drive_page.mjs", site(), *dir_ + "/out", "--c64", "0",
                  TILECAST_EXAMPLE_PHOTO, *dir_ + "/notes.txt", *dir_ + "/print.jpg",
                  *dir_ + "/claimed.jpg"};
    drive_ = new tool_result(testing::run_tool("/usr/bin/env", drive));
    if (const char* screenshot = std::getenv("TILECAST_WEB_SCREENSHOT")) {
      write_file(screenshot, testing::read_file(*dir_ + "/out/page.png"));
    }
  }

  static void TearDownTestSuite() {
    if (std::getenv("TILECAST_KEEP_CAPTURES") == nullptr) {
      EXPECT_EQ(std::system(("rm -rf '" + *dir_ + "'").c_str()), 0);
    } else {
      std::fprintf(stderr, "the page's results are kept in %s\n", dir_->c_str());
    }
    delete dir_;
    delete drive_;
  }

  void SetUp() override { ASSERT_EQ(drive_->status, 0) << drive_->err; }

  // What the page showed for the nth file.
  static std::string result(int n) { return read_text(out(n) + "/result.json"); }
  static std::string out(int n) { return *dir_ + "/out/" + std::to_string(n); }

  static bytes native_program() {
    return testing::run_tool(TILECAST_EXECUTABLE, testing::read_file(TILECAST_EXAMPLE_PHOTO)).out;
  }

  static std::string* dir_;
  static tool_result* drive_;
};

std::string* WebPage::dir_ = nullptr;
tool_result* WebPage::drive_ = nullptr;

TEST_F(WebPage, DownloadIsTheNativeProgram) {
  EXPECT_NE(result(0).find("\"state\": \"converted\""), std::string::npos) << result(0);
  EXPECT_NE(result(0).find("\"download_name\": \"grace_hopper.prg\""), std::string::npos) << result(0);
  const bytes download = testing::read_file(out(0) + "/download.prg");
  ASSERT_EQ(download.size(), kProgramFileSize);
  EXPECT_TRUE(download == native_program());
}

TEST_F(WebPage, PreviewIsWhatTheViewerDraws) {
  const bytes program = native_program();
  for (const char* frame : {"mix", "a", "b"}) {
    const tool_result view =
        testing::run_tool(TILECAST_VIEW_EXECUTABLE, program, {"--scale", "1", "--frame", frame});
    ASSERT_EQ(view.status, 0) << view.err;
    const testing::png_picture expected = testing::read_png(view.out);
    const testing::png_picture shown = testing::read_png(testing::read_file(out(0) + "/" + frame + ".png"));
    ASSERT_EQ(shown.width, 320) << frame;
    ASSERT_EQ(shown.height, 200) << frame;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.rgb.size(); ++i) differing += shown.rgb[i] != expected.rgb[i];
    EXPECT_EQ(differing, 0u) << frame << ": samples that differ from tilecast-view's";
  }
}

TEST_F(WebPage, BadFilesAreExplainedAndOfferNothing) {
  struct bad_file {
    int n;
    const char* what;
    const char* explanation;  // part of the page's words for it
  };
  const bad_file cases[] = {
      {1, "text file", "This file is not a JPEG photo."},
      {2, "CMYK JPEG", "stores its colours as CMYK"},
      {3, "claimed 65500 by 65500", "The photo claims to be far larger than it is"},
  };
  for (const bad_file& c : cases) {
    const std::string shown = result(c.n);
    EXPECT_NE(shown.find("\"state\": \"refused\""), std::string::npos) << c.what << ": " << shown;
    EXPECT_NE(shown.find(c.explanation), std::string::npos) << c.what << ": " << shown;
    EXPECT_NE(shown.find("\"download_shown\": false"), std::string::npos) << c.what << ": " << shown;
    EXPECT_NE(shown.find("\"run_shown\": false"), std::string::npos) << c.what << ": " << shown;
    EXPECT_FALSE(std::ifstream(out(c.n) + "/download.prg").good()) << c.what;
  }
}

// The page's emulator runs the C64 PAL model in real time; its frames are
// held to the same rules as the emulator test's (every frame exactly frame A
// or B, no frame three times in a row, the key ends the display).
TEST_F(WebPage, EmulatorShowsTheFramesOfTheFile) {
  testing::c64_run run;
  char file[32];
  for (int i = 0; i < kFrames + kKeyFrames; ++i) {
    std::snprintf(file, sizeof file, i < kFrames ? "frame-%03d.png" : "key-%03d.png",
                  i < kFrames ? i : i - kFrames);
    run.shots.push_back(testing::read_png(testing::read_file(*dir_ + "/out/c64/" + file)));
    (i < kFrames ? run.picture : run.after_key).push_back(i);
  }
  const testing::display_check check =
      testing::check_display(native_program(), testing::kModels[0], run);
  EXPECT_EQ(check.fault, "") << check.sequence;
}

TEST_F(WebPage, NoConsoleErrors) { EXPECT_EQ(read_text(*dir_ + "/out/console.txt"), ""); }

}  // namespace
}  // namespace tilecast
