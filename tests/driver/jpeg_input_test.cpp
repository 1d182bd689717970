#include "driver/jpeg_input.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "support/jpeg_maker.h"
#include "support/whole_picture.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;

struct decoded {
  jpeg_header header;
  std::unique_ptr<fitted_frame> frame;
  bool accepted = false;  // both steps returned true
  refusal refused = refusal::none;
  std::uint64_t store_bytes = 0;
  std::string warning;  // the library's first, as its standard manager prints it
};

// The library's first warning as its standard error manager prints it.
std::string shown_warning(const jpeg_input& input) {
  return input.errors.num_warnings > 0 ? std::string(input.first_warning.text.data()) + "\n" : "";
}

// The converter's own two steps on these bytes, into a frame that starts out
// holding something else, so that every byte the decode leaves is its own.
decoded decode_bytes(const bytes& jpeg, unused_rows pass = unused_rows::skipped,
                     std::uint64_t store_ceiling = kCoefficientStoreCeiling) {
  decoded result;
  result.frame = std::make_unique<fitted_frame>();
  result.frame->fill(0xAA);
  jpeg_input input(jpeg.data(), jpeg.size());
  result.accepted = read_header(input, result.header, store_ceiling) &&
                    decode_input(input, fit_frame(result.header.width, result.header.height),
                                 *result.frame, pass);
  result.refused = input.refused;
  result.store_bytes = input.store_bytes;
  result.warning = shown_warning(input);
  return result;
}

// Frame pixel (row, column), for messages that say where two frames part.
std::string first_difference(const fitted_frame& got, const fitted_frame& want) {
  for (std::size_t b = 0; b < got.size(); ++b) {
    if (got[b] != want[b]) {
      const std::size_t p = b / 3;
      return "frame pixel " + std::to_string(p / kFrameWidth) + "," +
             std::to_string(p % kFrameWidth);
    }
  }
  return "none";
}

struct kind_case {
  const char* name;
  jpeg_recipe recipe;
};

// Every kind of JPEG the library can turn into RGB comes out exactly as the
// library itself decodes it: each row in its place, nothing shifted or lost.
TEST(DecodeInput, MatchesTheLibrarysOwnDecodingForEveryKind) {
  std::vector<kind_case> cases = {
      {"colour", testing::sized_recipe(64, 48, jpeg_kind::colour)},
      {"greyscale", testing::sized_recipe(33, 17, jpeg_kind::greyscale)},
      {"stored as RGB", testing::sized_recipe(40, 30, jpeg_kind::rgb_stored)},
      {"one pixel", testing::sized_recipe(1, 1, jpeg_kind::colour)},
      {"one row", testing::sized_recipe(500, 1, jpeg_kind::colour)},
      {"one column", testing::sized_recipe(1, 300, jpeg_kind::colour)},
  };
  kind_case progressive{"progressive", testing::sized_recipe(70, 50, jpeg_kind::colour)};
  progressive.recipe.progressive = true;
  kind_case arithmetic{"arithmetic", testing::sized_recipe(70, 50, jpeg_kind::colour)};
  arithmetic.recipe.arithmetic = true;
  kind_case restarts{"restart markers", testing::sized_recipe(70, 50, jpeg_kind::colour)};
  restarts.recipe.restart_interval = 2;
  cases.insert(cases.end(), {progressive, arithmetic, restarts});

  for (const kind_case& c : cases) {
    const bytes jpeg = testing::make_jpeg(c.recipe);
    const fitted_frame expected = testing::fit_whole_jpeg(jpeg);
    const decoded got = decode_bytes(jpeg);
    EXPECT_EQ(got.header.width, static_cast<std::uint32_t>(c.recipe.width)) << c.name;
    EXPECT_EQ(got.header.height, static_cast<std::uint32_t>(c.recipe.height)) << c.name;
    EXPECT_TRUE(*got.frame == expected) << c.name << ": " << first_difference(*got.frame, expected);
  }
}

