// Writes the tests' 8 by 8 colour JPEG with its header claiming another size:
// a few hundred bytes that a decoder must treat as a picture of that size.
// The JPEG is baseline unless a kind is named: progressive, multiscan (one
// sequential scan per component) or arithmetic (sequential, arithmetic-coded).
// With SCANS, its last scan is repeated until it has that many.
//   make_claimed WIDTH HEIGHT [progressive|multiscan|arithmetic [SCANS]] > out.jpg
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/jpeg_maker.h"

int main(int argc, char** argv) {
  tilecast::testing::jpeg_recipe recipe;
  recipe.width = 8;
  recipe.height = 8;
  const char* kind = argc >= 4 ? argv[3] : "";
  recipe.progressive = std::strcmp(kind, "progressive") == 0;
  recipe.scan_per_component = std::strcmp(kind, "multiscan") == 0;
  recipe.arithmetic = std::strcmp(kind, "arithmetic") == 0;
  const bool known =
      argc == 3 || recipe.progressive || recipe.scan_per_component || recipe.arithmetic;
  if (argc < 3 || argc > 5 || !known) {
    std::fprintf(stderr,
                 "usage: make_claimed WIDTH HEIGHT [progressive|multiscan|arithmetic [SCANS]] > out.jpg\n");
    return 1;
  }
  tilecast::testing::bytes jpeg = tilecast::testing::make_jpeg(recipe);
  if (argc == 5) jpeg = tilecast::testing::with_scans(jpeg, std::atoi(argv[4]));
  jpeg = tilecast::testing::with_claimed_size(jpeg, std::atoi(argv[1]), std::atoi(argv[2]));
  if (jpeg.empty() || std::fwrite(jpeg.data(), 1, jpeg.size(), stdout) != jpeg.size()) return 1;
  return 0;
}
