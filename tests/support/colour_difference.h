// How far apart two pictures' colours are, as the eye judges them: CIE
// 1976 colour difference in CIELAB, for 8-bit sRGB samples.
#ifndef TILECAST_TESTS_SUPPORT_COLOUR_DIFFERENCE_H_
#define TILECAST_TESTS_SUPPORT_COLOUR_DIFFERENCE_H_

#include <array>
#include <cstdint>
#include <vector>

namespace tilecast::testing {

// L*, a*, b* of an sRGB colour, under sRGB's own white (D65).
std::array<double, 3> srgb_to_lab(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The mean of ΔE*ab over the pixels of two pictures of the same size, each
// red, green, blue in turn; -1 if their sizes differ or they are empty.
double mean_delta_e(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_COLOUR_DIFFERENCE_H_
