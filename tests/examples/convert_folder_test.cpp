// The folder script: every photo converted in parallel, perhaps prepared
// first, a failed one reported with its status and leaving no file behind,
// and no two photos made into one program.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/colour_photos.h"
#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/readme_commands.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

namespace fs = std::filesystem;
using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;
using testing::tool_result;

// The script finds tilecast on PATH, as an installed one would be.
tool_result run_script(std::vector<std::string> args) {
  // The argument list is taken by value so that callers can write it inline; it goes to the script
  // unchanged and in order, so a test controls where options stand.
  testing::tool_run run;
  run.args = std::move(args);
  // The folder of the built tool comes first on the search path, ahead of an installed tilecast,
  // and the old path follows it so that the other programs in it can still be found.
  run.env = {"PATH=" + fs::path(TILECAST_EXECUTABLE).parent_path().string() + ":" +
             std::getenv("PATH")};
  return testing::run_tool(TILECAST_FOLDER_SCRIPT, run);
}

// Ends in a newline, so it can be the whole expected error output or be appended to a message
// line, as the refusal tests do. The help test puts a newline before it to require that it starts
// a line.
const std::string kUsage =
    "Usage: convert-folder.sh [--prepare] [--jobs N] PHOTOS [OUTPUT]\n";

// Builds a JPEG from the recipe's defaults, changing just the size and kind. Tests that must tell
// programs apart give each photo its own size, so a program made from the wrong photo can be
// noticed.
bytes photo(int width, int height, jpeg_kind kind = jpeg_kind::colour) {
  jpeg_recipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.kind = kind;
  return testing::make_jpeg(recipe);
}

// Gives the program to expect from the script by running the tool directly on the same bytes.
// Status and messages are dropped, so this also works for a photo that converts with a warning,
// such as the one cut short.
bytes converted(const bytes& jpeg) { return testing::run_tool(TILECAST_EXECUTABLE, jpeg).out; }

// Splits error output into lines without regard to order, because photos converted in parallel may
// report in any order. A multiset keeps duplicates, so a message printed twice does not pass for
// one printed once.
std::multiset<std::string> lines_of(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

TEST(ConvertFolder, ConvertsTheGoodPhotosAndReportsTheBadOne) {
  testing::temp_folder root;
  const fs::path photos = root.path() / "photos";
  const fs::path output = root.path() / "out";
  fs::create_directory(photos);
  fs::create_directory(output);

  const bytes whole = photo(400, 260);
  // The names cover what a shell script can trip over: capitals in the ending, a space, and a
  // leading dash that could be taken for an option. The photo cut to half its bytes must draw a
  // warning and still count as converted.
  const std::map<std::string, bytes> good = {
      {"beach.jpg", whole},
      {"my photo.JPEG", photo(100, 80, jpeg_kind::greyscale)},
      {"-dash.jpeg", photo(330, 210)},
      {"cut short.jpg", bytes(whole.begin(), whole.begin() + whole.size() / 2)},
  };
  for (const auto& [name, content] : good) testing::write_file(photos / name, content);
  // The first two bytes, t and h, are the 0x74 and 0x68 that the expected message names.
  const std::string not_jpeg = "this is no JPEG\n";
  testing::write_file(photos / "broken.jpg", bytes(not_jpeg.begin(), not_jpeg.end()));
  // The same bytes under an ending that is no photo's must be passed over in silence. That is why
  // the summary says 1 of 5: the four good photos and broken.jpg.
  testing::write_file(photos / "notes.txt", bytes(not_jpeg.begin(), not_jpeg.end()));
  // An earlier conversion's file of the same name survives a failed one.
  const bytes older = {1, 2, 3};
  testing::write_file(output / "broken.prg", older);

  const tool_result result = run_script({photos.string(), output.string()});
  // Status 1 means the script ran but a photo failed; arguments it refuses give 2.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(lines_of(result.err), (std::multiset<std::string>{
                                      "broken.jpg: Not a JPEG file: starts with 0x74 0x68",
                                      "cut short.jpg: Premature end of JPEG file",
                                      "convert-folder.sh: 1 of 5 photos failed:",
                                      "broken.jpg: exit status 255",
                                  }))
      << result.err;
  // The comparison above ignores order, so this one requires the summary to come last, after all
  // the messages from the conversions.
  EXPECT_TRUE(result.err.ends_with("failed:\nbroken.jpg: exit status 255\n")) << result.err;

  // Comparing the whole set of names also catches a temporary file left behind. The broken.prg in
  // it is the older file written above, whose content is checked below.
  EXPECT_EQ(testing::folder_names(output),
            (std::set<std::string>{"beach.prg", "my photo.prg", "-dash.prg", "cut short.prg",
                                   "broken.prg"}));
  for (const auto& [name, content] : good) {
    // Cuts at the last dot, so "my photo.JPEG" becomes "my photo.prg".
    const std::string program = name.substr(0, name.rfind('.')) + ".prg";
    EXPECT_EQ(testing::read_file(output / program), converted(content)) << program;
  }
  EXPECT_EQ(testing::read_file(output / "broken.prg"), older);
  // Four good photos, broken.jpg and notes.txt: six names, as before the run.
  EXPECT_EQ(testing::folder_names(photos).size(), good.size() + 2) << "the photos folder changed";
}

