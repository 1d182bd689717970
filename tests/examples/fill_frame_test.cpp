// The crop to the screen's shape under its older name: the preparing
// script's defaults, byte for byte, and nothing written for a bad photo.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"
#include "support/test_inputs.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::tool_result;

// Both scripts get the same file and no options, so any drift in crop, scaling or JPEG settings
// between them shows up as differing bytes.
TEST(FillFrame, IsThePreparingScriptWithItsDefaults) {
  testing::temp_folder folder;
  // Taller than 8:5, wider with an odd width, exactly 8:5, already the screen's size, and smaller
  // than the screen: 512x600 keeps 512 / 1.6 = 320 rows, while 100x90 has to be enlarged.
  const int sizes[][2] = {{512, 600}, {1001, 400}, {640, 400}, {320, 200}, {100, 90}};
  for (const auto& size : sizes) {
    const std::string name = std::to_string(size[0]) + "x" + std::to_string(size[1]);
    const auto path = folder.path() / (name + ".jpg");
    testing::write_file(path, testing::make_jpeg(testing::sized_recipe(size[0], size[1])));
    const tool_result filled = testing::run_tool(TILECAST_FILL_FRAME_SCRIPT, {}, {path.string()});
    const tool_result prepared = testing::run_tool(TILECAST_PREPARE_SCRIPT, {}, {path.string()});
    // Stops here on failure, since the decoding below needs a JPEG.
    ASSERT_EQ(filled.status, 0) << name << ": " << filled.err;
    EXPECT_EQ(filled.err, "") << name;
    int width = 0, height = 0;
    testing::decode_rgb(filled.out, &width, &height);
    EXPECT_EQ(width, 320) << name;
    EXPECT_EQ(height, 200) << name;
    EXPECT_EQ(filled.out, prepared.out) << name;
  }
}

TEST(FillFrame, WritesNothingForAFileThatIsNoPicture) {
  testing::temp_folder folder;
  const auto path = folder.path() / "notes.jpg";
  testing::write_file(path, testing::text_bytes("this is no JPEG\n"));
  // A text file, a missing file, no argument and one too many. The first entry spells out its type
  // because bare braces give the loop nothing to deduce it from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path.string()}, {(folder.path() / "missing.jpg").string()}, {},
        {path.string(), path.string()}}) {
    const tool_result result = testing::run_tool(TILECAST_FILL_FRAME_SCRIPT, {}, args);
    // Any failure status passes; the preparing script's own tests tell 1, for an unreadable
    // picture, from 2, for a bad command line.
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err, "");
    // Output is meant to be redirected into a file, where stray bytes would pass for a picture.
    EXPECT_TRUE(result.out.empty());
  }
}

// --help says what the script does in its own name, on standard output.
TEST(FillFrame, HelpSaysWhatItDoes) {
  for (const char* help : {"-h", "--help"}) {
    const tool_result result = testing::run_tool(TILECAST_FILL_FRAME_SCRIPT, {}, {help});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const std::string text(result.out.begin(), result.out.end());
    EXPECT_TRUE(text.starts_with("Cuts PHOTO to the screen's shape")) << text;
    EXPECT_TRUE(text.ends_with("Usage: fill-frame.sh PHOTO > CROPPED.jpg\n")) << text;
    // This is how the preparing script's usage line begins, so finding it would mean its help was
    // passed on unchanged.
    EXPECT_EQ(text.find("prepare.sh [--"), std::string::npos) << "answered in prepare.sh's name";
  }
}

}  // namespace
}  // namespace tilecast
