#include "output/program_writer.h"

#include <algorithm>

#include "output/display_routine.h"

namespace tilecast {
namespace {

template <std::size_t N>
void place(const std::array<std::uint8_t, N>& bytes, std::size_t address, memory_image& image) {
  std::copy(bytes.begin(), bytes.end(), image.begin() + address);
}

}  // namespace

void build_memory_image(const picture_planes& planes, memory_image& image) {
  image.fill(0);
  place(kDisplayRoutine, kLoadAddress, image);
  place(planes.screen_a, kScreenA, image);
  place(planes.colour, kColour, image);
  place(planes.screen_b, kScreenB, image);
  place(planes.bitmap_a, kBitmapA, image);
  place(planes.bitmap_b, kBitmapB, image);
  image[kBackground] = planes.background;
  image[kFileStart] = kLoadAddress & 0xFF;
  image[kFileStart + 1] = kLoadAddress >> 8;
}

bool write_program(const memory_image& image, std::FILE* output) {
  const std::size_t written = std::fwrite(image.data() + kFileStart, 1, kProgramFileSize, output);
  // A full disk can accept the write into the stream's buffer and refuse it
  // only when the buffer goes out, so the flush is part of the write.
  return written == kProgramFileSize && std::fflush(output) == 0;
}

}  // namespace tilecast
