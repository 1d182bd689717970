// Where the program file puts everything in the Commodore 64's memory.
// The display routine's bytes name these same addresses; a change on one side
// must be made on the other.
#ifndef TILECAST_OUTPUT_MEMORY_LAYOUT_H_
#define TILECAST_OUTPUT_MEMORY_LAYOUT_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace tilecast {

// BASIC programs load at $0801; the file's first two bytes name that address.
constexpr std::uint16_t kLoadAddress = 0x0801;
// The load address sits in the two bytes just below the memory it names, so
// the whole file is one stretch of the memory image.
constexpr std::uint16_t kFileStart = kLoadAddress - 2;

// Frame A's screen (colours of bit pairs 01 and 10) in video bank 0.
constexpr std::uint16_t kScreenA = 0x0C00;
// The shared colours (bit pair 11); the routine copies them to colour RAM.
constexpr std::uint16_t kColour = 0x1000;
// The background colour (bit pair 00), loaded into $D021.
constexpr std::uint16_t kBackground = 0x13E8;
// Frame B's screen; the routine copies it to $6400 in video bank 1.
constexpr std::uint16_t kScreenB = 0x1400;
// Frame A's bitmap, $2000 of bank 0.
constexpr std::uint16_t kBitmapA = 0x2000;
// Frame B's bitmap, the start of bank 1 ($4000).
constexpr std::uint16_t kBitmapB = 0x4000;

// The video chip sees one 16 KB bank at a time: frame A is shown from bank 0,
// frame B from bank 1, where the routine copies frame B's screen, since the
// chip can only fetch a screen from inside the bank it is showing.
constexpr std::uint16_t kBankA = 0x0000;
constexpr std::uint16_t kBankB = 0x4000;
constexpr std::uint16_t kScreenBShown = 0x6400;
// Colour RAM, outside the file: the routine fills it from kColour.
constexpr std::uint16_t kColourRam = 0xD800;
// The blocks the routine copies, 1 KB each: 1000 cells and 24 bytes beyond.
constexpr std::size_t kCopyBlock = 0x400;

// The value of $D018 that shows a screen and a bitmap of a bank: the screen's
// offset in 1 KB steps in bits 7-4, the bitmap's in 8 KB steps in bit 3.
constexpr std::uint8_t video_pointers(std::size_t bank, std::size_t screen, std::size_t bitmap) {
  return static_cast<std::uint8_t>((screen - bank) / 0x400 << 4 | (bitmap - bank) / 0x2000 << 3);
}

// The image covers $0000-$CFFF; the file is $07FF through bitmap B's last byte.
constexpr std::size_t kMemoryImageSize = 0xD000;
constexpr std::size_t kFileEnd = kBitmapB + 8000;  // one past $5F3F
constexpr std::size_t kProgramFileSize = kFileEnd - kFileStart;
static_assert(kProgramFileSize == 22337);

// Offset in the program file of the byte for a target address.
constexpr std::size_t file_offset(std::size_t address) { return address - kFileStart; }

// The target machine's memory as the program file fills it: the offset of a
// byte is its address.
using memory_image = std::array<std::uint8_t, kMemoryImageSize>;

}  // namespace tilecast

#endif  // TILECAST_OUTPUT_MEMORY_LAYOUT_H_
