// Decoding the input JPEG, row by row, straight into the fitted frame.
#ifndef TILECAST_DRIVER_JPEG_INPUT_H_
#define TILECAST_DRIVER_JPEG_INPUT_H_

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "reduce/fit_frame.h"
#include "types.h"

namespace tilecast {

// The most scans a picture may have, as libjpeg-turbo's own tools allow. A
// camera's progressive JPEG has 10 (6 in grey), an optimising encoder's a
// few dozen; every scan walks its components' blocks, whatever the data
// holds, so repeated scans of a few bytes each are work without end.
constexpr int kScanLimit = 500;

// The decoding work that a file's bytes justify, counted in coefficient
// blocks passed through the entropy decoder, each scan's blocks counted
// again. The library decodes every block that the header claims, with or
// without data behind it: arithmetic-coded, a missing block costs about as
// much as a real one, so a header of 239 bytes can claim seconds of work;
// and a progressive scan of a few bytes walks all its component's blocks.
// A camera's photo holds a byte or more for each block of work. Huffman
// coding spends at least a bit on each block's DC value in the two DC scans
// of a progressive picture, so that even one of a single flat colour holds
// a byte for every 21 blocks of work (grey, 24); arithmetic coding of a flat
// or grainless picture can hold less. Work up to kBlocksWithoutData (45
// megapixels of colour in one scan) is done whatever the file's size.
constexpr std::uint64_t kBlocksWithoutData = std::uint64_t{1} << 20;
constexpr std::uint64_t kBlocksPerByte = 32;

// The most input the library may read without decoding a row: between two
// rows of blocks it reads one row's data, a few megabytes at the most, but
// it looks for the next marker past any number of other bytes, and an
// endless input of them (a JPEG without its end marker, then /dev/zero)
// would keep it looking for ever. Past this, the input counts as ended.
constexpr std::uint64_t kBytesWithoutProgress = std::uint64_t{256} << 20;

// The input, read as the library's standard-input source reads it (in
// blocks of 4096 bytes, an end marker in place of missing data, the same
// warnings), from a stream or from bytes in memory alike, and counted.
struct counted_source {
  jpeg_source_mgr manager;  // first: the library's pointer is to this
  std::FILE* file = nullptr;              // or, if null, the bytes:
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t taken = 0;                  // of the bytes, handed to the library
  bool at_start = true;
  std::uint64_t bytes_read = 0;  // of the file's own; the end marker made up is not counted
  std::uint64_t bytes_since_progress = 0;  // since the progress monitor's last call
  std::array<JOCTET, 4096> buffer{};
};

// What the decode has cost so far, counted from the library's side through
// its progress monitor, which it calls before each row of blocks that it
// decodes from a multi-scan picture's data and before each row it hands out.
struct decoding_work {
  jpeg_progress_mgr monitor;  // first: the library's pointer is to this
  int scan = 0;                     // the scan whose blocks are being counted
  std::uint64_t row_blocks = 0;     // of that scan, in one row of its blocks
  std::uint64_t earlier_blocks = 0; // of the scans before it
  std::uint64_t blocks = 0;         // all, up to the monitor's last call
};

// Why a decode stopped.
enum class refusal {
  none,
  allocation,  // the coefficient store would pass the ceiling
  row_width,   // the library yields rows of another width
  scans,       // more than kScanLimit scans
  work,        // more work than the bytes justify
  library,     // a fatal error of the JPEG library
};

// What a message of the library's is about, for words a person reads.
enum class library_problem {
  other,
  empty,              // no byte at all
  not_jpeg,           // no start-of-image marker
  colour_conversion,  // CMYK or another space that does not become RGB
  too_large,          // a side above 65500
  cut_short,          // the file ends before the picture does
  damaged,            // corrupt data on the way
  no_image,           // markers, but no picture
  memory,             // more than there is
  unsupported,        // a kind of JPEG the library does not decode
};

// One of the library's messages, as its error manager formats it.
struct library_message {
  std::array<char, JMSG_LENGTH_MAX> text{};  // without a line end
  library_problem problem = library_problem::other;
};

// The library's decompressor and its error manager, from the header to the
// last row, and what went wrong on the way. It points into itself, so it
// stays where it was made.
struct jpeg_input {
  jpeg_decompress_struct decompressor;
  jpeg_error_mgr errors;
  counted_source source;
  decoding_work work;
  // Where the library's fatal errors and the progress monitor's refusals
  // go back to: the read_header or decode_input under way.
  std::jmp_buf failed;
  library_message first_warning;  // of errors.num_warnings, the only one shown
  refusal refused = refusal::none;
  std::uint64_t store_bytes = 0;  // for refusal::allocation
  library_message error;          // for refusal::library

  // Creates the decompressor, reading `file` or the `size` bytes at `bytes`.
  explicit jpeg_input(std::FILE* file);
  jpeg_input(const std::uint8_t* bytes, std::size_t size);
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

// Reads the header of the one JPEG of `input`. False if the library finds
// it bad (refusal::library, its message kept), or if the picture's
// coefficient store would pass `store_ceiling` (refusal::allocation),
// found before anything is allocated for it.
bool read_header(jpeg_input& input, jpeg_header& header,
                 std::uint64_t store_ceiling = kCoefficientStoreCeiling);

// Decodes the picture whose header has been read to 8-bit RGB, through the
// plan made for the header's size: of each row that the plan picks, the
// picked pixels go into the frame; the rest of the frame is black. Rows not
// picked are passed over as `pass` says. The input is read to its end, so
// that the library's warnings about it appear, then the decompressor is
// destroyed. False if the library finds the data bad, if it yields rows of
// another width, if the picture has more than kScanLimit scans, or if its
// decoding would take more work than its bytes justify (see kBlocksPerByte),
// each refused as soon as the library reaches it, before the work is done;
// `input.refused` says which.
bool decode_input(jpeg_input& input, const fit_plan& plan, fitted_frame& frame,
                  unused_rows pass = unused_rows::skipped);

}  // namespace tilecast

#endif  // TILECAST_DRIVER_JPEG_INPUT_H_
