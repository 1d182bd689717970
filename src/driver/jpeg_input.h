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

// What the header tells before any pixel is decoded.
struct jpeg_header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int components = 0;  // of the JPEG data: 1 grey, 3 colour, 4 CMYK
};

// How the rows that the frame does not use are passed over.
enum class unused_rows {
  skipped,  // by the library, without colour conversion (nor, for whole
            // iMCU rows, the inverse DCT and upsampling)
  read,     // decoded in full and thrown away
};

// Where the installed library can skip rows; elsewhere `skipped` reads them.
extern const bool kLibrarySkipsRows;

// Reads the header of the one JPEG on `file`. Bad input ends the run: the
// library's message and status -1.
jpeg_header read_header(jpeg_input& input, std::FILE* file);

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
