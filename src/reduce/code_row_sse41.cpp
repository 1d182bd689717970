// The row coder in SSE4.1 vector registers. It takes code_row's steps and
// stores the same indices and errors; what differs is how a step finds its
// nearest colour and error: all 16 palette entries side by side, with no
// branch, so that the next pixel, which cannot start before this one's error
// is known, waits for as few instructions as possible. Built for every x86
// processor, run only where sse41_runs_here() says so.
#include "reduce/row_coders.h"

#ifdef TILECAST_HAVE_SSE41_CODER

#include <immintrin.h>

#include <cstring>

#include "reduce/palette.h"

namespace tilecast {
namespace {

// Entry i's key for a colour v is 16 (|P_i|^2 - 2 v.P_i) + i. That is
// 16 d_i + i less 16 |v|^2, the same amount for every entry, so the smallest
// key belongs to the entry at the smallest distance and, among equal
// distances, to the lowest index, the one the ascending scan with its strict
// "closer" keeps. The low four bits of a key are its entry's index, since the
// rest is a multiple of 16 (in two's complement, negative keys too).
//
// A 32-bit lane holds one entry, register q entries 4q to 4q + 3. The colour
// comes as two broadcast lanes of 16-bit halves, (red, green) and (blue, 0),
// and one multiply-add of each by its halves of weights gives red's and
// green's terms, then blue's. The weights are -32 times a channel, at most
// 8160 in size; each multiply-add is at most 4,161,600 in size and each key
// well inside 32 bits.
struct key_terms {
  alignas(16) std::array<std::int16_t, 2 * kPaletteSize> red_green;
  alignas(16) std::array<std::int16_t, 2 * kPaletteSize> blue_none;
  alignas(16) std::array<std::int32_t, kPaletteSize> constant;
};

constexpr key_terms kKeyTerms = [] {
  key_terms terms{};
  for (int i = 0; i < kPaletteSize; ++i) {
    const int red = target_palette.red[i];
    const int green = target_palette.green[i];
    const int blue = target_palette.blue[i];
    terms.red_green[2 * i] = static_cast<std::int16_t>(-32 * red);
    terms.red_green[2 * i + 1] = static_cast<std::int16_t>(-32 * green);
    terms.blue_none[2 * i] = static_cast<std::int16_t>(-32 * blue);
    terms.constant[i] = 16 * (red * red + green * green + blue * blue) + i;
  }
  return terms;
}();

// The palette's channels are found by a byte shuffle of the table with the
// index: the index sits in byte 0 of each lane, and bytes 1 to 3 hold 0,
// which picks entry 0's channel, 0 for black, so each lane holds the channel
// itself.
static_assert(target_palette.red[0] == 0 && target_palette.green[0] == 0 &&
              target_palette.blue[0] == 0);

struct palette_registers {
  __m128i red_green[4];
  __m128i blue_none[4];
  __m128i constant[4];
  __m128i red;
  __m128i green;
  __m128i blue;
};

[[gnu::target("sse4.1")]] palette_registers load_palette() {
  palette_registers p;
  for (int q = 0; q < 4; ++q) {
    p.red_green[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(&kKeyTerms.red_green[8 * q]));
    p.blue_none[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(&kKeyTerms.blue_none[8 * q]));
    p.constant[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(&kKeyTerms.constant[4 * q]));
  }
  p.red = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target_palette.red.data()));
  p.green = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target_palette.green.data()));
  p.blue = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target_palette.blue.data()));
  return p;
}

// Two channel values as the 16-bit halves of every lane.
[[gnu::target("sse4.1")]] __m128i halves(int low, int high) {
  return _mm_set1_epi32(low | high << 16);
}

[[gnu::target("sse4.1")]] __m128i entry_keys(const palette_registers& p, int q, __m128i red_green,
                                             __m128i blue_none) {
  return _mm_add_epi32(_mm_madd_epi16(red_green, p.red_green[q]),
                       _mm_add_epi32(_mm_madd_epi16(blue_none, p.blue_none[q]), p.constant[q]));
}

