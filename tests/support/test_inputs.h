// Inputs that several tests share: pictures whose conversion needs no
// approximation, program files built from planes, bytes written in hex.
#ifndef TILECAST_TESTS_SUPPORT_TEST_INPUTS_H_
#define TILECAST_TESTS_SUPPORT_TEST_INPUTS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "types.h"

namespace tilecast::testing {

// 320 by 200 palette indices: every cell has at most three colours besides
// the background, in one of five patterns; in some the even and odd columns
// differ, so that the two video frames differ.
std::vector<std::uint8_t> flat_palette_picture();

// The indices' palette colours as a JPEG that decodes back exactly (stored as
// RGB, quality 100, no subsampling). Empty if the library did not keep every
// pixel exact, so that a test can refuse to rely on it.
bytes exact_palette_jpeg(const std::vector<std::uint8_t>& indices);

// The program file the converter writes for these planes.
bytes program_file_of(const picture_planes& planes);

// "0B08D1" as the bytes 0B 08 D1.
bytes from_hex(const char* hex);

// The characters of `text` as bytes, for inputs that are not JPEGs.
bytes text_bytes(const std::string& text);


}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_SUPPORT_TEST_INPUTS_H_
