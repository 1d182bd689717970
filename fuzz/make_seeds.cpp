// Writes the fuzzer's starting inputs: one small JPEG of every kind the
// decoder meets, each a few hundred bytes so that mutations stay cheap, and
// a few that claim far more work than their bytes hold, from whose
// mutations a run that is not bounded shows as a hang.
//   make_seeds DIRECTORY
#include <cstdio>
#include <string>

#include "support/jpeg_maker.h"

using tilecast::testing::jpeg_kind;
using tilecast::testing::jpeg_recipe;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
    return 1;
  }
  struct seed {
    const char* name;
    jpeg_recipe recipe;
  };
  const auto sized = [](int w, int h, jpeg_kind kind = jpeg_kind::colour) {
    jpeg_recipe s;
    s.width = w;
    s.height = h;
    s.kind = kind;
    s.quality = 75;
    return s;
  };
  seed seeds[] = {
      {"baseline", sized(24, 16)},
      {"progressive", sized(24, 16)},
      {"greyscale", sized(20, 12, jpeg_kind::greyscale)},
      {"cmyk", sized(16, 8, jpeg_kind::cmyk)},
      {"rgb", sized(16, 16, jpeg_kind::rgb_stored)},
      {"restarts", sized(40, 24)},
      {"arithmetic", sized(24, 16)},
      {"progressive_arithmetic", sized(24, 16)},
      {"one_pixel", sized(1, 1)},
      {"wide", sized(700, 9)},
      {"full_chroma", sized(16, 16)},
  };
  seeds[1].recipe.progressive = true;
  seeds[5].recipe.restart_interval = 1;
  seeds[6].recipe.arithmetic = true;
  seeds[7].recipe.progressive = true;
  seeds[7].recipe.arithmetic = true;
  seeds[10].recipe.full_chroma = true;
  struct claim {
    const char* name;
    int seed;  // whose picture claims it
    int width, height;
    int scans;  // the last scan repeated to this many; 0 as it is
  };
  // Within the fuzzing build's store ceiling, so that the decoding, not the
  // header's check, meets them.
  const claim claims[] = {
      {"arithmetic_claimed", 6, 57368, 55551, 0},
      {"baseline_claimed", 0, 65500, 65500, 0},
      {"progressive_scans_claimed", 1, 4096, 4096, 1000},
      {"progressive_arithmetic_scans_claimed", 7, 4096, 4096, 1000},
      {"progressive_scans", 1, 24, 16, 600},
  };
  const auto write = [&](const std::string& name, const tilecast::testing::bytes& jpeg) {
    const std::string path = std::string(argv[1]) + "/" + name + ".jpg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(jpeg.data(), 1, jpeg.size(), f) != jpeg.size() ||
        std::fclose(f) != 0) {
      std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
      return false;
    }
    return true;
  };
  for (const seed& s : seeds) {
    if (!write(s.name, tilecast::testing::make_jpeg(s.recipe))) return 1;
  }
  for (const claim& c : claims) {
    tilecast::testing::bytes jpeg = tilecast::testing::make_jpeg(seeds[c.seed].recipe);
    if (c.scans > 0) jpeg = tilecast::testing::with_scans(jpeg, c.scans);
    if (!write(c.name, tilecast::testing::with_claimed_size(jpeg, c.width, c.height))) return 1;
  }
  return 0;
}
