// Where the program file puts everything in the Commodore 64's memory.
// The display routine's bytes name these same addresses; a change on one side
// must be made on the other.
#ifndef TILECAST_OUTPUT_MEMORY_LAYOUT_H_
#define TILECAST_OUTPUT_MEMORY_LAYOUT_H_

#include <array>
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

// The image covers $0000-$CFFF; the file is $07FF through bitmap B's last byte.
constexpr std::size_t kMemoryImageSize = 0xD000;
constexpr std::size_t kFileEnd = kBitmapB + 8000;  // one past $5F3F
constexpr std::size_t kProgramFileSize = kFileEnd - kFileStart;  // 22337

// Offset in the program file of the byte for a target address.
constexpr std::size_t file_offset(std::size_t address) { return address - kFileStart; }

// The target machine's memory as the program file fills it: the offset of a
// byte is its address.
using memory_image = std::array<std::uint8_t, kMemoryImageSize>;

}  // namespace tilecast

#endif  // TILECAST_OUTPUT_MEMORY_LAYOUT_H_