TEST(DecodeInput, GreyscaleHasEqualRedGreenAndBlue) {
  const decoded got = decode_bytes(testing::make_jpeg(testing::sized_recipe(37, 23, jpeg_kind::greyscale)));
  const fitted_frame& frame = *got.frame;
  bool varied = false;
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      const std::size_t p = static_cast<std::size_t>(y * kFrameWidth + x) * 3;
      ASSERT_EQ(frame[p], frame[p + 1]) << "pixel " << x << "," << y;
      ASSERT_EQ(frame[p], frame[p + 2]) << "pixel " << x << "," << y;
      varied |= frame[p] != frame[0];
    }
  }
  EXPECT_TRUE(varied);
}

TEST(DecodeInput, IgnoresBytesAfterThePicture) {
  const bytes jpeg = testing::make_jpeg(testing::sized_recipe(50, 20, jpeg_kind::colour));
  bytes followed = jpeg;
  for (int i = 0; i < 3000; ++i) followed.push_back(static_cast<std::uint8_t>(i * 37));
  EXPECT_TRUE(*decode_bytes(followed).frame == *decode_bytes(jpeg).frame);
}

TEST(DecodeInput, VerboseSizeLineGivesTheBitsOfTheJpegData) {
  struct size_case {
    jpeg_recipe recipe;
    std::string line;
  };
  const size_case cases[] = {
      {testing::sized_recipe(640, 480, jpeg_kind::colour), "640x480x24\r\n"},
      {testing::sized_recipe(9, 700, jpeg_kind::greyscale), "9x700x8\r\n"},
  };
  for (const size_case& c : cases) {
    const bytes jpeg = testing::make_jpeg(c.recipe);
    const jpeg_header header = decode_bytes(jpeg).header;
    for (const bool verbose : {true, false}) {
      message_text text;
      add_size_line(text, verbose ? run_options{.verbose = true} : run_options{.quiet = true},
                    header.width, header.height, header.components * 8);
      EXPECT_EQ(text.view(), verbose ? c.line : "");
    }
  }
}

// A row pattern that survives compression and differs from row to row (and
// from rows 256 apart), so that a row taken from the wrong place shows.
testing::rgb row_marked(int x, int y) {
  return {static_cast<std::uint8_t>(x * 7 + (y >> 8) * 40), static_cast<std::uint8_t>(y * 5),
          static_cast<std::uint8_t>(x * 3 + y)};
}

struct same_case {
  std::string name;
  jpeg_recipe recipe;
  double kept = 1;          // the fraction of the file's bytes on the input
  std::size_t dropped = 0;  // bytes left off its end
};

