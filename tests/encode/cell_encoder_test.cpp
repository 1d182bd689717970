#include "encode/cell_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "reduce/palette.h"
#include "support/plain_encoder.h"

namespace tilecast {
namespace {

// A cell from its eight rows, each eight palette indices.
cell_pixels cell_of(const std::array<std::array<int, 8>, 8>& rows) {
  cell_pixels cell;
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 8; ++i) cell[8 * r + i] = static_cast<std::uint8_t>(rows[r][i]);
  }
  return cell;
}

std::string hex(const cell_record& record) {
  std::string text;
  const auto add = [&](std::uint8_t b) {
    char buffer[4];
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    text += buffer;
  };
  add(record.screen_a);
  add(record.screen_b);
  add(record.colour);
  for (std::uint8_t b : record.bitmap_a) add(b);
  for (std::uint8_t b : record.bitmap_b) add(b);
  text.pop_back();
  return text;
}

struct cell_case {
  const char* name;
  std::array<std::array<int, 8>, 8> rows;
  int background;
  const char* record;  // 19 bytes: screen A, screen B, colour, bitmap A, bitmap B
};

const cell_case kCells[] = {
    {"worked example",
     {{{6, 6, 2, 2, 10, 14, 2, 14}, {6, 6, 2, 2, 10, 14, 2, 14}, {6, 6, 2, 2, 10, 14, 2, 14},
       {6, 6, 2, 2, 10, 14, 2, 14}, {6, 6, 2, 2, 8, 14, 4, 14}, {6, 6, 2, 2, 8, 14, 4, 14},
       {6, 6, 2, 2, 8, 14, 4, 14}, {6, 6, 2, 2, 8, 14, 4, 14}}},
     6,
     "48 E0 02 3B 3B 3B 3B 39 39 39 39 35 35 35 35 35 35 35 35"},
    {"background only",
     {{{6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6},
       {6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6},
       {6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6}}},
     6,
     "01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    // Black matches the first frame colour (0, an unused slot) before the
    // shared colour (also 0).
    {"half black",
     {{{6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6, 6, 6},
       {6, 6, 6, 6, 6, 6, 6, 6}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}}},
     6,
     "01 01 00 00 00 00 00 55 55 55 55 00 00 00 00 55 55 55 55"},
    // 9 and 4 both 32: the shared colour is 4; 9 is the first colour of both frames.
    {"equal counts for the shared colour",
     {{{9, 9, 9, 9, 4, 4, 4, 4}, {9, 9, 9, 9, 4, 4, 4, 4}, {9, 9, 9, 9, 4, 4, 4, 4},
       {9, 9, 9, 9, 4, 4, 4, 4}, {9, 9, 9, 9, 4, 4, 4, 4}, {9, 9, 9, 9, 4, 4, 4, 4},
       {9, 9, 9, 9, 4, 4, 4, 4}, {9, 9, 9, 9, 4, 4, 4, 4}}},
     0,
     "90 90 04 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F 5F"},
    // Frame A has 7 and 5 eight times each: 5, the lower index, goes high.
    {"equal frame counts",
     {{{2, 2, 2, 2, 7, 11, 5, 11}, {2, 2, 2, 2, 7, 11, 5, 11}, {2, 2, 2, 2, 7, 11, 5, 11},
       {2, 2, 2, 2, 7, 11, 5, 11}, {2, 2, 2, 2, 7, 11, 5, 11}, {2, 2, 2, 2, 7, 11, 5, 11},
       {2, 2, 2, 2, 7, 11, 5, 11}, {2, 2, 2, 2, 7, 11, 5, 11}}},
     0,
     "57 B0 02 F9 F9 F9 F9 F9 F9 F9 F9 F5 F5 F5 F5 F5 F5 F5 F5"},
    // Nine colours: 1 is shared; frame A keeps 2 and 3, frame B 4 and 5; the
    // rest take their frame's nearest source (6 and 7 become 2 and 3 in frame
    // A, 8 becomes 5 and 9 the background in frame B).
    {"more colours than sources",
     {{{1, 1, 2, 4, 3, 5, 1, 1}, {1, 1, 2, 4, 3, 5, 1, 1}, {2, 4, 3, 5, 6, 8, 7, 9},
       {2, 4, 3, 5, 2, 4, 3, 5}, {2, 4, 3, 5, 2, 4, 3, 5}, {1, 1, 2, 4, 3, 5, 1, 1},
       {1, 1, 6, 8, 7, 9, 1, 1}, {1, 1, 2, 4, 3, 5, 1, 1}}},
     0,
     "23 45 01 DB DB 66 66 66 DB DB DB DB DB 68 66 66 DB E3 DB"},
    // The even columns alone have more 5 (20) than 7 (12), but the odd
    // columns are all 7: over the whole cell 7 (44) is the shared colour.
    {"odd columns decide the shared colour",
     {{{5, 7, 5, 7, 5, 7, 5, 7}, {5, 7, 5, 7, 5, 7, 5, 7}, {5, 7, 5, 7, 5, 7, 5, 7},
       {5, 7, 5, 7, 5, 7, 5, 7}, {5, 7, 5, 7, 5, 7, 5, 7}, {7, 7, 7, 7, 7, 7, 7, 7},
       {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7}}},
     0,
     "50 01 07 55 55 55 55 55 FF FF FF FF FF FF FF FF FF FF FF"},
    // The same with the columns' roles swapped, and a background of its own.
    {"even columns decide the shared colour",
     {{{7, 5, 7, 5, 7, 5, 7, 5}, {7, 5, 7, 5, 7, 5, 7, 5}, {7, 5, 7, 5, 7, 5, 7, 5},
       {7, 5, 7, 5, 7, 5, 7, 5}, {7, 5, 7, 5, 7, 5, 7, 5}, {7, 7, 7, 7, 7, 7, 7, 7},
       {7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7, 7, 7, 7, 7, 7}}},
     11,
     "01 50 07 FF FF FF FF FF FF FF FF 55 55 55 55 55 FF FF FF"},
    // Frame A's colours are white and blue; its one orange pixel is none of
    // the sources and nearest to the shared red (661, against 11941 for blue).
    {"approximated in the shared colour",
     {{{1, 2, 6, 2, 2, 2, 8, 2}, {1, 2, 6, 2, 2, 2, 2, 2}, {1, 2, 6, 2, 2, 2, 2, 2},
       {1, 2, 6, 2, 2, 2, 2, 2}, {1, 2, 6, 2, 2, 2, 2, 2}, {1, 2, 6, 2, 2, 2, 2, 2},
       {1, 2, 6, 2, 2, 2, 2, 2}, {1, 2, 6, 2, 2, 2, 2, 2}}},
     0,
     "16 01 02 6F 6F 6F 6F 6F 6F 6F 6F FF FF FF FF FF FF FF FF"},
};

