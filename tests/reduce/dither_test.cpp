#include "reduce/dither.h"

#include <gtest/gtest.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "reduce/palette.h"
#include "reduce/row_coders.h"

namespace tilecast {
namespace {

// The diffusion written plainly, one step at a time, as it is defined: the
// whole frame's working values in three planes, the four slots clamped into
// the frame, all new values worked out before any is stored. dither_frame
// must give the same indices on every frame.
struct dither_planes {
  std::array<std::uint8_t, kFramePixels> red;
  std::array<std::uint8_t, kFramePixels> green;
  std::array<std::uint8_t, kFramePixels> blue;
};

using plane = std::array<std::uint8_t, kFramePixels>;

// The palette entry at the smallest distance, ties to the lowest index.
std::uint8_t model_nearest(int r, int g, int b) {
  std::uint8_t best = 0;
  for (int i = 1; i < kPaletteSize; ++i) {
    if (colour_distance(r, g, b, target_palette.red[i], target_palette.green[i],
                        target_palette.blue[i]) <
        colour_distance(r, g, b, target_palette.red[best], target_palette.green[best],
                        target_palette.blue[best])) {
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

void model_diffuse(plane& channel, const std::array<int, 4>& slots, int error) {
  constexpr std::array<int, 4> share = {7, 3, 5, 1};
  std::array<std::uint8_t, 4> result;
  for (int s = 0; s < 4; ++s) {
    const int value = (16 * channel[slots[s]] + share[s] * error) / 16;
    result[s] = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  }
  for (int s = 0; s < 4; ++s) channel[slots[s]] = result[s];
}

// One step of the scan at (x, y); returns the palette index.
std::uint8_t dither_pixel(dither_planes& work, int x, int y) {
  const int p = y * kFrameWidth + x;
  const int r = work.red[p];
  const int g = work.green[p];
  const int b = work.blue[p];
  const std::uint8_t i = model_nearest(r, g, b);
  const int d = y % 2 == 0 ? 1 : -1;
  const auto column = [](int c) { return std::clamp(c, 0, kFrameWidth - 1); };
  const int row = y * kFrameWidth;
  const int below = std::min(y + 1, kFrameHeight - 1) * kFrameWidth;
  const std::array<int, 4> slots = {row + column(x + d), below + column(x - d), below + x,
                                    below + column(x + d)};
  model_diffuse(work.red, slots, r - target_palette.red[i]);
  model_diffuse(work.green, slots, g - target_palette.green[i]);
  model_diffuse(work.blue, slots, b - target_palette.blue[i]);
  return i;
}

std::unique_ptr<index_image> model_dither_frame(const fitted_frame& frame) {
  auto work = std::make_unique<dither_planes>();
  for (int p = 0; p < kFramePixels; ++p) {
    work->red[p] = frame[3 * p];
    work->green[p] = frame[3 * p + 1];
    work->blue[p] = frame[3 * p + 2];
  }
  auto indices = std::make_unique<index_image>();
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int step = 0; step < kFrameWidth; ++step) {
      const int x = y % 2 == 0 ? step : kFrameWidth - 1 - step;
      (*indices)[y * kFrameWidth + x] = dither_pixel(*work, x, y);
    }
  }
  return indices;
}

std::unique_ptr<dither_planes> grey_planes(std::uint8_t value) {
  auto work = std::make_unique<dither_planes>();
  work->red.fill(value);
  work->green.fill(value);
  work->blue.fill(value);
  return work;
}

int at(const dither_planes& work, int x, int y) { return work.red[y * kFrameWidth + x]; }

void set_grey(dither_planes& work, int x, int y, std::uint8_t value) {
  const int p = y * kFrameWidth + x;
  work.red[p] = work.green[p] = work.blue[p] = value;
}

// A frame of (128, 128, 128): the first four steps of row 0, every working
// value each one leaves behind.
TEST(Dither, FirstStepsOfAGreyFrame) {
  auto work = grey_planes(128);
  struct step {
    int x;
    int index;
    // (1,0) (2,0) (3,0) (4,0) (0,1) (1,1) (2,1) (3,1) (4,1) after the step
    std::array<int, 9> after;
  };
  const step steps[] = {
      {0, 12, {136, 128, 128, 128, 134, 129, 128, 128, 128}},
      {1, 15, {136, 122, 128, 128, 131, 124, 127, 128, 128}},
      {2, 12, {136, 122, 134, 128, 131, 126, 131, 128, 128}},
      {3, 15, {136, 122, 134, 121, 131, 126, 128, 123, 127}},
  };
  for (const step& s : steps) {
    EXPECT_EQ(dither_pixel(*work, s.x, 0), s.index) << "pixel " << s.x;
    const std::array<int, 9> after = {at(*work, 1, 0), at(*work, 2, 0), at(*work, 3, 0),
                                      at(*work, 4, 0), at(*work, 0, 1), at(*work, 1, 1),
                                      at(*work, 2, 1), at(*work, 3, 1), at(*work, 4, 1)};
    EXPECT_EQ(after, s.after) << "after pixel " << s.x;
  }
  EXPECT_EQ(work->green, work->red);
  EXPECT_EQ(work->blue, work->red);
}

TEST(Dither, WholeGreyFrame) {
  fitted_frame frame;
  frame.fill(128);
  index_image indices;
  dither_frame(frame, indices);
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 12), 35679);
  EXPECT_EQ(std::count(indices.begin(), indices.end(), 15), 28321);
  for (int x = 0; x < kFrameWidth; ++x) {
    ASSERT_EQ(indices[x], x % 2 == 0 ? 12 : 15) << "row 0, x " << x;
    ASSERT_EQ(indices[kFrameWidth + x], x % 2 == 1 ? 12 : 15) << "row 1, x " << x;
  }
  const auto last_row = indices.begin() + 199 * kFrameWidth;
  EXPECT_EQ(std::count(last_row, last_row + kFrameWidth, 15), 53);
}

// The edges: clamped slots that name the current pixel or the same pixel as
// another slot. A grey of 16 is coded black with an error of +16, so slot k
// adds exactly k to a neighbour of 100.
TEST(Dither, EdgeSlotsInBothDirections) {
  struct edge_case {
    const char* name;
    int x, y;
    std::vector<std::array<int, 3>> expected;  // x, y, working value after
  };
  const edge_case cases[] = {
      {"rightwards row, first pixel", 0, 10,
       {{1, 10, 107}, {0, 11, 105}, {1, 11, 101}, {2, 11, 100}}},
      {"rightwards row, last pixel", 319, 10,
       {{319, 10, 23}, {318, 11, 103}, {319, 11, 101}, {317, 11, 100}}},
      {"leftwards row, first pixel", 319, 11,
       {{318, 11, 107}, {319, 12, 105}, {318, 12, 101}, {317, 12, 100}}},
      {"leftwards row, last pixel", 0, 11,
       {{0, 11, 23}, {1, 12, 103}, {0, 12, 101}, {2, 12, 100}}},
      {"bottom row", 100, 199, {{100, 199, 21}, {101, 199, 103}, {99, 199, 101}}},
      {"bottom row, first pixel", 319, 199, {{319, 199, 21}, {318, 199, 101}}},
      {"bottom row, last pixel", 0, 199, {{0, 199, 17}, {1, 199, 103}}},
  };
  for (const edge_case& c : cases) {
    auto work = grey_planes(100);
    set_grey(*work, c.x, c.y, 16);
    EXPECT_EQ(dither_pixel(*work, c.x, c.y), 0) << c.name;
    for (const auto& [x, y, value] : c.expected) {
      EXPECT_EQ(at(*work, x, y), value) << c.name << ": pixel " << x << "," << y;
    }
  }
}

TEST(Dither, WorkingValuesAreClampedNotCarried) {
  // 128 is coded 12 (108) with +20: 7/16 of it pushes 250 to 258.75.
  auto high = grey_planes(250);
  set_grey(*high, 5, 20, 128);
  dither_pixel(*high, 5, 20);
  EXPECT_EQ(at(*high, 6, 20), 255);
  EXPECT_EQ(at(*high, 5, 21), 255);  // 250 + 6.25
  EXPECT_EQ(at(*high, 6, 21), 251);  // 250 + 1.25
  // 136 is coded 15 (149) with -13: 7/16 pushes 3 to -2.6875.
  auto low = grey_planes(3);
  set_grey(*low, 5, 20, 136);
  dither_pixel(*low, 5, 20);
  EXPECT_EQ(at(*low, 6, 20), 0);
  EXPECT_EQ(at(*low, 4, 21), 0);  // 3 - 2.4375 = 0.5625, cut to 0
  EXPECT_EQ(at(*low, 6, 21), 2);  // 3 - 0.8125 = 2.1875
}

TEST(Dither, PaletteColoursMapPixelForPixel) {
  fitted_frame frame;
  index_image expected;
  for (int p = 0; p < kFramePixels; ++p) {
    const int i = (p / 7 + p / 320 * 3) % kPaletteSize;
    expected[p] = static_cast<std::uint8_t>(i);
    frame[3 * p] = target_palette.red[i];
    frame[3 * p + 1] = target_palette.green[i];
    frame[3 * p + 2] = target_palette.blue[i];
  }
  index_image indices;
  dither_frame(frame, indices);
  EXPECT_EQ(indices, expected);
}

// A pseudo-random byte for pixel (x, y), channel c, so that the frames are
// noisy but the same on every run.
int noise(int x, int y, int c, std::uint32_t seed) {
  const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  std::uint32_t h = seed * 0x9E3779B9u ^ u(x) * 73856093u ^ u(y) * 19349663u ^ u(c) * 83492791u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<int>(h & 0xFF);
}

int clamp_byte(int v) { return std::clamp(v, 0, 255); }

void expect_same_indices(const index_image& indices, const index_image& expected,
                         const std::string& name) {
  const auto [wrong, want] = std::mismatch(indices.begin(), indices.end(), expected.begin());
  EXPECT_EQ(wrong, indices.end()) << name << ": pixel " << (wrong - indices.begin()) % kFrameWidth
                                  << "," << (wrong - indices.begin()) / kFrameWidth << " is "
                                  << int{*wrong} << ", not " << int{*want};
}

struct frame_case {
  const char* name;
  std::function<std::array<int, 3>(int x, int y)> colour;
};

const frame_case kFrames[] = {
    {"photo-like",
     [](int x, int y) {
       const int n = noise(x, y, 0, 1) / 8;
       return std::array<int, 3>{x * 255 / 320 + n, y * 255 / 200, (x + y) * 128 / 520 + 64 - n};
     }},
    {"noise",
     [](int x, int y) { return std::array<int, 3>{noise(x, y, 0, 2), noise(x, y, 1, 2), noise(x, y, 2, 2)}; }},
    {"flat grey", [](int, int) { return std::array<int, 3>{128, 128, 128}; }},
    {"flat off the palette", [](int, int) { return std::array<int, 3>{200, 30, 90}; }},
    {"flat black", [](int, int) { return std::array<int, 3>{0, 0, 0}; }},
    {"flat white", [](int, int) { return std::array<int, 3>{255, 255, 255}; }},
    {"flat near black", [](int, int) { return std::array<int, 3>{3, 1, 2}; }},
    {"flat near white", [](int, int) { return std::array<int, 3>{252, 254, 253}; }},
    {"equally far from two greys", [](int, int) { return std::array<int, 3>{88, 88, 88}; }},
    {"horizontal ramps",
     [](int x, int) { return std::array<int, 3>{x * 255 / 319, 255 - x * 255 / 319, x % 256}; }},
    {"vertical ramps",
     [](int, int y) { return std::array<int, 3>{y * 255 / 199, 128, 255 - y * 255 / 199}; }},
    {"diagonal ramp", [](int x, int y) { return std::array<int, 3>{(x + y) % 256, (x + 2 * y) % 256, (3 * x + y) % 256}; }},
    {"all 16 palette colours, a little off",
     [](int x, int y) {
       const int i = (x / 5 + y / 3) % kPaletteSize;
       const int n = noise(x, y, 0, 3) % 41 - 20;
       return std::array<int, 3>{target_palette.red[i] + n, target_palette.green[i] - n,
                                 target_palette.blue[i] + n / 2};
     }},
    {"extremes, checkerboard",
     [](int x, int y) {
       const int v = (x + y) % 2 == 0 ? 0 : 255;
       return std::array<int, 3>{v, 255 - v, v};
     }},
    {"extremes, random",
     [](int x, int y) {
       return std::array<int, 3>{noise(x, y, 0, 4) < 128 ? 0 : 255, noise(x, y, 1, 4) < 128 ? 0 : 255,
                                 noise(x, y, 2, 4) < 128 ? 0 : 255};
     }},
    {"near the clamps",
     [](int x, int y) {
       const auto near_end = [&](int c) {
         const int n = noise(x, y, c, 5);
         return n < 128 ? n % 9 : 247 + n % 9;
       };
       return std::array<int, 3>{near_end(0), near_end(1), near_end(2)};
     }},
    {"bright edge columns and bottom row",
     [](int x, int y) {
       if (x <= 1 || x >= 318 || y == 199) {
         return std::array<int, 3>{noise(x, y, 0, 6), 255 - noise(x, y, 1, 6) / 4, 200};
       }
       return std::array<int, 3>{20, 20, 30};
     }},
    // Rows of one palette colour each, which code without a search or an
    // error, against rows that differ from that in one end pixel only.
    {"rows of each palette colour",
     [](int, int y) {
       const int i = y % kPaletteSize;
       return std::array<int, 3>{target_palette.red[i], target_palette.green[i], target_palette.blue[i]};
     }},
    {"palette rows, one end pixel another colour",
     [](int x, int y) {
       const int end = y % 3 == 0 ? 0 : kFrameWidth - 1;
       const int i = (y / 3 + (y % 3 != 2 && x == end ? 5 : 0)) % kPaletteSize;
       return std::array<int, 3>{target_palette.red[i], target_palette.green[i], target_palette.blue[i]};
     }},
    {"picture with black to the right and below",
     [](int x, int y) {
       if (x >= 267 || y >= 180) return std::array<int, 3>{0, 0, 0};
       return std::array<int, 3>{noise(x, y, 0, 7), 180, 255 - x / 2};
     }},
};

// Each row coder of this build that this processor runs, and dither_frame
// itself, with the fastest of them.
TEST(Dither, SameIndicesAsThePlainDiffusion) {
  for (const frame_case& c : kFrames) {
    auto frame = std::make_unique<fitted_frame>();
    for (int y = 0; y < kFrameHeight; ++y) {
      for (int x = 0; x < kFrameWidth; ++x) {
        const std::array<int, 3> rgb = c.colour(x, y);
        for (int k = 0; k < 3; ++k) {
          (*frame)[3 * (y * kFrameWidth + x) + k] = static_cast<std::uint8_t>(clamp_byte(rgb[k]));
        }
      }
    }
    const auto expected = model_dither_frame(*frame);
    auto indices = std::make_unique<index_image>();
    for (const row_coder& coder : usable_row_coders()) {
      dither_frame_with(coder.code, *frame, *indices);
      expect_same_indices(*indices, *expected, std::string(c.name) + ", " + coder.name);
    }
    dither_frame(*frame, *indices);
    expect_same_indices(*indices, *expected, std::string(c.name) + ", dither_frame");
  }
}

// A frame of noise, each pixel's channels from its index and the seed.
std::unique_ptr<fitted_frame> noise_frame(std::uint32_t seed) {
  auto frame = std::make_unique<fitted_frame>();
  for (int i = 0; i < kFramePixels * 3; ++i) {
    (*frame)[i] = static_cast<std::uint8_t>(noise(i / 3, 0, i % 3, seed));
  }
  return frame;
}

// What the processor reports, read here from CPUID itself rather than as
// the converter reads it: SSE4.1 and the SSSE3 that its coder also uses.
bool processor_reports_sse41() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_SSE4_1) != 0 && (ecx & bit_SSSE3) != 0;
#else
  return false;
