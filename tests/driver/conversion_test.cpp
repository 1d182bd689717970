#include "driver/conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/messages.h"
#include "support/jpeg_maker.h"
#include "support/run_tool.h"

namespace tilecast {
namespace {

using testing::bytes;
using testing::jpeg_kind;
using testing::jpeg_recipe;

std::unique_ptr<conversion> converted(const bytes& jpeg) {
  auto result = std::make_unique<conversion>();
  convert_jpeg(jpeg.data(), jpeg.size(), *result);
  return result;
}

std::unique_ptr<conversion> converted_from_stream(const bytes& jpeg) {
  std::FILE* f = std::tmpfile();
  if (!jpeg.empty()) std::fwrite(jpeg.data(), 1, jpeg.size(), f);
  std::rewind(f);
  auto result = std::make_unique<conversion>();
  convert_jpeg(f, *result);
  std::fclose(f);
  return result;
}

std::string text(const library_message& message) { return message.text.data(); }

// What the command line prints of a run whose write succeeds.
std::string printed(const conversion& result, const run_options& options) {
  message_text lines;
  run_messages(result, options, lines);
  if (result.status == kStatusSuccess) closing_messages(true, options, lines);
  return std::string(lines.view());
}

bytes claimed(jpeg_recipe recipe, int width, int height, int scans = 0) {
  bytes jpeg = testing::make_jpeg(recipe);
  if (scans > 0) jpeg = testing::with_scans(jpeg, scans);
  return testing::with_claimed_size(jpeg, width, height);
}

struct report_case {
  const char* name;
  bytes input;
  int status;
  bool header_read;
  std::uint32_t width, height;
  int bits;
  int percent;             // 0: not shrunk
  std::string warning;     // the first, or "" for none
  library_problem warning_problem;
  refusal refused;
  std::string error;       // the library's, for refusal::library
  library_problem error_problem;
};

std::vector<report_case> report_cases() {
  const bytes colour = testing::make_jpeg(testing::sized_recipe(640, 480));
  const bytes grey = testing::make_jpeg(testing::sized_recipe(300, 200, jpeg_kind::greyscale));
  const bytes half(colour.begin(), colour.begin() + static_cast<std::ptrdiff_t>(colour.size() / 2));
  jpeg_recipe progressive = testing::sized_recipe(8, 8);
  progressive.progressive = true;
  jpeg_recipe arithmetic = testing::sized_recipe(8, 8);
  arithmetic.arithmetic = true;
  constexpr auto none = library_problem::other;
  return {
      {"640x480 colour", colour, 0, true, 640, 480, 24, 41, "", none, refusal::none, "", none},
      {"greyscale, not shrunk", grey, 0, true, 300, 200, 8, 0, "", none, refusal::none, "", none},
      {"cut short", half, 0, true, 640, 480, 24, 41, "Premature end of JPEG file", library_problem::cut_short,
       refusal::none, "", none},
      {"claimed beyond its data", claimed(testing::sized_recipe(8, 8), 2000, 1500), 0, true, 2000,
       1500, 24, 13, "Corrupt JPEG data: premature end of data segment", library_problem::damaged,
       refusal::none, "", none},
      {"empty", {}, 255, false, 0, 0, 0, 0, "", none, refusal::library, "Empty input file",
       library_problem::empty},
      {"text", {'h', 'i', '\n'}, 255, false, 0, 0, 0, 0, "", none, refusal::library,
       "Not a JPEG file: starts with 0x68 0x69", library_problem::not_jpeg},
      {"start marker alone", {0xFF, 0xD8}, 255, false, 0, 0, 0, 0, "Premature end of JPEG file",
       library_problem::cut_short, refusal::library, "JPEG datastream contains no image",
       library_problem::no_image},
      {"CMYK", testing::make_jpeg(testing::sized_recipe(64, 48, jpeg_kind::cmyk)), 255, true, 64,
       48, 32, 0, "", none, refusal::library, "Unsupported color conversion request",
       library_problem::colour_conversion},
      {"progressive, claimed 65500x65500", claimed(progressive, 65500, 65500), 1, false, 0, 0, 0, 0,
       "", none, refusal::allocation, "", none},
      {"arithmetic, claimed 57368x55551", claimed(arithmetic, 57368, 55551), 1, true, 57368, 55551,
       24, 0, "", none, refusal::work, "", none},
      {"progressive, 501 scans", claimed(progressive, 8, 8, 501), 1, true, 8, 8, 24, 0,
       "Inconsistent progression sequence for component 0 coefficient 1", none, refusal::scans, "",
       none},
  };
}

// The report says what the command line's messages say, as fields: the
// picture's size and bits, its scale, the first warning and what it is
// about, the refusal and the library's message with what it is about.
TEST(ConvertJpeg, ReportsWhatTheRunFound) {
  for (const report_case& c : report_cases()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<conversion> result = converted(c.input);
    const conversion_report& r = result->report;
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(r.header_read, c.header_read);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.bits_per_pixel, c.bits);
    EXPECT_EQ(r.refused, c.refused);
    EXPECT_EQ(r.converted, c.status == 0);
    if (c.status == 0) {
      EXPECT_EQ(r.shrunk, c.percent != 0);
      if (c.percent != 0) {
        EXPECT_EQ(r.percent, c.percent);
      }
      EXPECT_LT(r.background, 16);
    }
    EXPECT_EQ(r.warnings > 0, !c.warning.empty());
    if (!c.warning.empty()) {
      EXPECT_EQ(text(r.first_warning), c.warning);
      EXPECT_EQ(r.first_warning.problem, c.warning_problem);
    }
    if (c.refused == refusal::library) {
      EXPECT_EQ(text(r.error), c.error);
      EXPECT_EQ(r.error.problem, c.error_problem);
    }
  }
}

// The page gives bytes, the command line a stream: the same program, the
// same report and so the same messages, refusals and all.
TEST(ConvertJpeg, BytesAndStreamAlike) {
  for (const report_case& c : report_cases()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<conversion> from_bytes = converted(c.input);
    const std::unique_ptr<conversion> from_stream = converted_from_stream(c.input);
    EXPECT_EQ(from_bytes->status, from_stream->status);
    EXPECT_TRUE(from_bytes->program == from_stream->program);
    EXPECT_EQ(printed(*from_bytes, {.verbose = true}), printed(*from_stream, {.verbose = true}));
  }
}

// The messages made of the report are the command line's own, byte for
// byte, with each switch.
TEST(ConvertJpeg, MessagesAreTheCommandLines) {
  for (const report_case& c : report_cases()) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<conversion> result = converted(c.input);
    for (const auto& [args, options] :
         {std::pair<std::vector<std::string>, run_options>{{}, {}},
          {{"-v"}, {.verbose = true}},
          {{"-q"}, {.quiet = true}}}) {
      const testing::tool_result run = testing::run_tool(TILECAST_EXECUTABLE, c.input, args);
      EXPECT_EQ(run.status, result->status);
      EXPECT_EQ(run.err, printed(*result, options)) << (args.empty() ? "" : args[0]);
      if (result->status == 0) {
        EXPECT_TRUE(bytes(result->program.begin(), result->program.end()) == run.out);
      }
    }
  }
}

// One conversion after another into the same result, as the page's one
// instance makes them, keeps nothing of the one before: after a refusal, a
// damaged photo and another picture, each gives what it gives on its own.
TEST(ConvertJpeg, EachCallStandsAlone) {
  const std::vector<report_case> cases = report_cases();
  std::vector<std::unique_ptr<conversion>> alone;
  for (const report_case& c : cases) alone.push_back(converted(c.input));
  auto again = std::make_unique<conversion>();
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = cases.size(); i-- > 0;) {
      SCOPED_TRACE(cases[i].name);
      convert_jpeg(cases[i].input.data(), cases[i].input.size(), *again);
      EXPECT_EQ(again->status, alone[i]->status);
      if (again->status == kStatusSuccess) {
        EXPECT_TRUE(again->program == alone[i]->program);
      }
      EXPECT_EQ(printed(*again, {.verbose = true}), printed(*alone[i], {.verbose = true}));
    }
  }
}

}  // namespace
}  // namespace tilecast
