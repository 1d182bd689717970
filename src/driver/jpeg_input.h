// Decoding the input JPEG, row by row, straight into the fitted frame.
#ifndef TILECAST_DRIVER_JPEG_INPUT_H_
#define TILECAST_DRIVER_JPEG_INPUT_H_

#include <cstdint>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "driver/command_line.h"
#include "reduce/fit_frame.h"
#include "types.h"

namespace tilecast {

// The library's decompressor and its error manager, from the header to the
// last row. It points into itself, so it stays where it was made.
struct jpeg_input {
  jpeg_decompress_struct decompressor;
  jpeg_error_mgr errors;

  jpeg_input();  // creates the decompressor with the converter's error exit
  jpeg_input(const jpeg_input&) = delete;
  jpeg_input& operator=(const jpeg_input&) = delete;
  ~jpeg_input();
};

// The most that the library may keep of one picture's coefficients. A
// progressive JPEG, or a sequential one in more than one scan, is decoded
// from a store of every coefficient of the picture, 128 bytes a block, which
// the library allocates and zeroes before it reads the first scan, and walks
// once a scan. A gibibyte holds a progressive 4:2:0 photo of 350 megapixels
// (4:4:4, 170); a header of a few hundred bytes that claims more would cost
// tens of gigabytes and as many seconds. The fuzzing build lowers it.
#ifndef TILECAST_COEFFICIENT_CEILING_MIB
#define TILECAST_COEFFICIENT_CEILING_MIB 1024
#endif
constexpr std::uint64_t kCoefficientStoreCeiling =
    std::uint64_t{TILECAST_COEFFICIENT_CEILING_MIB} << 20;

// What the header tells before any pixel is decoded.
struct jpeg_header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;  // of the JPEG data: 1 grey, 3 colour, 4 CMYK
  std::uint64_t coefficient_bytes = 0;  // the library's store of them; 0 for one scan
};

// How the rows that the frame does not use are passed over.
enum class unused_rows {
  skipped,  // by the library, without colour conversion (nor, for whole
            // iMCU rows, the inverse DCT and upsampling)
  read,     // decoded in full and thrown away
};

// Where the installed library can skip rows; elsewhere `skipped` reads them.
extern const bool kLibrarySkipsRows;

// The bytes of the store in which the library will keep every coefficient
// of the picture whose header has just been read, as it counts them: for
// each component its blocks across and down, each rounded up to a whole
// number of its sampling factor, 128 bytes a block. 0 where the picture is
// decoded from the data as it is read, a row of blocks at a time: a single
// scan holding every component.
std::uint64_t coefficient_store_bytes(const jpeg_decompress_struct& decompressor);

// Reads the header of the one JPEG on `file`. Bad input ends the run: the
// library's message and status -1. A picture whose coefficient store would
// pass `store_ceiling` ends it before anything is allocated for it: the
// converter's allocation message (unless quiet) and status 1.
jpeg_header read_header(jpeg_input& input, std::FILE* file, const run_options& options,
                        std::uint64_t store_ceiling = kCoefficientStoreCeiling);

// Decodes the picture whose header has been read to 8-bit RGB, through the
// plan made for the header's size: of each row that the plan picks, the
// picked pixels go into the frame; the rest of the frame is black. Rows not
// picked are passed over as `pass` says. The input is read to its end, so
// that the library's warnings about it appear, then the decompressor is
// destroyed. Bad input ends the run as for read_header, or with the
// converter's own message and status 1 if the library yields rows of another
// width.
void decode_input(jpeg_input& input, const fit_plan& plan, fitted_frame& frame,
                  const run_options& options, unused_rows pass = unused_rows::skipped);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_JPEG_INPUT_H_
