#include "output/program_writer.h"

#include <algorithm>

#include "output/display_routine.h"
#include "platform/file_output.h"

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
  // Past the stream's buffer, straight to the system in one call: through
  // stdio the file would go out as a whole buffer and then the rest, and a
  // full disk could keep the first part as a file that looks whole enough.
  return write_all(output, std::span(image).subspan(kFileStart, kProgramFileSize)) == 0;
}

bool write_program(const program_file& program, std::FILE* output) {
  return write_all(output, std::span(program)) == 0;
}

}  // namespace tilecast