std::vector<same_case> sameness_cases() {
  std::vector<same_case> cases;
  const auto add = [&](std::string name, int w, int h, auto&& change) {
    same_case c{std::move(name) + " " + std::to_string(w) + "x" + std::to_string(h), {}};
    c.recipe.width = w;
    c.recipe.height = h;
    c.recipe.pixel = row_marked;
    change(c);
    cases.push_back(std::move(c));
  };
  const auto as_is = [](same_case&) {};

  // Every kind of JPEG at two sizes: one whose picks (every 3.5th row) land
  // on each row of an iMCU row in turn, first, middle and last, and one
  // whose picks (every 19.5th row) are more than an iMCU row apart, so that
  // the library skips whole iMCU rows as well as parts of them.
  for (const auto& [w, h] : {std::pair{500, 700}, std::pair{90, 3900}}) {
    add("4:4:4", w, h, [](same_case& c) { c.recipe.full_chroma = true; });
    add("4:2:2", w, h, [](same_case& c) { c.recipe.luma_down = 1; });
    add("4:2:0", w, h, as_is);
    add("4:4:0", w, h, [](same_case& c) { c.recipe.luma_across = 1; });
    add("4:1:1", w, h, [](same_case& c) { c.recipe.luma_across = 4, c.recipe.luma_down = 1; });
    add("greyscale", w, h, [](same_case& c) { c.recipe.kind = jpeg_kind::greyscale; });
    add("stored as RGB", w, h, [](same_case& c) { c.recipe.kind = jpeg_kind::rgb_stored; });
    add("progressive", w, h, [](same_case& c) { c.recipe.progressive = true; });
    add("arithmetic", w, h, [](same_case& c) { c.recipe.arithmetic = true; });
    add("progressive arithmetic", w, h,
        [](same_case& c) { c.recipe.progressive = c.recipe.arithmetic = true; });
    add("restart markers", w, h, [](same_case& c) { c.recipe.restart_interval = 3; });
    add("cut short inside the scan", w, h, [](same_case& c) { c.kept = 0.6; });
    add("progressive cut short", w, h, [](same_case& c) {
      c.recipe.progressive = true;
      c.kept = 0.5;
    });
    // All the data there, the end marker not: the library notices only
    // after the last row, when it reads on to the end.
    add("end marker missing", w, h, [](same_case& c) { c.dropped = 2; });
  }

  // 4:2:0 has 16-row iMCU rows: every 16th row picks the first row of each,
  // every 15th row the last, then the one before it and so on; every 8th
  // row the first and the middle. Factors below 2 pick consecutive rows.
  for (const int h : {3200, 3000, 1600, 3400, 300, 201, 215}) add("rows", 48, h, as_is);
  // The last pick is the last row (nothing left to skip), the one before it
  // (only the last row left), or far from it.
  add("last rows", 321, 100, as_is);
  add("last rows", 48, 400, as_is);
  add("last rows", 640, 150, as_is);
  add("one pixel", 1, 1, as_is);
  // The sizes of the fit's worked cases.
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1000, 200}, std::pair{200, 640},
                             std::pair{32320, 100}, std::pair{65500, 8}, std::pair{8, 65500},
                             std::pair{3000, 2000}}) {
    add("worked", w, h, as_is);
  }
  return cases;
}

bytes input_of(const same_case& c) {
  const bytes jpeg = testing::make_jpeg(c.recipe);
  const auto kept = static_cast<std::size_t>(static_cast<double>(jpeg.size()) * c.kept);
  return bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(kept - c.dropped));
}

// The frame from the rows decoded one by one, with the unpicked ones passed
// over, is the frame fitted from the whole decoded picture; and the library
// says the same about the input (its first warning, if any) either way.
TEST(DecodeInput, StreamedFrameIsTheWholePicturesFit) {
  for (const same_case& c : sameness_cases()) {
    SCOPED_TRACE(c.name);
    const bytes jpeg = input_of(c);
    ::testing::internal::CaptureStderr();
    const fitted_frame expected = testing::fit_whole_jpeg(jpeg);
    const std::string expected_warning = ::testing::internal::GetCapturedStderr();
    if (c.kept < 1 || c.dropped > 0) {
      EXPECT_EQ(expected_warning, "Premature end of JPEG file\n");
    }

    for (const unused_rows pass : {unused_rows::skipped, unused_rows::read}) {
      SCOPED_TRACE(pass == unused_rows::skipped ? "skipped" : "read");
      const decoded got = decode_bytes(jpeg, pass);
      EXPECT_TRUE(got.accepted);
      EXPECT_EQ(got.warning, expected_warning);
      EXPECT_TRUE(*got.frame == expected) << first_difference(*got.frame, expected);
    }
  }
}

// libjpeg-turbo has skipped rows since 1.5; a configure check that missed it
// would leave every run decoding every row, and every other test passing.
TEST(DecodeInput, SkipsRowsWhereTheLibraryCan) {
#if defined(LIBJPEG_TURBO_VERSION_NUMBER) && LIBJPEG_TURBO_VERSION_NUMBER >= 1005000
  EXPECT_TRUE(kLibrarySkipsRows);
#else
  GTEST_SKIP() << "not libjpeg-turbo 1.5 or later";
#endif
}

// The rows the library decodes to output, counted from its side: it calls
// the progress monitor at each jpeg_read_scanlines, the decoder's own reads
// and those that its skipping makes where it must keep the upsampler's
// state, and never for a row it skips. `pass` unset decodes as the converter
// does, with the decoder's own choice.
struct scanline_count {
  jpeg_progress_mgr monitor;  // first, so that the library's pointer is this
  long reads = 0;
};

