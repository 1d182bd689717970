#include "support/icc_profile.h"

#include <array>
#include <cmath>
#include <string>

namespace tilecast::testing {
namespace {

using bytes = std::vector<std::uint8_t>;
using vector3 = std::array<double, 3>;
using matrix3 = std::array<vector3, 3>;  // rows

vector3 times(const matrix3& m, const vector3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

matrix3 times(const matrix3& a, const matrix3& b) {
  matrix3 m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
  return m;
}

matrix3 inverse(const matrix3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  matrix3 inv{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // The cofactor of (c, r), over the determinant.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  }
  return inv;
}

vector3 xyz_of(double x, double y) { return {x / y, 1, (1 - x - y) / y}; }

// Where the red, green and blue primaries lie in XYZ (the matrix's columns),
// as seen under the D50 white that ICC profiles are connected through: the
// primaries scaled so that all three make the white, then carried from the
// colour space's white to D50 by Bradford's adaptation, as ICC asks.
matrix3 colorants_d50(const std::array<std::array<double, 2>, 3>& primaries, const std::array<double, 2>& white) {
  matrix3 m{};
  for (int c = 0; c < 3; ++c) {
    const vector3 p = xyz_of(primaries[c][0], primaries[c][1]);
    for (int r = 0; r < 3; ++r) m[r][c] = p[r];
  }
  const vector3 source_white = xyz_of(white[0], white[1]);
  const vector3 scale = times(inverse(m), source_white);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] *= scale[c];

  constexpr matrix3 kBradford = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
  const vector3 d50 = {0.9642, 1.0, 0.8249};
  const vector3 from = times(kBradford, source_white), to = times(kBradford, d50);
  matrix3 cone_scale{};
  for (int i = 0; i < 3; ++i) cone_scale[i][i] = to[i] / from[i];
  return times(times(inverse(kBradford), times(cone_scale, kBradford)), m);
}

void put32(bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put16(bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put_text(bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// ICC's s15Fixed16Number.
void put_fixed(bytes& out, double v) { put32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(v * 65536)))); }

bytes xyz_tag(const vector3& xyz) {
  bytes tag;
  put_text(tag, "XYZ ");
  put32(tag, 0);
  for (const double v : xyz) put_fixed(tag, v);
  return tag;
}

// sRGB's transfer curve, sampled, for the three channels.
bytes srgb_curve_tag() {
  constexpr int kPoints = 1024;
  bytes tag;
  put_text(tag, "curv");
  put32(tag, 0);
  put32(tag, kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double s = i / double(kPoints - 1);
    const double light = s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    put16(tag, static_cast<std::uint16_t>(std::lround(light * 65535)));
  }
  return tag;
}

// Version 2's textDescriptionType: ASCII, with empty Unicode and
// ScriptCode parts.
bytes description_tag(const std::string& text) {
  bytes tag;
  put_text(tag, "desc");
  put32(tag, 0);
  put32(tag, static_cast<std::uint32_t>(text.size() + 1));
  put_text(tag, text);
  tag.push_back(0);
  put32(tag, 0);  // Unicode language
  put32(tag, 0);  // Unicode count
  put16(tag, 0);  // ScriptCode code
  tag.push_back(0);  // ScriptCode count
  tag.insert(tag.end(), 67, 0);
  return tag;
}

bytes text_tag(const std::string& text) {
  bytes tag;
  put_text(tag, "text");
  put32(tag, 0);
  put_text(tag, text);
  tag.push_back(0);
  return tag;
}

struct tag {
  const char* signature;
  int data;  // index into the list of tag data; tags may share one
};

}  // namespace

std::vector<std::uint8_t> display_p3_profile() {
  const matrix3 colorants = colorants_d50({{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}}, {0.3127, 0.3290});
  const std::vector<bytes> data = {
      description_tag("Display P3 (tilecast's tests)"),
      text_tag("No copyright: written by tilecast's tests"),
      xyz_tag({0.9642, 1.0, 0.8249}),  // the media white, adapted to D50
      xyz_tag({colorants[0][0], colorants[1][0], colorants[2][0]}),
      xyz_tag({colorants[0][1], colorants[1][1], colorants[2][1]}),
      xyz_tag({colorants[0][2], colorants[1][2], colorants[2][2]}),
      srgb_curve_tag(),
  };
  const tag tags[] = {{"desc", 0}, {"cprt", 1}, {"wtpt", 2}, {"rXYZ", 3}, {"gXYZ", 4},
                      {"bXYZ", 5}, {"rTRC", 6}, {"gTRC", 6}, {"bTRC", 6}};
  constexpr std::size_t kHeaderSize = 128;
  const std::size_t table_size = 4 + 12 * std::size(tags);

  // Each tag's data at a multiple of four bytes.
  std::vector<std::size_t> offsets;
  std::size_t end = kHeaderSize + table_size;
  for (const bytes& d : data) {
    offsets.push_back(end);
    end += (d.size() + 3) / 4 * 4;
  }

  bytes profile;
  put32(profile, static_cast<std::uint32_t>(end));
  put32(profile, 0);           // no preferred colour engine
  put32(profile, 0x02100000);  // version 2.1
  put_text(profile, "mntrRGB XYZ ");
  for (const int v : {2024, 1, 1, 0, 0, 0}) put16(profile, static_cast<std::uint16_t>(v));
  put_text(profile, "acsp");
  profile.resize(64, 0);       // platform, flags, maker, model, attributes
  put32(profile, 0);           // perceptual intent
  put_fixed(profile, 0.9642);  // the connection space's white, D50
  put_fixed(profile, 1.0);
  put_fixed(profile, 0.8249);
  profile.resize(kHeaderSize, 0);

  put32(profile, static_cast<std::uint32_t>(std::size(tags)));
  for (const tag& t : tags) {
    put_text(profile, t.signature);
    put32(profile, static_cast<std::uint32_t>(offsets[t.data]));
    put32(profile, static_cast<std::uint32_t>(data[t.data].size()));
  }
  for (const bytes& d : data) {
    profile.insert(profile.end(), d.begin(), d.end());
    profile.resize((profile.size() + 3) / 4 * 4, 0);
  }
  return profile;
}

}  // namespace tilecast::testing
