// Laying the picture into the target machine's memory and writing the file.
#ifndef TILECAST_OUTPUT_PROGRAM_WRITER_H_
#define TILECAST_OUTPUT_PROGRAM_WRITER_H_

#include <array>
#include <cstdint>
#include <cstdio>

#include "output/memory_layout.h"
#include "types.h"

namespace tilecast {

// Zeroes the image, then places the load address, the display routine, the
// planes and the background at their addresses.
void build_memory_image(const picture_planes& planes, memory_image& image);

// Hands the 22337 bytes from $07FF to `output`'s descriptor in one write
// call (more only where the system takes part of them). Returns false if any
// byte did not get out; what did stays.
bool write_program(const memory_image& image, std::FILE* output);

// The program file's 22337 bytes, as they go out.
using program_file = std::array<std::uint8_t, kProgramFileSize>;

// The same for the file taken out of its image.
bool write_program(const program_file& program, std::FILE* output);

}  // namespace tilecast

#endif  // TILECAST_OUTPUT_PROGRAM_WRITER_H_
