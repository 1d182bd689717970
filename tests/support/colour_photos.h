// A photo as people have it: in another colour space with its profile, or in
// another file format. Made from an sRGB JPEG by ImageMagick (its colour
// engine is lcms) with the profiles Debian ships, and one the tests write.
#ifndef TILECAST_TESTS_SUPPORT_COLOUR_PHOTOS_H_
#define TILECAST_TESTS_SUPPORT_COLOUR_PHOTOS_H_

#include <filesystem>
#include <string>
#include <vector>

namespace tilecast::testing {

// icc-profiles-free's sRGB, colord-data's camera spaces, and Ghostscript's
// CMYK for printing (libgs-common).
inline constexpr const char* kSrgbProfile = "/usr/share/color/icc/sRGB.icc";
inline constexpr const char* kAdobeRgbProfile = "/usr/share/color/icc/colord/AdobeRGB1998.icc";
inline constexpr const char* kProPhotoProfile = "/usr/share/color/icc/colord/ProPhotoRGB.icc";
inline constexpr const char* kCmykProfile = "/usr/share/color/icc/ghostscript/ps_cmyk.icc";
// Ghostscript's default CMYK, taken for a print file without a profile.
inline constexpr const char* kPrintCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

struct profiled_photo {
  std::string space;  // "Adobe RGB", "Display P3", "ProPhoto RGB", "CMYK"
  std::filesystem::path path;
};

// `photo` (sRGB, without a profile) converted into each of those colour
// spaces, relative colorimetric with black point compensation, as a JPEG of
// quality 95 that carries its profile, in `folder`. Fails the test that
// calls it if ImageMagick cannot make one.
std::vector<profiled_photo> profiled_photos(const std::filesystem::path& photo,
                                            const std::filesystem::path& folder);

// ImageMagick's `convert` with these arguments; "" on success, else what
// it said.
std::string magick(const std::vector<std::string>& args);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_COLOUR_PHOTOS_H_
