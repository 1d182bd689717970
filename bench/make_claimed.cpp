// Writes the tests' 8 by 8 colour JPEG with its header claiming another size:
// a few hundred bytes that a decoder must treat as a picture of that size.
//   make_claimed WIDTH HEIGHT [progressive] > out.jpg
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/jpeg_maker.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "progressive") != 0)) {
    std::fprintf(stderr, "usage: make_claimed WIDTH HEIGHT [progressive] > out.jpg\n");
    return 1;
  }
  tilecast::testing::jpeg_recipe recipe;
  recipe.width = 8;
  recipe.height = 8;
  recipe.progressive = argc == 4;
  const tilecast::testing::bytes jpeg = tilecast::testing::with_claimed_size(
      tilecast::testing::make_jpeg(recipe), std::atoi(argv[1]), std::atoi(argv[2]));
  if (jpeg.empty() || std::fwrite(jpeg.data(), 1, jpeg.size(), stdout) != jpeg.size()) return 1;
  return 0;
}
