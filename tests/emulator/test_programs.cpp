/*
 * Supplies the emulator tests with JPEG bytes and with the programs the real converter makes from
 * them. A failed conversion, or a JPEG that could not be made, is recorded as a non-fatal failure,
 * so the caller still gets whatever bytes there are.
 */
#include "emulator/test_programs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/run_tool.h"
#include "support/test_inputs.h"

namespace tilecast::testing {

bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bytes convert(const bytes& jpeg) {
  const tool_result result = run_tool(TILECAST_EXECUTABLE, jpeg);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

bytes differing_frames_jpeg() {
  std::vector<std::uint8_t> indices(kFramePixels);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      const int base = (y / 8 + x / 8) % 16;
      // A base of 3 gives 3 and 11; a base of 12 wraps round to 4, so both stay below 16.
      indices[y * kFrameWidth + x] = static_cast<std::uint8_t>(x % 2 == 0 ? base : (base + 8) % 16);
    }
  }
  const bytes jpeg = exact_palette_jpeg(indices);
  EXPECT_FALSE(jpeg.empty());
  return jpeg;
}

}  // namespace tilecast::testing
