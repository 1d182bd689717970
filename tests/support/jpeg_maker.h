// Test pictures written by libjpeg's own compressor, in memory.
#ifndef TILECAST_TESTS_SUPPORT_JPEG_MAKER_H_
#define TILECAST_TESTS_SUPPORT_JPEG_MAKER_H_

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tilecast::testing {

using bytes = std::vector<std::uint8_t>;
using rgb = std::array<std::uint8_t, 3>;

enum class jpeg_kind { colour, greyscale, rgb_stored, cmyk };

struct jpeg_recipe {
  int width = 64;
  int height = 48;
  jpeg_kind kind = jpeg_kind::colour;
  int quality = 90;
  bool progressive = false;
  bool arithmetic = false;
  // Sequential, but each component in a scan of its own (non-interleaved),
  // which makes a decoder keep the whole picture's coefficients, as for a
  // progressive one.
  bool scan_per_component = false;
  int restart_interval = 0;     // in MCUs; 0 for none
  bool full_chroma = false;     // no chroma subsampling
  // A colour picture's luma samples per chroma sample, across and down:
  // 2 by 2 is 4:2:0, 2 by 1 is 4:2:2, 1 by 2 is 4:4:0, 4 by 1 is 4:1:1.
  int luma_across = 2;
  int luma_down = 2;
  // The EXIF orientation, 1 to 8, in an APP1 Exif segment, as a camera
  // writes it for a photo it stores turned; 0 writes no such segment.
  int orientation = 0;
  // Colour of pixel (x, y); greyscale takes the red sample, CMYK its
  // complement with K = 0.
  std::function<rgb(int, int)> pixel = [](int x, int y) {
    return rgb{static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 5),
               static_cast<std::uint8_t>((x + y) * 3)};
  };
};

bytes make_jpeg(const jpeg_recipe& recipe);

// The default recipe at another size and kind.
jpeg_recipe sized_recipe(int width, int height, jpeg_kind kind = jpeg_kind::colour);

// The same picture's pixels as libjpeg decodes them back to RGB, the whole
// picture in one block, row after row.
bytes decode_rgb(const bytes& jpeg, int* width = nullptr, int* height = nullptr);

// A JPEG of four components (CMYK, or YCCK, which libjpeg writes for CMYK
// by default) written again with the inks stored as they are, plain CMYK,
// and its ICC profile (if any): the same samples as the decoder gives them.
bytes recoded_as_plain_cmyk(const bytes& four_component_jpeg, int quality = 95);

// The JPEG with its frame header claiming another size: the header alone is
// enough for the decoder to plan the whole picture, and the data that is
// there runs out early.
bytes with_claimed_size(bytes jpeg, int width, int height);

// The JPEG with its last scan repeated until it has `scans` scans: each copy
// is a few bytes, and a decoder walks every block of the scan's components
// again for each. A repeated refinement scan is out of sequence, which the
// library only warns about.
bytes with_scans(const bytes& jpeg, int scans);

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_JPEG_MAKER_H_