TEST(EncodeCell, Records) {
  for (const cell_case& c : kCells) {
    EXPECT_EQ(hex(encode_cell(cell_of(c.rows), static_cast<std::uint8_t>(c.background))),
              c.record)
        << c.name;
  }
}

TEST(PixelCode, ExactMatchesFirstThenNearestTiesToTheLowerCode) {
  struct code_case {
    int pixel, background, first, second, shared;
    int code;
  };
  const code_case cases[] = {
      {6, 6, 6, 6, 6, 0},   // all sources the same colour
      {4, 6, 4, 4, 4, 1},
      {8, 6, 4, 8, 8, 2},
      {2, 6, 4, 8, 2, 3},
      {10, 6, 4, 8, 2, 2},  // nearest: 8 (5129) before 4 (5638), 2 (6920), 6 (15194)
      {10, 8, 6, 4, 2, 0},  // the same nearest colour as each source in turn
      {10, 6, 8, 4, 2, 1},
      {10, 6, 4, 2, 8, 3},
      {13, 6, 3, 3, 3, 1},  // no match: the equally near first and second, first wins
      {9, 8, 0, 1, 8, 0},   // background and shared both orange: background wins
      {1, 0, 15, 15, 12, 1},
  };
  for (const code_case& c : cases) {
    EXPECT_EQ(pixel_code(static_cast<std::uint8_t>(c.pixel), static_cast<std::uint8_t>(c.background),
                         static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.second),
                         static_cast<std::uint8_t>(c.shared)),
              c.code)
        << c.pixel << " from " << c.background << "," << c.first << "," << c.second << ","
        << c.shared;
  }
}

// Every pixel colour from every set of four sources, coinciding ones too.
TEST(PixelCode, SameAsThePlainRuleForEverySetOfSources) {
  for (int set = 0; set < 1 << 16; ++set) {
    const std::array<std::uint8_t, 4> sources = {
        static_cast<std::uint8_t>(set & 15), static_cast<std::uint8_t>(set >> 4 & 15),
        static_cast<std::uint8_t>(set >> 8 & 15), static_cast<std::uint8_t>(set >> 12)};
    for (int pixel = 0; pixel < kPaletteSize; ++pixel) {
      const auto p = static_cast<std::uint8_t>(pixel);
      ASSERT_EQ(pixel_code(p, sources[0], sources[1], sources[2], sources[3]),
                plain_pixel_code(p, sources))
          << pixel << " from " << int{sources[0]} << "," << int{sources[1]} << ","
          << int{sources[2]} << "," << int{sources[3]};
    }
  }
}

// Random cells drawn from a few colours, the kind where ties between counts
// and between distances are common, against the plain encoding, with every
// background.
TEST(EncodeCell, SameAsThePlainEncoding) {
  std::uint32_t state = 12345;
  const auto next = [&] {
    state = state * 1103515245u + 12345u;
    return static_cast<int>(state >> 16);
  };
  for (const int colours : {1, 2, 3, 4, 5, 6, 7, 8, 16}) {
    for (int round = 0; round < 40; ++round) {
      std::array<int, 16> pool;
      for (int& c : pool) c = next() % kPaletteSize;
      cell_pixels cell;
      for (std::uint8_t& p : cell) p = static_cast<std::uint8_t>(pool[next() % colours]);
      for (int background = 0; background < kPaletteSize; ++background) {
        const auto bg = static_cast<std::uint8_t>(background);
        ASSERT_EQ(hex(encode_cell(cell, bg)), hex(plain_encode_cell(cell, bg)))
            << colours << " colours, round " << round << ", background " << background;
      }
    }
  }
}

}  // namespace
}  // namespace tilecast