long scanlines_read(const bytes& jpeg, std::optional<unused_rows> pass,
                   fit_plan* plan_out = nullptr) {
  auto frame = std::make_unique<fitted_frame>();
  scanline_count count{};
  count.monitor.progress_monitor = [](j_common_ptr cinfo) {
    ++reinterpret_cast<scanline_count*>(cinfo->progress)->reads;
  };
  jpeg_input input(jpeg.data(), jpeg.size());
  jpeg_header header;
  EXPECT_TRUE(read_header(input, header));
  input.decompressor.progress = &count.monitor;
  const fit_plan plan = fit_frame(header.width, header.height);
  if (pass) {
    EXPECT_TRUE(decode_input(input, plan, *frame, *pass));
  } else {
    EXPECT_TRUE(decode_input(input, plan, *frame));
  }
  if (plan_out != nullptr) *plan_out = plan;
  return count.reads;
}

// A tall picture, 8 by 65500, whose frame picks 200 of its rows: where the
// library can skip rows, the converter has it decode about as many, one per
// pick and the last row, to read the data to its end. Without fancy
// upsampling (greyscale, 4:4:4) that is all; for 4:2:0 the library reads and
// discards the rows of an iMCU row up to a pick, and the one before, to keep
// the upsampler's context, at most two iMCU rows of 16 per pick. Reading,
// every row of the picture is decoded.
TEST(DecodeInput, SkipsTheRowsTheFrameDoesNotPick) {
  struct tall_case {
    const char* name;
    jpeg_recipe recipe;
    long most_per_pick;  // rows the library may decode to reach a pick
  };
  jpeg_recipe full_chroma = testing::sized_recipe(8, 65500);
  full_chroma.full_chroma = true;
  const tall_case cases[] = {
      {"greyscale", testing::sized_recipe(8, 65500, jpeg_kind::greyscale), 1},
      {"4:4:4", full_chroma, 1},
      {"4:2:0", testing::sized_recipe(8, 65500), 2 * 16},
  };
  for (const tall_case& c : cases) {
    SCOPED_TRACE(c.name);
    const bytes jpeg = testing::make_jpeg(c.recipe);
    fit_plan plan;
    EXPECT_EQ(scanlines_read(jpeg, unused_rows::read, &plan), 65500);
    ASSERT_EQ(plan.rows, kFrameHeight);
    if (!kLibrarySkipsRows) continue;
    const long skipping = scanlines_read(jpeg, std::nullopt);
    EXPECT_GE(skipping, plan.rows + 1);
    EXPECT_LE(skipping, (plan.rows + 1) * c.most_per_pick);
  }
  if (!kLibrarySkipsRows) {
    GTEST_SKIP() << "the library has no skipping: the reading mode alone is checked";
  }
}

// A header that claims far more picture than its data holds: the data ends
// at the end marker, and the rows past it come out as the library makes them
// up, skipped or not.
TEST(DecodeInput, ClaimedSizeBeyondTheData) {
  const bytes jpeg = testing::with_claimed_size(testing::make_jpeg(testing::sized_recipe(8, 8, jpeg_kind::colour)),
                                                2000, 1500);
  ASSERT_FALSE(jpeg.empty());
  const std::string warning = "Corrupt JPEG data: premature end of data segment\n";
  ::testing::internal::CaptureStderr();
  const fitted_frame expected = testing::fit_whole_jpeg(jpeg);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning);
  for (const unused_rows pass : {unused_rows::skipped, unused_rows::read}) {
    const decoded got = decode_bytes(jpeg, pass);
    EXPECT_TRUE(got.accepted);
    EXPECT_EQ(got.warning, warning);
    EXPECT_TRUE(*got.frame == expected) << first_difference(*got.frame, expected);
  }
}

// The library, driven directly, with an error exit that comes back here.
struct library_decoder {
  jpeg_decompress_struct d;
  jpeg_error_mgr errors;
  std::jmp_buf failed;
};

void return_on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<library_decoder*>(cinfo->client_data)->failed, 1);
}

struct library_start {
  std::uint64_t store;  // coefficient_store_bytes after the header
  int error;            // the library's message code, 0 once decompression has started
};