// The nearest entry's index in byte 0 of every lane, 0 in bytes 1 to 3: the
// smallest of the 16 keys, by minima of the four registers and then of lanes
// swapped pairwise, then its low four bits.
[[gnu::target("sse4.1")]] __m128i nearest_index(const palette_registers& p, __m128i red_green,
                                                __m128i blue_none) {
  __m128i key = _mm_min_epi32(
      _mm_min_epi32(entry_keys(p, 0, red_green, blue_none), entry_keys(p, 1, red_green, blue_none)),
      _mm_min_epi32(entry_keys(p, 2, red_green, blue_none),
                    entry_keys(p, 3, red_green, blue_none)));
  key = _mm_min_epi32(key, _mm_shuffle_epi32(key, _MM_SHUFFLE(1, 0, 3, 2)));
  key = _mm_min_epi32(key, _mm_shuffle_epi32(key, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_and_si128(key, _mm_set1_epi32(kPaletteSize - 1));
}

// The next pixel's working value from its stored one and this pixel's error,
// in each 16-bit half: value + floor(k e / 16), clamped to 0..255, as
// add_share. The high half of a multiply by k * 4096 is floor(k e * 4096 /
// 65536), which is that floor exactly (k e * 4096 is at most 7,311,360 in
// size).
[[gnu::target("sse4.1")]] __m128i add_shares(__m128i value, __m128i error, __m128i k_4096) {
  const __m128i sum = _mm_add_epi16(value, _mm_mulhi_epi16(error, k_4096));
  return _mm_min_epi16(_mm_max_epi16(sum, _mm_setzero_si128()), _mm_set1_epi16(255));
}

}  // namespace

bool sse41_runs_here() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("ssse3");
}

[[gnu::target("sse4.1")]] std::uint8_t nearest_colour_sse41(int r, int g, int b) {
  const palette_registers p = load_palette();
  return static_cast<std::uint8_t>(_mm_cvtsi128_si32(nearest_index(p, halves(r, g), halves(b, 0))));
}

[[gnu::target("sse4.1")]] void code_row_sse41(const working_row& row, int direction, int next_share,
                                              std::uint8_t* indices, row_errors& errors) {
  const palette_registers p = load_palette();
  const __m128i k_4096 = _mm_set1_epi16(static_cast<std::int16_t>(next_share * 4096));
  int x = direction > 0 ? 0 : kFrameWidth - 1;
  __m128i red_green = halves(row[3 * x], row[3 * x + 1]);
  __m128i blue_none = halves(row[3 * x + 2], 0);
  for (int step = 0;; ++step, x += direction) {
    const __m128i index = nearest_index(p, red_green, blue_none);
    const __m128i palette_red_green = _mm_or_si128(
        _mm_shuffle_epi8(p.red, index), _mm_slli_epi32(_mm_shuffle_epi8(p.green, index), 16));
    const __m128i error_red_green = _mm_sub_epi16(red_green, palette_red_green);
    const __m128i error_blue_none = _mm_sub_epi16(blue_none, _mm_shuffle_epi8(p.blue, index));
    indices[x] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(index));
    // Lane 0's halves, red below green, are errors[3x] and errors[3x + 1] in
    // memory order on these little-endian processors.
    const std::uint32_t red_green_errors =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(error_red_green));
    std::memcpy(&errors[3 * x], &red_green_errors, sizeof red_green_errors);
    errors[3 * x + 2] = static_cast<std::int16_t>(_mm_cvtsi128_si32(error_blue_none));
    if (step == kFrameWidth - 1) return;
    const int next = 3 * (x + direction);
    red_green = add_shares(halves(row[next], row[next + 1]), error_red_green, k_4096);
    blue_none = add_shares(halves(row[next + 2], 0), error_blue_none, k_4096);
  }
}

}  // namespace tilecast

#endif  // TILECAST_HAVE_SSE41_CODER
