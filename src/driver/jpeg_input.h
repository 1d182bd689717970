// Decoding the input JPEG into an RGB raster of the picture's own size.
#ifndef TILECAST_DRIVER_JPEG_INPUT_H_
#define TILECAST_DRIVER_JPEG_INPUT_H_

#include <cstdint>
#include <cstdio>

#include "driver/command_line.h"
#include "types.h"

namespace tilecast {

// Decodes the one JPEG on `input` (greyscale, YCbCr or RGB) to 8-bit RGB.
// Returns only on success; the caller owns the raster's pixels and releases
// them with free(). Bad input ends the run: the library's message and status
// -1, or the converter's own message and status 1 when the raster cannot be
// allocated.
rgb_raster decode_input(std::FILE* input, const run_options& options);

// The raster's block: `bytes` from malloc, or null if that cannot be had.
std::uint8_t* allocate_raster(std::uint64_t bytes);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_JPEG_INPUT_H_
