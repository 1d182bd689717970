/*
 * Checks that a byte sequence has the size, load address and display routine of a program file,
 * and rebuilds one video frame from it as palette indices. decode_frame picks the frame's screen
 * and bitmap, then asks multicolour_pixel about each position. Decoding does no bounds checks, so
 * check_program has to accept the file first.
 */
#include "view/screen_decoder.h"

#include <algorithm>

#include "output/display_routine.h"
#include "output/memory_layout.h"

namespace tilecast {
namespace {

// The colour of multicolour pixel `k` (0 to 159) of line `y`, unshifted.
std::uint8_t multicolour_pixel(std::span<const std::uint8_t> file, std::size_t screen,
                               std::size_t bitmap, int k, int y) {
  // The cell's number, counted row by row, four multicolour pixels to a cell: k = 5 and y = 10
  // give 1 * 40 + 1 = 41, and the bitmap byte is 8 * 41 + 2 = 330 bytes in.
  const int n = y / kCellSize * kCellColumns + k / 4;
  const std::uint8_t bits = file[file_offset(bitmap) + kCellSize * n + y % kCellSize];
  // The leftmost of a byte's four pixels is in bits 7-6.
  switch ((bits >> (6 - 2 * (k % 4))) & 3) {
    case 0: return file[file_offset(kBackground)] & 0x0F;
    case 1: return file[file_offset(screen) + n] >> 4;
    case 2: return file[file_offset(screen) + n] & 0x0F;
    default: return file[file_offset(kColour) + n] & 0x0F;
  }
}

}  // namespace

std::string check_program(std::span<const std::uint8_t> file) {
  return check_program(file, file.size());
}

std::string check_program(std::span<const std::uint8_t> file, std::uint64_t size) {
  // Both sizes count, because `file` may hold only the start of a longer input; passing here also
  // keeps the reads below in range.
  if (size != kProgramFileSize || file.size() != kProgramFileSize) {
    return std::to_string(size) + " bytes, expected " + std::to_string(kProgramFileSize);
  }
  if (file[0] != (kLoadAddress & 0xFF) || file[1] != kLoadAddress >> 8) {
    return "load address is not $0801";
  }
  const auto routine = file.subspan(file_offset(kLoadAddress), kDisplayRoutine.size());
  if (!std::equal(routine.begin(), routine.end(), kDisplayRoutine.begin())) {
    return "display routine differs";
  }
  return "";
}

screen_picture decode_frame(std::span<const std::uint8_t> file, video_frame frame) {
  const bool b = frame == video_frame::b;
  const std::size_t screen = b ? kScreenB : kScreenA;
  const std::size_t bitmap = b ? kBitmapB : kBitmapA;
  screen_picture picture;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      // Frame B's fine scroll of 1 moves everything one hires pixel right.
      const int source = b ? x - 1 : x;
      // Frame B's x = 0 gives -1, which must be caught before the halving: -1 / 2 is 0 in C++ and
      // would draw pixel 0 once more.
      picture[y * kFrameWidth + x] = source < 0
                                         ? file[file_offset(kBackground)] & 0x0F
                                         : multicolour_pixel(file, screen, bitmap, source / 2, y);
    }
  }
  return picture;
}

}  // namespace tilecast
