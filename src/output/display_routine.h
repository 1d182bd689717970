// The head of every program file: a one-line BASIC program (2001 SYS2061) and
// the 6502 routine it calls, loaded at $0801.
//
// The routine sets multicolour bitmap mode ($D018 = $38, $D016 = $18,
// $D011 = $3B), copies the colour block $1000-$13FF to colour RAM and frame
// B's screen $1400-$17FF to $6400, sets a black border and the background from
// $13E8, and then, at raster line 251 of every video frame, flips the fine
// scroll ($D016 bit 0), the video bank ($DD00 bit 0) and the video pointers
// ($D018 between $38 and $90). Frame A is bank 0 with screen $0C00 and bitmap
// $2000; frame B is bank 1 with screen $6400 and bitmap $4000, one hires pixel
// to the right. After line 255 it checks the keyboard buffer count at $C6; a
// key empties the buffer and leaves through BRK.
#ifndef TILECAST_OUTPUT_DISPLAY_ROUTINE_H_
#define TILECAST_OUTPUT_DISPLAY_ROUTINE_H_

#include <array>
#include <cstdint>

#include "output/memory_layout.h"
#include "types.h"

namespace tilecast {

constexpr std::array<std::uint8_t, 138> kDisplayRoutine = {
    // $0801: link $080B, line 2001, SYS "2061", end of line, end of program.
    0x0B, 0x08, 0xD1, 0x07, 0x9E, 0x32, 0x30, 0x36, 0x31, 0x00, 0x00, 0x00,
    // $080D: LDA #$38 STA $D018; LDA #$18 STA $D016; LDA #$3B STA $D011; LDX #0
    0xA9, 0x38, 0x8D, 0x18, 0xD0, 0xA9, 0x18, 0x8D, 0x16, 0xD0,
    0xA9, 0x3B, 0x8D, 0x11, 0xD0, 0xA2, 0x00,
    // $081E: colour block $1000-$13FF to colour RAM $D800-$DBFF
    0xBD, 0x00, 0x10, 0x9D, 0x00, 0xD8, 0xBD, 0x00, 0x11, 0x9D, 0x00, 0xD9,
    0xBD, 0x00, 0x12, 0x9D, 0x00, 0xDA, 0xBD, 0x00, 0x13, 0x9D, 0x00, 0xDB,
    // $0836: frame B's screen $1400-$17FF to $6400-$67FF
    0xBD, 0x00, 0x14, 0x9D, 0x00, 0x64, 0xBD, 0x00, 0x15, 0x9D, 0x00, 0x65,
    0xBD, 0x00, 0x16, 0x9D, 0x00, 0x66, 0xBD, 0x00, 0x17, 0x9D, 0x00, 0x67,
    // $084E: INX BNE $081E
    0xE8, 0xD0, 0xCD,
    // $0851: border black; background from $13E8
    0xA9, 0x00, 0x8D, 0x20, 0xD0, 0xAD, 0xE8, 0x13, 0x8D, 0x21, 0xD0,
    // $085C: wait for raster line 251
    0xA9, 0xFB, 0xCD, 0x12, 0xD0, 0xD0, 0xFB,
    // $0863: flip fine scroll, video bank and video pointers
    0xAD, 0x16, 0xD0, 0x49, 0x01, 0x8D, 0x16, 0xD0,
    0xAD, 0x00, 0xDD, 0x49, 0x01, 0x8D, 0x00, 0xDD,
    0xAD, 0x18, 0xD0, 0x49, 0xA8, 0x8D, 0x18, 0xD0,
    // $087B: wait for raster line 255
    0xA9, 0xFF, 0xCD, 0x12, 0xD0, 0xD0, 0xFB,
    // $0882: LDA $C6 BEQ $085C; LDA #0 STA $C6; BRK
    0xA5, 0xC6, 0xF0, 0xD6, 0xA9, 0x00, 0x85, 0xC6, 0x00,
};

// The routine's operands name addresses of the memory layout. Each is tied to
// the layout here, so that moving a plane without the routine (or the other
// way round) does not build.
namespace display_routine_checks {

// The routine's byte that the machine loads at `address`.
constexpr std::uint8_t at(std::size_t address) { return kDisplayRoutine[address - kLoadAddress]; }
constexpr std::uint8_t high(std::size_t address) { return static_cast<std::uint8_t>(address >> 8); }

static_assert(kLoadAddress + kDisplayRoutine.size() <= kScreenA, "the routine runs into screen A");
// SYS 2061: the decimal digits of the address where the machine code begins.
static_assert(at(0x0806) == '2' && at(0x0807) == '0' && at(0x0808) == '6' && at(0x0809) == '1');
static_assert(kLoadAddress + 12 == 2061);
// Frame A's video pointers, and the flip that turns them into frame B's.
static_assert(at(0x080E) == video_pointers(kBankA, kScreenA, kBitmapA));
static_assert((at(0x080E) ^ at(0x0877)) == video_pointers(kBankB, kScreenBShown, kBitmapB));
static_assert(kBankB - kBankA == 0x4000, "flipping bit 0 of $DD00 moves one bank");
// Four pages from the colour block to colour RAM, four from screen B to bank 1.
static_assert(kCopyBlock == 4 * 0x100 && kColour + kCopyBlock <= kScreenB);
static_assert(kBackground >= kColour + kCellCount && kBackground < kColour + kCopyBlock,
              "the background byte travels with the colour block, outside the cells");
static_assert(kScreenB + kCopyBlock <= kBitmapA);
constexpr std::array<std::size_t, 4> kColourLoads = {0x0820, 0x0826, 0x082C, 0x0832};
constexpr std::array<std::size_t, 4> kScreenBLoads = {0x0838, 0x083E, 0x0844, 0x084A};
constexpr std::array<std::size_t, 4> kScreenBStores = {0x083B, 0x0841, 0x0847, 0x084D};
constexpr bool pages_follow(const std::array<std::size_t, 4>& operands, std::size_t start) {
  for (std::size_t page = 0; page < operands.size(); ++page) {
    if (at(operands[page]) != high(start) + page || at(operands[page] - 1) != 0) return false;
  }
  return true;
}
static_assert(pages_follow(kColourLoads, kColour));
static_assert(pages_follow(kScreenBLoads, kScreenB));
static_assert(pages_follow(kScreenBStores, kScreenBShown));
static_assert(at(0x0823) == high(kColourRam));
// LDA $13E8 before STA $D021.
static_assert(at(0x0857) == (kBackground & 0xFF) && at(0x0858) == high(kBackground));

}  // namespace display_routine_checks

}  // namespace tilecast

#endif  // TILECAST_OUTPUT_DISPLAY_ROUTINE_H_