// Reads the header of `jpeg` and starts its decompression with the library's
// memory for whole-picture stores held to `memory` bytes (its own setting
// max_memory_to_use; 0 leaves it unbounded). Beyond that it would fall back
// on a temporary file, which this build of the library does not have.
library_start start_with_memory(const bytes& jpeg, std::uint64_t memory) {
  auto library = std::make_unique<library_decoder>();
  library_start result{0, 0};
  library->d.err = jpeg_std_error(&library->errors);
  library->errors.error_exit = return_on_error;
  library->errors.output_message = [](j_common_ptr) {};
  jpeg_create_decompress(&library->d);
  library->d.client_data = library.get();
  if (setjmp(library->failed) == 0) {
    jpeg_mem_src(&library->d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&library->d, TRUE);
    result.store = coefficient_store_bytes(library->d);
    library->d.out_color_space = JCS_RGB;
    library->d.mem->max_memory_to_use = static_cast<long>(memory);
    jpeg_start_decompress(&library->d);
  } else {
    result.error = library->errors.msg_code;
  }
  jpeg_destroy_decompress(&library->d);
  return result;
}

struct store_case {
  const char* name;
  jpeg_recipe recipe;
  std::uint64_t bytes;  // of the store; 0 for none
  int claimed_width = 0, claimed_height = 0;
};

jpeg_recipe layout(int width, int height, void (*change)(jpeg_recipe&)) {
  jpeg_recipe recipe = testing::sized_recipe(width, height);
  change(recipe);
  return recipe;
}

// Where the library keeps every coefficient, and how many bytes it takes for
// them: for each component its blocks across and down, each rounded up to
// its sampling factor, 128 bytes a block. The library itself is asked to
// hold its stores to that count: it starts with the count and a little more
// for the rest of what it has allocated by then, and fails with the count
// alone. A count that left out the rounding, a component or the chroma's
// smaller size would be too small or too large by far more. (A store no
// taller than the rows the library works on at once is never moved to a
// file, whatever the limit, so each of these pictures is taller.)
TEST(DecodeInput, CoefficientStoreAsTheLibraryCountsIt) {
  const auto progressive = [](jpeg_recipe& r) { r.progressive = true; };
  const auto per_component = [](jpeg_recipe& r) { r.scan_per_component = true; };
  const store_case cases[] = {
      {"baseline, claimed 65500x65500", layout(8, 8, [](jpeg_recipe&) {}), 0, 65500, 65500},
      {"arithmetic, claimed 65304x59391",
       layout(8, 8, [](jpeg_recipe& r) { r.arithmetic = true; }), 0, 65304, 59391},
      {"baseline greyscale", testing::sized_recipe(640, 480, jpeg_kind::greyscale), 0},
      {"restart markers", layout(200, 100, [](jpeg_recipe& r) { r.restart_interval = 2; }), 0},
      // Luma 3 by 8187 blocks, rounded to 4 by 8188; chroma 2 by 4094.
      {"progressive 4:2:0, claimed 24x65496", layout(8, 8, progressive),
       (4 * 8188 + 2 * (2 * 4094)) * 128, 24, 65496},
      {"progressive 4:4:4",
       layout(70, 50, [](jpeg_recipe& r) { r.progressive = r.full_chroma = true; }),
       3 * (9 * 7) * 128},
      // Luma 7 by 88 blocks; chroma 7 by 44.
      {"progressive 4:4:0", layout(50, 700, [](jpeg_recipe& r) {
         r.progressive = true;
         r.luma_across = 1;
       }),
       (7 * 88 + 2 * (7 * 44)) * 128},
      {"progressive greyscale, claimed 8x65496",
       layout(8, 8, [](jpeg_recipe& r) { r.progressive = true, r.kind = jpeg_kind::greyscale; }),
       1 * 8187 * 128, 8, 65496},
      // Luma 8 by 20 blocks; chroma 2 by 20.
      {"progressive arithmetic 4:1:1", layout(64, 160, [](jpeg_recipe& r) {
         r.progressive = r.arithmetic = true;
         r.luma_across = 4, r.luma_down = 1;
       }),
       (8 * 20 + 2 * (2 * 20)) * 128},
      // Luma 13 by 8 blocks, rounded to 14 by 8; chroma 7 by 8.
      {"a scan per component, 4:2:2", layout(100, 60, [](jpeg_recipe& r) {
         r.scan_per_component = true;
         r.luma_down = 1;
       }),
       (14 * 8 + 2 * (7 * 8)) * 128},
      {"a scan per component, claimed 65500x65500", layout(8, 8, per_component),
       std::uint64_t{8188 * 8188 + 2 * (4094 * 4094)} * 128, 65500, 65500},
      {"progressive, claimed 65500x65500", layout(8, 8, progressive),
       std::uint64_t{8188 * 8188 + 2 * (4094 * 4094)} * 128, 65500, 65500},
  };
  // Enough for what the library holds besides the store, for these widths.
  constexpr std::uint64_t kRest = 64 << 10;
  for (const store_case& c : cases) {
    SCOPED_TRACE(c.name);
    bytes jpeg = testing::make_jpeg(c.recipe);
    if (c.claimed_width > 0) {
      jpeg = testing::with_claimed_size(jpeg, c.claimed_width, c.claimed_height);
    }
    ASSERT_FALSE(jpeg.empty());
    if (c.bytes == 0) {
      // No store at all: the library starts whatever little it may keep.
      const library_start start = start_with_memory(jpeg, 1);
      EXPECT_EQ(start.store, 0u);
      EXPECT_EQ(start.error, 0);
      continue;
    }
    // Only where the library may really have the store.
    if (c.bytes > (std::uint64_t{64} << 20)) {
      EXPECT_EQ(start_with_memory(jpeg, 1).store, c.bytes);
      continue;
    }
    const library_start enough = start_with_memory(jpeg, c.bytes + kRest);
    EXPECT_EQ(enough.store, c.bytes);
    EXPECT_EQ(enough.error, 0) << "refused with the count and " << kRest << " bytes more";
    EXPECT_EQ(start_with_memory(jpeg, c.bytes).error, JERR_NO_BACKING_STORE)
        << "started with the count alone, so it needs less";
  }
}

