// The diffusion's inner step, coding one row, in the forms this build has.
// dither_frame runs the fastest one the processor can; the tests run them all
// against the same model.
#ifndef TILECAST_REDUCE_ROW_CODERS_H_
#define TILECAST_REDUCE_ROW_CODERS_H_

#include <algorithm>
#include <array>
#include <cstdint>

#include "types.h"

namespace tilecast {

// A row laid out like the frame's: three channels per pixel, left to right.
constexpr int kRowValues = kFrameWidth * 3;
using working_row = std::array<std::uint8_t, kRowValues>;
using row_errors = std::array<std::int16_t, kRowValues>;

// A slot's new value is (16 V + k e) / 16 cut toward zero, then clamped.
// Where that sum is not negative, cutting toward zero is cutting downwards,
// so the value is V + floor(k e / 16), and the arithmetic shift is that
// floor. Where the sum is negative, both forms are negative and clamp to 0.
// Every step fits in 16 bits (k e is at most 1785 in size), and so does the
// arithmetic, which lets a compiler work on eight values at once.
inline std::int16_t add_share(std::int16_t value, std::int16_t k, std::int16_t error) {
  const auto share = static_cast<std::int16_t>(static_cast<std::int16_t>(k * error) >> 4);
  return std::clamp<std::int16_t>(static_cast<std::int16_t>(value + share), 0, 255);
}

// Codes one row of working values in scan order (direction +1 left to right,
// -1 right to left): writes each pixel's palette index to indices[x] and its
// error, channel by channel, to errors[3x..3x+2]. Each pixel's error gives
// next_share sixteenths to the next pixel of the row before that pixel is
// coded; what goes to the row below is the caller's. The row's last pixel
// names itself as the next, and that share is lost.
using row_coder_function = void (*)(const working_row& row, int direction, int next_share,
                                    std::uint8_t* indices, row_errors& errors);

struct row_coder {
  const char* name;
  row_coder_function code;
};

// Portable C++: the palette scan of nearest_colour for each pixel.
void code_row(const working_row& row, int direction, int next_share, std::uint8_t* indices,
              row_errors& errors);

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define TILECAST_HAVE_SSE41_CODER 1
// The same steps in SSE4.1 vector registers, without a branch in the step.
// Only for processors that have SSE4.1 (and so SSSE3).
void code_row_sse41(const working_row& row, int direction, int next_share, std::uint8_t* indices,
                    row_errors& errors);
// nearest_colour worked out as code_row_sse41 works it out.
std::uint8_t nearest_colour_sse41(int r, int g, int b);
bool sse41_runs_here();
#endif

// The row coders of this build that a processor can run, the portable one
// first and the fastest last: for one that has SSE4.1 or not, and for this one.
struct row_coder_list {
  std::array<row_coder, 2> coders;
  int count;
  const row_coder* begin() const { return coders.data(); }
  const row_coder* end() const { return coders.data() + count; }
  const row_coder& fastest() const { return coders[count - 1]; }
};
row_coder_list row_coders_for(bool sse41);
row_coder_list usable_row_coders();

// dither_frame with a chosen row coder.
void dither_frame_with(row_coder_function code, const fitted_frame& frame, index_image& indices);

}  // namespace tilecast

#endif  // TILECAST_REDUCE_ROW_CODERS_H_