#endif
}

// Every coder gives the same indices, so a choice that fell back to the
// portable one would pass every other test and only run slower. Where the
// processor reports SSE4.1 the fastest coder is the SSE4.1 one, and it is
// the one dither_frame runs (and says it ran); on any other processor it is
// the portable one. A processor without SSE4.1 is also asked for as such.
TEST(Dither, RunsTheFastestCoderTheProcessorHas) {
  row_coder_function fastest = code_row;
#ifdef TILECAST_HAVE_SSE41_CODER
  EXPECT_EQ(sse41_runs_here(), processor_reports_sse41());
  if (processor_reports_sse41()) fastest = code_row_sse41;
  EXPECT_EQ(row_coders_for(true).fastest().code, code_row_sse41);
  EXPECT_STREQ(row_coders_for(true).fastest().name, "SSE4.1");
#else
  EXPECT_FALSE(processor_reports_sse41()) << "an x86 processor, but this build has no SSE4.1 coder";
#endif
  EXPECT_EQ(row_coders_for(false).count, 1);
  EXPECT_EQ(row_coders_for(false).fastest().code, code_row);
  EXPECT_EQ(usable_row_coders().fastest().code, fastest);

  const auto frame = noise_frame(8);
  auto indices = std::make_unique<index_image>();
  EXPECT_EQ(dither_frame(*frame, *indices), fastest)
      << (processor_reports_sse41() ? "the processor has SSE4.1" : "the processor has no SSE4.1");
}