// The converter's ceiling on the store, lowered to the store of a picture:
// at the store's own size the picture decodes as the library decodes it;
// a byte less and the decode is refused before the library allocates
// anything, with the store's size for the converter's message.
TEST(DecodeInput, StoreAboveTheCeilingIsRefused) {
  jpeg_recipe claimed_progressive = testing::sized_recipe(8, 8);
  claimed_progressive.progressive = true;
  jpeg_recipe per_component = testing::sized_recipe(100, 60);
  per_component.scan_per_component = true;
  struct ceiling_case {
    const char* name;
    bytes jpeg;
    std::uint64_t store;
  };
  const ceiling_case cases[] = {
      {"progressive, claimed 24x65496",
       testing::with_claimed_size(testing::make_jpeg(claimed_progressive), 24, 65496),
       (4 * 8188 + 2 * (2 * 4094)) * 128},
      // Luma 13 by 8 blocks, rounded to 14 by 8; chroma 7 by 4.
      {"a scan per component", testing::make_jpeg(per_component), (14 * 8 + 2 * (7 * 4)) * 128},
  };
  for (const ceiling_case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const fitted_frame expected = testing::fit_whole_jpeg(c.jpeg);
    const std::string warning = ::testing::internal::GetCapturedStderr();
    const decoded got = decode_bytes(c.jpeg, unused_rows::skipped, c.store);
    EXPECT_TRUE(got.accepted);
    EXPECT_EQ(got.warning, warning);
    EXPECT_EQ(got.header.coefficient_bytes, c.store);
    EXPECT_TRUE(*got.frame == expected) << first_difference(*got.frame, expected);

    const decoded refused = decode_bytes(c.jpeg, unused_rows::skipped, c.store - 1);
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.refused, refusal::allocation);
    EXPECT_EQ(refused.store_bytes, c.store);
  }
}

}  // namespace
}  // namespace tilecast
