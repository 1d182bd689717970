#include "support/colour_difference.h"

#include <cmath>

namespace tilecast::testing {
namespace {

// An sRGB sample without its transfer curve: light in proportion, 0 to 1.
double linear(std::uint8_t v) {
  const double s = v / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// CIELAB's cube root, with the straight piece near black.
double lab_curve(double t) {
  constexpr double kEpsilon = 216.0 / 24389.0;
  constexpr double kKappa = 24389.0 / 27.0;
  return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16) / 116;
}

}  // namespace

std::array<double, 3> srgb_to_lab(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const double lr = linear(r), lg = linear(g), lb = linear(b);
  // sRGB's primaries to CIE XYZ, and its white, D65.
  const double x = 0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb;
  const double y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
  const double z = 0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb;
  const double fx = lab_curve(x / 0.95047), fy = lab_curve(y), fz = lab_curve(z / 1.08883);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double mean_delta_e(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty() || a.size() % 3 != 0) return -1;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); i += 3) {
    const std::array<double, 3> p = srgb_to_lab(a[i], a[i + 1], a[i + 2]);
    const std::array<double, 3> q = srgb_to_lab(b[i], b[i + 1], b[i + 2]);
    sum += std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
  }
  return sum / static_cast<double>(a.size() / 3);
}

}  // namespace tilecast::testing