// The coder that dither_frame_with is given is the one that codes the rows:
// every row of a noisy frame, none of them one colour, goes through it once.
int counted_rows = 0;
void counting_coder(const working_row& row, int direction, int next_share, std::uint8_t* indices,
                    row_errors& errors) {
  ++counted_rows;
  code_row(row, direction, next_share, indices, errors);
}

TEST(Dither, RunsTheCoderItIsGiven) {
  const auto frame = noise_frame(9);
  auto indices = std::make_unique<index_image>();
  counted_rows = 0;
  dither_frame_with(counting_coder, *frame, *indices);
  EXPECT_EQ(counted_rows, kFrameHeight);
  expect_same_indices(*indices, *model_dither_frame(*frame), "counted");
}

// Which share of one pixel's error reaches which neighbour, seen through whole
// frames. The frame is white, which a positive error cannot move (the working
// values stop at 255), except for a source pixel and one probe. The source
// (248, 248, 128) is coded yellow with the error (64, 49, 17); the probe
// (100, 72, 72) is coded by the share it received, a colour for each:
// none dark grey, 1/16 red, 3/16 orange, 5/16 medium grey, 7/16 light red.
TEST(Dither, EachNeighbourGetsItsShareInTheScanDirection) {
  const auto coded_with_share = [](int share) {
    switch (share) {
      case 0: return 11;
      case 1: return 2;
      case 3: return 8;
      case 5: return 12;
      case 7: return 10;
    }
    ADD_FAILURE() << "no probe colour for the share " << share;
    return -1;
  };
  struct share_case {
    const char* name;
    int x, y;              // the source
    int probe_x, probe_y;
    int share;             // in sixteenths
  };
  const share_case cases[] = {
      // Row 100 runs rightwards, row 101 leftwards.
      {"rightwards: next", 100, 100, 101, 100, 7},
      {"rightwards: the pixel behind is done", 100, 100, 99, 100, 0},
      {"rightwards: below behind", 100, 100, 99, 101, 3},
      {"rightwards: below", 100, 100, 100, 101, 5},
      {"rightwards: below ahead", 100, 100, 101, 101, 1},
      {"leftwards: next", 100, 101, 99, 101, 7},
      {"leftwards: the pixel behind is done", 100, 101, 101, 101, 0},
      {"leftwards: below behind", 100, 101, 101, 102, 3},
      {"leftwards: below", 100, 101, 100, 102, 5},
      {"leftwards: below ahead", 100, 101, 99, 102, 1},
      // At the edges a slot is clamped into the frame; where two slots name
      // one pixel the later one's value stands, and nothing wraps round.
      {"rightwards, first pixel: next", 0, 50, 1, 50, 7},
      {"rightwards, first pixel: below behind is below", 0, 50, 0, 51, 5},
      {"rightwards, first pixel: below ahead", 0, 50, 1, 51, 1},
      {"rightwards, first pixel: no wrap to the row's end", 0, 50, 319, 50, 0},
      {"rightwards, last pixel: below behind", 319, 50, 318, 51, 3},
      {"rightwards, last pixel: below ahead is below", 319, 50, 319, 51, 1},
      {"rightwards, last pixel: no wrap to the next row", 319, 50, 0, 51, 0},
      {"rightwards, last pixel: no wrap to the row after", 319, 50, 0, 52, 0},
      {"leftwards, first pixel: next", 319, 51, 318, 51, 7},
      {"leftwards, first pixel: below behind is below", 319, 51, 319, 52, 5},
      {"leftwards, first pixel: below ahead", 319, 51, 318, 52, 1},
      {"leftwards, first pixel: no wrap to the row after", 319, 51, 0, 53, 0},
      {"leftwards, last pixel: below behind", 0, 51, 1, 52, 3},
      {"leftwards, last pixel: below ahead is below", 0, 51, 0, 52, 1},
      // The bottom row (leftwards) is its own row below: below ahead is the
      // next pixel, whose 7/16 it replaces; below behind is done already.
      {"bottom row: below ahead is next", 100, 199, 99, 199, 1},
      {"bottom row: below behind is done", 100, 199, 101, 199, 0},
      {"bottom row, first pixel: below ahead is next", 319, 199, 318, 199, 1},
  };
  auto frame = std::make_unique<fitted_frame>();
  auto indices = std::make_unique<index_image>();
  for (const share_case& c : cases) {
    frame->fill(255);
    const auto set = [&](int x, int y, std::array<std::uint8_t, 3> rgb) {
      std::copy(rgb.begin(), rgb.end(), frame->begin() + 3 * (y * kFrameWidth + x));
    };
    set(c.x, c.y, {248, 248, 128});
    set(c.probe_x, c.probe_y, {100, 72, 72});
    for (const row_coder& coder : usable_row_coders()) {
      dither_frame_with(coder.code, *frame, *indices);
      EXPECT_EQ((*indices)[c.y * kFrameWidth + c.x], 7)
          << c.name << ", " << coder.name << ": the source";
      EXPECT_EQ((*indices)[c.probe_y * kFrameWidth + c.probe_x], coded_with_share(c.share))
          << c.name << ", " << coder.name;
    }
  }
}

}  // namespace
}  // namespace tilecast
