/*
 * Builds test inputs: a patterned picture of palette indices, a JPEG of such indices, a program
 * file cut from a memory image, and bytes from hex or text. The JPEG is decoded again and compared
 * pixel by pixel before it is handed out.
 */
#include "support/test_inputs.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "output/program_writer.h"
#include "reduce/palette.h"

namespace tilecast::testing {

std::vector<std::uint8_t> flat_palette_picture() {
  std::vector<std::uint8_t> indices(kFramePixels);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int r = y / 8, c = x / 8, i = y % 8, j = x % 8;
      const int c1 = (r * 7 + c * 3) % 16;
      // c2 lies 1 to 5 above c1 and c3 1 to 7 above c2, modulo 16, so the three differ: row 1,
      // column 2 gives 13, 1 and 4.
      const int c2 = (c1 + 1 + (r + c) % 5) % 16;
      const int c3 = (c2 + 1 + c % 7) % 16 == c1 ? (c1 + 15) % 16 : (c2 + 1 + c % 7) % 16;
      int colour = c1;
      // The factor 2 shares no divisor with 5, so any five neighbouring cells in a row show all
      // five patterns.
      switch ((r + 2 * c) % 5) {
        case 0: colour = c1; break;
        case 1: colour = i < 4 ? c1 : c2; break;
        case 2: colour = i < 2 ? c1 : i < 5 ? c2 : c3; break;
        case 3: colour = j % 2 == 0 ? c1 : c2; break;
        case 4: colour = j < 3 ? c3 : (j % 2 == 0 ? c1 : c2); break;
      }
      indices[y * kFrameWidth + x] = static_cast<std::uint8_t>(colour);
    }
  }
  return indices;
}

bytes exact_palette_jpeg(const std::vector<std::uint8_t>& indices) {
  jpeg_recipe recipe;
  recipe.width = kFrameWidth;
  recipe.height = kFrameHeight;
  recipe.quality = 100;
  recipe.full_chroma = true;
  recipe.kind = jpeg_kind::rgb_stored;
  const auto colour = [&](int p) {
    const int i = indices[p];
    return rgb{target_palette.red[i], target_palette.green[i], target_palette.blue[i]};
  };
  // Both lambdas capture by reference, which holds because make_jpeg runs while `indices` and
  // `colour` are alive.
  recipe.pixel = [&](int x, int y) { return colour(y * kFrameWidth + x); };
  const bytes jpeg = make_jpeg(recipe);
  const bytes decoded = decode_rgb(jpeg);
  // Checked first, so the loop below cannot read past the decoded pixels.
  if (decoded.size() != indices.size() * 3) return {};
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const rgb want = colour(static_cast<int>(p));
    if (decoded[3 * p] != want[0] || decoded[3 * p + 1] != want[1] || decoded[3 * p + 2] != want[2]) {
      return {};
    }
  }
  return jpeg;
}

bytes program_file_of(const picture_planes& planes) {
  auto image = std::make_unique<memory_image>();
  build_memory_image(planes, *image);
  return bytes(image->begin() + kFileStart, image->begin() + kFileEnd);
}

bytes from_hex(const char* hex) {
  bytes out;
  // Stops before an unpaired last digit: "0B0" gives the single byte 0B.
  for (const char* p = hex; p[0] && p[1]; p += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return out;
}

bytes text_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

}  // namespace tilecast::testing
