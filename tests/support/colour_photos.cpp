/*
 * Turns one sRGB photo into a JPEG for each of four colour spaces by running ImageMagick's
 * convert, and turns a failed run into readable text. The Display P3 profile has to be written
 * into the folder before the loop, because convert reads each profile from disk.
 */
#include "support/colour_photos.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/icc_profile.h"
#include "support/run_tool.h"

namespace tilecast::testing {

std::string magick(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"convert"};
  command.insert(command.end(), args.begin(), args.end());
  const tool_result result = run_tool("/usr/bin/env", {}, command);
  return result.status == 0 ? "" : "convert exit status " + std::to_string(result.status) + ": " + result.err;
}

std::vector<profiled_photo> profiled_photos(const std::filesystem::path& photo,
                                            const std::filesystem::path& folder) {
  // No Debian package has Display P3: the test writes it.
  const std::filesystem::path p3 = folder / "display-p3.icc";
  write_file(p3, display_p3_profile());
  const std::pair<const char*, std::filesystem::path> spaces[] = {
      {"Adobe RGB", kAdobeRgbProfile}, {"Display P3", p3}, {"ProPhoto RGB", kProPhotoProfile}, {"CMYK", kCmykProfile}};
  std::vector<profiled_photo> photos;
  for (const auto& [space, profile] : spaces) {
    const std::filesystem::path out = folder / (profile.stem().string() + ".jpg");
    // The photo carries no profile, so the first -profile only labels it as sRGB and the second
    // converts from that to the target. The intent and black point settings stand before the
    // second because they apply to the conversion it triggers.
    const std::string failure = magick({photo.string(), "-profile", kSrgbProfile, "-intent", "relative",
                                        "-black-point-compensation", "-profile", profile.string(), "-quality", "95",
                                        out.string()});
    // A failure is recorded without leaving the loop, so the result has an entry for each space
    // even where no JPEG was made.
    EXPECT_EQ(failure, "") << space;
    photos.push_back({space, out});
  }
  return photos;
}

}  // namespace tilecast::testing