TEST(ConvertFolder, ManyPhotosInTheirOwnFolder) {
  testing::temp_folder photos;
  std::map<std::string, bytes> programs;
  for (int i = 0; i < 12; ++i) {
    // Sizes grow from 200 by 150 to 607 by 403, so each photo differs from the others and a mix-up
    // between parallel jobs can show in the comparison below.
    const bytes jpeg = photo(200 + 37 * i, 150 + 23 * i);
    const std::string stem = "photo" + std::to_string(i);
    testing::write_file(photos.path() / (stem + ".jpg"), jpeg);
    programs[stem + ".prg"] = converted(jpeg);
  }
  // With no output folder given, the programs go beside the photos.
  const tool_result result = run_script({photos.path().string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Twelve photos and twelve programs.
  EXPECT_EQ(testing::folder_names(photos.path()).size(), 24u) << "a stray file was left";
  for (const auto& [name, program] : programs) {
    EXPECT_EQ(testing::read_file(photos.path() / name), program) << name;
  }
}

TEST(ConvertFolder, RefusesWhatItCannotWorkOn) {
  testing::temp_folder empty;
  const std::string folder = empty.path().string();
  // One call with its exact outcome. Status 2 stands for arguments the script will not accept, 1
  // for a folder in which it finds nothing to convert.
  struct refusal {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // The script's own path serves as something that exists but is no folder. The single temporary
  // folder stays empty throughout, so it also serves the cases with nothing to convert.
  const refusal refusals[] = {
      {{}, 2, kUsage},
      {{folder + "/missing"}, 2, "convert-folder.sh: the photos' folder " + folder + "/missing does not exist\n"},
      {{folder + "/missing", folder}, 2, "convert-folder.sh: the photos' folder " + folder + "/missing does not exist\n"},
      {{TILECAST_FOLDER_SCRIPT, folder}, 2, std::string("convert-folder.sh: ") + TILECAST_FOLDER_SCRIPT + " is not a folder\n"},
      {{folder, TILECAST_FOLDER_SCRIPT}, 2, std::string("convert-folder.sh: ") + TILECAST_FOLDER_SCRIPT + " is not a folder\n"},
      // Nothing to convert: the missing output folder is not made.
      {{folder, folder + "/missing"}, 1, "convert-folder.sh: no .jpg or .jpeg file in " + folder + "\n"},
      {{"--prepare"}, 2, kUsage},
      {{folder, "--prepare"}, 2, "convert-folder.sh: options come before PHOTOS: --prepare\n" + kUsage},
      {{"--jobs", "0", folder}, 2, "convert-folder.sh: --jobs takes a whole number from 1, not '0'\n" + kUsage},
      {{"--jobs=x", folder}, 2, "convert-folder.sh: --jobs takes a whole number from 1, not 'x'\n" + kUsage},
      {{"--jobs"}, 2, "convert-folder.sh: --jobs needs a value\n" + kUsage},
      {{"--quick", folder}, 2, "convert-folder.sh: unknown option --quick\n" + kUsage},
      {{folder}, 1, "convert-folder.sh: no .jpg or .jpeg file in " + folder + "\n"},
      {{"--prepare", folder}, 1,
       "convert-folder.sh: no picture prepare.sh reads (.jpg .jpeg .heic .heif .avif .png .webp .gif .tif .tiff .bmp) in " +
           folder + "\n"},
  };
  for (const refusal& r : refusals) {
    const tool_result result = run_script(r.args);
    EXPECT_EQ(result.status, r.status) << r.err;
    EXPECT_EQ(result.err, r.err);
  }
  // Checked after all the cases: none may have left a file or made the output folder it named.
  EXPECT_TRUE(testing::folder_names(empty.path()).empty());
}

// README's line names an output folder that a first run has not made yet.
TEST(ConvertFolder, MakesAMissingOutputFolder) {
  testing::temp_folder root;
  const fs::path photos = root.path() / "photos";
  fs::create_directory(photos);
  const bytes jpeg = photo(90, 60);
  testing::write_file(photos / "a.jpg", jpeg);
  // Two levels are absent, c64 and pictures, so the script has to make the parent as well.
  const fs::path output = root.path() / "c64" / "pictures";
  const tool_result made = run_script({photos.string(), output.string()});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_EQ(testing::read_file(output / "a.prg"), converted(jpeg));
  EXPECT_EQ(testing::folder_names(output), std::set<std::string>{"a.prg"});

  // One that cannot be made is named, with the system's reason.
  const std::string under_a_file = (photos / "a.jpg" / "out").string();
  // A path that leads through a regular file cannot be made whatever the user's rights, so this
  // refusal is the same for root, which a write-protected folder would not ensure.
  const tool_result refused = run_script({photos.string(), under_a_file});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "convert-folder.sh: cannot make the output folder " + under_a_file + ": Not a directory\n");
  // No a.prg beside the photo: the script gave up before converting, and did not fall back to the
  // photos' folder.
  EXPECT_EQ(testing::folder_names(photos), std::set<std::string>{"a.jpg"});
}

TEST(ConvertFolder, KeepsTheFirstOfTwoPhotosThatWouldMakeOneProgram) {
  testing::temp_folder photos;
  // Two photos share the stem a, three share b, and c stands alone, so three of the six must be
  // refused. All sizes differ, so the content of a.prg and b.prg shows which photo won. Among the
  // b names, b.JPEG sorts before b.Jpg because P comes before p.
  const std::map<std::string, bytes> files = {
      {"a.jpeg", photo(100, 60)},  {"a.jpg", photo(200, 120)},  {"b.JPEG", photo(300, 180)},
      {"b.jpg", photo(120, 240)},  {"b.Jpg", photo(60, 60)},    {"c.jpg", photo(64, 48)},
  };
  for (const auto& [name, content] : files) testing::write_file(photos.path() / name, content);

  const tool_result result = run_script({photos.path().string()});
  EXPECT_EQ(result.status, 1);
  // In byte order capitals come first, and .jpeg before .jpg.
  EXPECT_EQ(result.err,
            "convert-folder.sh: 3 of 6 photos failed:\n"
            "a.jpg: would overwrite a.prg, the program of a.jpeg\n"
            "b.Jpg: would overwrite b.prg, the program of b.JPEG\n"
            "b.jpg: would overwrite b.prg, the program of b.JPEG\n");
  EXPECT_EQ(testing::read_file(photos.path() / "a.prg"), converted(files.at("a.jpeg")));
  EXPECT_EQ(testing::read_file(photos.path() / "b.prg"), converted(files.at("b.JPEG")));
  EXPECT_EQ(testing::read_file(photos.path() / "c.prg"), converted(files.at("c.jpg")));
  // Six photos and one program for each of the three stems make nine names.
  EXPECT_EQ(testing::folder_names(photos.path()).size(), files.size() + 3) << "a stray file";
}

// --help says what the script does, on standard output; --jobs takes its
// value either way.
TEST(ConvertFolder, HelpAndJobs) {
  for (const char* help : {"-h", "--help"}) {
    const tool_result result = run_script({help});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    // The tool's output is held as bytes; a string is needed for the text searches.
    const std::string text(result.out.begin(), result.out.end());
    EXPECT_TRUE(text.starts_with("Converts every .jpg and .jpeg photo in PHOTOS")) << text;
    EXPECT_NE(text.find("\n" + kUsage), std::string::npos) << text;
  }
  testing::temp_folder photos;
  const bytes jpeg = photo(90, 60);
  testing::write_file(photos.path() / "a.jpg", jpeg);
  testing::write_file(photos.path() / "b.jpg", jpeg);
  // The first element spells out its type because the list's element type is deduced from it; the
  // bare braces of the second could not supply one.
  for (const std::vector<std::string>& jobs : {std::vector<std::string>{"--jobs", "1"}, {"--jobs=2"}}) {
    std::vector<std::string> args = jobs;
    // The folder goes last, since options after PHOTOS are refused.
    args.push_back(photos.path().string());
    const tool_result result = run_script(args);
    EXPECT_EQ(result.status, 0) << jobs[0] << ": " << result.err;
    // b.jpg is the second photo by name, so its program shows that a single job goes on past the
    // first one.
    EXPECT_EQ(testing::read_file(photos.path() / "b.prg"), converted(jpeg));
    // Removed so that the next round has to write it again and cannot pass on the file left by
    // this one.
    fs::remove(photos.path() / "b.prg");
  }
}

// Right after `make demo`, before Install: no tilecast on the PATH, the one
// built in the repository beside the script.
TEST(ConvertFolder, TakesTheBuildBesideItWithoutOneOnThePath) {
  testing::temp_folder root;
  fs::create_directory(root.path() / "examples");
  // A copy, so that the build folder beside the script is the one in this temporary folder, which
  // the test can take away again.
  fs::copy_file(TILECAST_FOLDER_SCRIPT, root.path() / "examples" / "convert-folder.sh");
  fs::create_directory_symlink(fs::path(TILECAST_EXECUTABLE).parent_path(), root.path() / "build");
  fs::create_directory(root.path() / "photos");
  const bytes jpeg = photo(90, 60);
  testing::write_file(root.path() / "photos" / "a.jpg", jpeg);
  testing::tool_run run;
  // After -c and the command, "sh" fills $0 and the folder becomes $1, which keeps its path out of
  // the quoted command. The script is called by a relative path, and the error expected below
  // shows it as examples/../build.
  run.args = {"-c", "cd \"$1\" && examples/convert-folder.sh photos", "sh", root.path().string()};
  run.env = {"PATH=" + testing::path_without_tilecast()};
  const tool_result result = testing::run_tool("/bin/sh", run);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(testing::read_file(root.path() / "photos" / "a.prg"), converted(jpeg));

  // Removes the symbolic link itself; the real build folder it points to is untouched. The same
  // run is then repeated with no tilecast to be found in either place.
  fs::remove(root.path() / "build");
  const tool_result without = testing::run_tool("/bin/sh", run);
  EXPECT_EQ(without.status, 2);
  EXPECT_EQ(without.err, "convert-folder.sh: tilecast is neither on PATH nor built in examples/../build\n");
}

// Runs prepare.sh alone on one photo and returns the JPEG it writes to its output, which is what
// the folder script should pass on to tilecast. A failure is not reported here, so callers check
// for an empty result before comparing.
bytes prepared(const fs::path& photo) {
  return testing::run_tool(TILECAST_PREPARE_SCRIPT, {}, {photo.string()}).out;
}

TEST(ConvertFolder, PreparesEachPhotoFirstWhenAsked) {
  testing::temp_folder root;
  const fs::path photos = root.path() / "photos";
  const fs::path output = root.path() / "out";
  fs::create_directory(photos);
  fs::create_directory(output);
  // Exif orientation 6 asks for a quarter turn clockwise on display, so converting this photo with
  // and without preparation must give different programs.
  jpeg_recipe sideways = testing::sized_recipe(100, 160);
  sideways.orientation = 6;
  const std::map<std::string, bytes> good = {
      {"portrait.jpg", photo(512, 600)},
      {"-sideways.jpeg", testing::make_jpeg(sideways)},
      {"small one.JPG", photo(100, 90, jpeg_kind::greyscale)},
  };
  for (const auto& [name, content] : good) testing::write_file(photos / name, content);
  const std::string not_jpeg = "this is no JPEG\n";
  testing::write_file(photos / "broken.jpg", bytes(not_jpeg.begin(), not_jpeg.end()));

  const tool_result result = run_script({"--prepare", photos.string(), output.string()});
  EXPECT_EQ(result.status, 1);
  // Looks for one line among the messages instead of comparing them all, so other output from the
  // run does not matter.
  EXPECT_TRUE(lines_of(result.err).contains("broken.jpg: prepare.sh: cannot read the size of " +
                                            (photos / "broken.jpg").string()))
      << result.err;
  // The summary names prepare.sh as the step that failed, where a failure of the conversion gives
  // a bare exit status.
  EXPECT_TRUE(result.err.ends_with("convert-folder.sh: 1 of 4 photos failed:\n"
                                   "broken.jpg: prepare.sh exit status 1\n"))
      << result.err;

  EXPECT_EQ(testing::folder_names(output),
            (std::set<std::string>{"portrait.prg", "-sideways.prg", "small one.prg"}));
  for (const auto& [name, content] : good) {
    const bytes jpeg = prepared(photos / name);
    ASSERT_FALSE(jpeg.empty()) << name;
    const std::string program = name.substr(0, name.rfind('.')) + ".prg";
    EXPECT_EQ(testing::read_file(output / program), converted(jpeg)) << program;
    // Shows that preparation really took place: a script that ignored --prepare would produce this
    // program. It holds just for photos that preparation changes, so a new entry in the list must
    // be one of those.
    EXPECT_NE(testing::read_file(output / program), converted(content)) << program;
  }
  EXPECT_EQ(testing::folder_names(photos).size(), good.size() + 1) << "the photos folder changed";
}

// Pictures of other kinds in `folder`, made from JPEGs: a phone's HEIC by
// libheif's encoder, the rest by ImageMagick. Each name's ending says its kind.
void write_pictures(const fs::path& folder, const std::vector<std::string>& names) {
  // Numbers the temporary sources and also sets their sizes, so the pictures differ: the first is
  // 300 by 200, the eighth 580 by 410.
  int n = 0;
  for (const std::string& name : names) {
    // The source lies in the same folder as the pictures and is deleted after each one, because
    // the tests count the files there.
    const fs::path jpeg = folder / (".source" + std::to_string(n) + ".jpg");
    testing::write_file(jpeg, photo(300 + 40 * n, 200 + 30 * n));
    ++n;
    std::string ending = name.substr(name.rfind('.') + 1);
    // The cast matters: tolower is undefined for negative values other than EOF, which a plain
    // char can hold.
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == "heic" || ending == "heif" || ending == "avif") {
      // The encoder is started through env, which finds it on PATH. One option has to stand in
      // this place for either kind, so the HEIF endings get a quality where AVIF gets its switch.
      const tool_result made = testing::run_tool(
          "/usr/bin/env", {}, {"heif-enc", ending == "avif" ? "--avif" : "--quality=90", jpeg.string(), "--output",
                               (folder / name).string()});
      // A failed ASSERT returns from this function alone, which must be void for it; the test that
      // called goes on.
      ASSERT_EQ(made.status, 0) << name << ": " << made.err;
    } else {
      // The prefix, as in "png:", tells ImageMagick the format outright, in lower case whatever
      // the case of the file's ending.
      ASSERT_EQ(testing::magick({jpeg.string(), ending + ":" + (folder / name).string()}), "") << name;
    }
    fs::remove(jpeg);
  }
}

// A phone's folder: HEIC photos and PNG screenshots, any case. With
// --prepare every picture prepare.sh reads becomes its program.
TEST(ConvertFolder, PreparesEveryPictureItReads) {
  testing::temp_folder root;
  const fs::path photos = root.path() / "photos";
  fs::create_directory(photos);
  const std::vector<std::string> names = {"IMG_0001.HEIC", "IMG_0002.heic", "Screenshot 1.PNG", "screen.png",
                                          "clip.AVIF", "still.heif", "scan.TIF", "logo.webp"};
  write_pictures(photos, names);
  const tool_result result = run_script({"--prepare", photos.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  for (const std::string& name : names) {
    const bytes jpeg = prepared(photos / name);
    ASSERT_FALSE(jpeg.empty()) << name;
    const fs::path program = photos / (name.substr(0, name.rfind('.')) + ".prg");
    EXPECT_EQ(testing::read_file(program), converted(jpeg)) << name;
  }
  // Eight pictures and their eight programs.
  EXPECT_EQ(testing::folder_names(photos).size(), 2 * names.size()) << "a stray file";
}

// Without --prepare only the JPEGs are converted, and the rest are named in
// one line: none is left out without a word.
TEST(ConvertFolder, NamesThePicturesItLeavesForPrepare) {
  testing::temp_folder mixed;
  write_pictures(mixed.path(), {"IMG_0001.HEIC", "b.png", "c.GIF"});
  const bytes jpeg = photo(120, 80);
  testing::write_file(mixed.path() / "a.jpg", jpeg);
  testing::write_file(mixed.path() / "notes.txt", testing::text_bytes("no picture\n"));
  const tool_result result = run_script({mixed.path().string()});
  // Leaving pictures for --prepare is no failure: the status stays 0 as long as the JPEGs convert.
  // The line on stderr counts three, so notes.txt must not be taken for a picture.
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "convert-folder.sh: 3 left for --prepare, which converts them too: IMG_0001.HEIC, b.png, c.GIF\n");
  EXPECT_EQ(testing::read_file(mixed.path() / "a.prg"), converted(jpeg));
  // Three pictures, a.jpg and notes.txt were there before, which makes five.
  EXPECT_EQ(testing::folder_names(mixed.path()).size(), 6u) << "only a.prg is new";

  // With no JPEG at all the same notice comes first, so the user learns of --prepare before
  // reading that there is nothing to convert, and the status is 1.
  testing::temp_folder phone;
  write_pictures(phone.path(), {"IMG_0001.HEIC"});
  const tool_result none = run_script({phone.path().string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "convert-folder.sh: 1 left for --prepare, which converts them too: IMG_0001.HEIC\n"
                      "convert-folder.sh: no .jpg or .jpeg file in " + phone.path().string() + "\n");
}

}  // namespace
}  // namespace tilecast
