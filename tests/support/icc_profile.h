// Colour profiles written by the tests themselves, for colour spaces that no
// Debian package ships a profile of.
#ifndef TILECAST_TESTS_SUPPORT_ICC_PROFILE_H_
#define TILECAST_TESTS_SUPPORT_ICC_PROFILE_H_

#include <cstdint>
#include <vector>

namespace tilecast::testing {

// Display P3, the colour space of an iPhone's photos and of many screens:
// the primaries of DCI-P3 with D65 white and sRGB's transfer curve, as an
// ICC version 2 display profile (matrix and curves), which lcms and the
// browsers' colour engines read alike.
std::vector<std::uint8_t> display_p3_profile();

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_ICC_PROFILE_H_
